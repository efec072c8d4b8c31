// The adventure levels as data: the reader, the checker, and every level of the game.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/levels/level_description.h"
#include "game/scenes/adventure_segments.h"

using namespace vollary;

namespace {

const char* kSound = R"(
# a comment line
velocity = 4.5          # and a comment after a value
acceleration = 0.02
levelCreationDistance = 25
numObstacles = 10
numObstaclesIntro = 3
gravity = -9.8
jumpVelocity = 5.5
victoryLerp = 0.06
templates = open-low, open-mid
specialTemplates = flip-gate stone-pillar
specialObstaclesDescription = 1 2 1
invertedLevels = -1
)";

// Matching the newline, the name and " =" together finds whole names, so numObstacles does not hit
// numObstaclesIntro. The new value replaces the rest of the line, trailing comment included; a
// field absent from kSound, such as levelBuild, is appended instead.
std::string withLine(const std::string& field, const std::string& value) {
    std::string text = kSound;
    const auto at = text.find("\n" + field + " =");
    if (at == std::string::npos) return text + field + " = " + value + "\n";
    const auto end = text.find('\n', at + 1);
    // The newlines before and after the field are both kept, so the lines below keep their
    // numbers.
    return text.substr(0, at + 1) + field + " = " + value + text.substr(end);
}

// An empty result means no faults. A LevelError from parseLevel passes straight through, so the
// text given here has to be readable.
std::string faultsOf(const std::string& text) {
    const LevelDescription l = parseLevel("T-1", text);
    std::string all;
    for (const std::string& f : checkLevel(l, adventure::obstacleTemplateNames())) all += f + "\n";
    return all;
}

}  // namespace

TEST(Levels, ASoundLevelReadsEveryField) {
    const LevelDescription l = parseLevel("T-1", kSound);
    EXPECT_EQ(l.name, "T-1");
    // kSound leaves levelBuild out, so this is the value of an omitted field.
    EXPECT_FALSE(l.levelBuild);
    EXPECT_FLOAT_EQ(l.velocity, 4.5f);
    EXPECT_FLOAT_EQ(l.gravity, -9.8f);
    EXPECT_EQ(l.numObstacles, 10);
    EXPECT_EQ(l.numObstaclesIntro, 3);
    EXPECT_EQ(l.specialObstaclesDescription, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(l.invertedLevels, std::vector<int>{-1});
    EXPECT_EQ(l.templates, (std::vector<std::string>{"open-low", "open-mid"}));
    EXPECT_EQ(l.specialTemplates, (std::vector<std::string>{"flip-gate", "stone-pillar"}));
    EXPECT_EQ(faultsOf(kSound), "");
}

TEST(Levels, TextThatDoesNotReadNamesTheLevelTheFieldAndTheLine) {
    struct Case {
        std::string text, says;
    };
    // In the victoryLerp case withLine writes back the same value, so the offset found in kSound
    // still fits. The 18 characters erased are "victoryLerp = 0.06", which leaves a blank line.
    const Case cases[] = {
        {withLine("velocity", "fast"), "level \"T-1\", field \"velocity\": \"fast\" is not a number (line 3)"},
        {withLine("numObstacles", "12.5"), "field \"numObstacles\": \"12.5\" is not a whole number"},
        {withLine("invertedLevels", "-1 x"), "field \"invertedLevels\": \"x\" is not a whole number"},
        {withLine("levelBuild", "yes"), "field \"levelBuild\": \"yes\" is neither true nor false"},
        {withLine("speed", "4"), "field \"speed\": no such field"},
        {std::string(kSound) + "gravity = -3\n", "field \"gravity\": set twice, on lines 8 and 15"},
        {std::string(kSound) + "just words\n", "level \"T-1\": \"just words\" is not `field = value` (line 15)"},
        {withLine("victoryLerp", "0.06").replace(std::string(kSound).find("victoryLerp"), 18, ""),
         "field \"victoryLerp\": missing"},
    };
    for (const Case& c : cases) {
        try {
            parseLevel("T-1", c.text);
            ADD_FAILURE() << "accepted: " << c.says;
        } catch (const LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(Levels, TheCheckerNamesEveryFaultByLevelAndField) {
    struct Case {
        std::string field, value, says;
    };
    // The ranges follow from kSound's two ordinary and two special templates, so entry 3 falls
    // outside 1..2. Three intro obstacles plus the three entries of "1 2 1" need 6, so 5 is one
    // too few.
    const Case cases[] = {
        {"templates", "open-low corkscrew", "field \"templates\": entry 2, \"corkscrew\", names no obstacle template"},
        {"specialTemplates", "loop", "field \"specialTemplates\": entry 1, \"loop\", names no obstacle template"},
        {"specialObstaclesDescription", "1 3",
         "field \"specialObstaclesDescription\": entry 2 is 3, outside the special templates 1..2"},
        {"specialObstaclesDescription", "0", "entry 1 is 0, outside the special templates 1..2"},
        {"invertedLevels", "-3", "field \"invertedLevels\": entry 1 is -3, a token that names no template"},
        {"invertedLevels", "0", "entry 1 is 0, a token that names no template"},
        {"invertedLevels", "3", "entry 1 is 3, a token that names no template (1..2 ordinary, -1..-2 special)"},
        {"numObstacles", "5",
         "field \"numObstacles\": is 5, fewer than the 3 intro and 3 special obstacles: no bird house"},
        {"numObstaclesIntro", "-1", "field \"numObstaclesIntro\": is -1; it cannot be negative"},
        {"templates", "", "field \"templates\": is empty, but ordinary obstacles are drawn from it"},
        {"velocity", "0", "field \"velocity\": must be above 0"},
        {"acceleration", "-0.5", "field \"acceleration\": cannot be negative"},
        {"levelCreationDistance", "0", "field \"levelCreationDistance\": must be above 0"},
        {"victoryLerp", "0", "field \"victoryLerp\": must be above 0"},
        {"gravity", "9.8", "field \"gravity\": must pull downward"},
        {"jumpVelocity", "-1", "field \"jumpVelocity\": must kick upward"},
    };
    for (const Case& c : cases) {
        const std::string faults = faultsOf(withLine(c.field, c.value));
        EXPECT_NE(faults.find("level \"T-1\""), std::string::npos) << c.field;
        // The wanted fault is searched for among all of them, because one edit can upset more than
        // one field: with "loop" as the sole special template, the description's 2 has no
        // counterpart either.
        EXPECT_NE(faults.find(c.says), std::string::npos) << "wanted: " << c.says << "\ngot: " << faults;
    }
    // Exactly intro plus specials is winnable: the house comes right after the specials.
    EXPECT_EQ(faultsOf(withLine("numObstacles", "6")), "");
    // A hand-built course places nothing, so its counts are not held against it.
    EXPECT_EQ(faultsOf(withLine("levelBuild", "true") + "\n" + "").find("numObstacles"), std::string::npos);
}

TEST(Levels, EveryLevelOfTheGameLoads) {
    std::vector<std::string> names;
    for (const LevelSource& s : embeddedLevels()) names.emplace_back(s.name);
    // Sorting makes the order of embeddedLevels irrelevant; digits sort before letters, so
    // Aventura comes last. Adding or removing a level means updating the expected list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"1-1", "1-2", "1-3", "1-4", "1-5", "1-6", "1-7", "1-8", "1-9", "Aventura"}));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(loadLevel(name, adventure::obstacleTemplateNames()));
    }
    try {
        loadLevel("1-10", adventure::obstacleTemplateNames());
        ADD_FAILURE();
    } catch (const LevelError& e) {
        EXPECT_STREQ(e.what(), "level \"1-10\": there is no such level file");
    }
}

TEST(Levels, DifficultyRisesFromTheFirstLevelToTheLast) {
    std::vector<LevelDescription> levels;
    for (int k = 1; k <= 9; ++k)
        levels.push_back(loadLevel("1-" + std::to_string(k), adventure::obstacleTemplateNames()));
    // Counts the scheduled special obstacles whose negated number appears among the inverted
    // tokens. With kSound's values, "1 2 1" against -1 gives 1 + 0 + 1 = 2. Positive tokens stand
    // for ordinary templates and do not count.
    auto flips = [](const LevelDescription& l) {
        int n = 0;
        for (int d : l.specialObstaclesDescription)
            for (int t : l.invertedLevels) n += (t == -d);
        return n;
    };
    // The first level is slow, ordinary and upright.
    EXPECT_TRUE(levels[0].specialObstaclesDescription.empty());
    EXPECT_EQ(flips(levels[0]), 0);
    EXPECT_EQ(flips(levels[1]), 0);
    for (size_t k = 1; k < levels.size(); ++k) {
        SCOPED_TRACE(levels[k].name);
        EXPECT_GT(levels[k].velocity, levels[k - 1].velocity);
        EXPECT_GE(levels[k].numObstacles, levels[k - 1].numObstacles);
        EXPECT_GE(levels[k].specialObstaclesDescription.size(), levels[k - 1].specialObstaclesDescription.size());
        // Index 2 is level 1-3. One flip turns the course over and a second turns it back, hence
        // at least two.
        if (k >= 2) {
            EXPECT_GE(flips(levels[k]), 2) << "an upside-down stretch that ends again";
        }
    }
    EXPECT_GE(flips(levels[8]), 6);
    // Every special obstacle of the game is met by the last level.
    for (const std::string& t : adventure::obstacleTemplateNames())
        if (adventure::isSpecialObstacle(t)) {
            // A special template added to the game must also be listed in level 1-9, or this
            // fails.
            const auto& last = levels[8].specialTemplates;
            EXPECT_NE(std::find(last.begin(), last.end(), t), last.end()) << t;
        }
}
