/*
 * Turns the text of a level into a LevelDescription and judges whether that level can be played.
 * loadLevel runs the whole path: it finds the embedded text by name, hands it to parseLevel, then
 * passes the result to checkLevel. The parser looks each field up in the table from rules() and
 * lets that row's reader convert the value and store it in the level. Parsing throws at the first
 * bad line, while checking gathers its faults in a list, which loadLevel joins into one error. The
 * table is built on first use and is constant afterwards.
 */
#include "game/levels/level_description.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <sstream>

namespace vollary {
namespace {

// The result is a view into the caller's text, so that text must outlive it. Stripping '\r' lets
// files with Windows line ends parse; a blank input gives an empty view.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Spaces, tabs and commas separate alike, and a run of them yields no empty word: "1, 2" gives "1"
// and "2".
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::string word;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!word.empty()) out.push_back(std::move(word));
            // A moved-from string has no specified content, so it is emptied before the next word
            // is built.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

bool readInt(std::string_view s, int& out) {
    // from_chars accepts a leading minus but not a plus, so the plus is dropped first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The number must fill the whole text: "12x" and "4.5" stop short of the end and fail. A value
    // too large for int fails through the error code.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

bool readFloat(std::string_view s, float& out) {
    std::string text(s);
    std::istringstream in(text);
    // The classic locale keeps the decimal point a dot, whatever the program's global locale is.
    in.imbue(std::locale::classic());
    in >> out;
    // The stream is tested before peek, because peeking at a stream that has already hit its end
    // marks it as failed. Leftover characters, as in "4.5 6", make the read fail.
    return !text.empty() && in && in.peek() == std::char_traits<char>::eof();
}

std::string where(std::string_view level, std::string_view field) {
    return "level \"" + std::string(level) + "\", field \"" + std::string(field) + "\": ";
}

using Reader = std::function<bool(LevelDescription&, std::string_view, std::string&)>;

// The reader holds only the member pointer and writes straight into the level it is given. A
// failed read may already have changed the field, which is harmless because parseLevel then throws
// and the level is discarded.
Reader number(float LevelDescription::*f) {
    return [f](LevelDescription& l, std::string_view v, std::string& why) {
        if (readFloat(v, l.*f)) return true;
        why = "\"" + std::string(v) + "\" is not a number";
        return false;
    };
}

Reader whole(int LevelDescription::*f) {
    return [f](LevelDescription& l, std::string_view v, std::string& why) {
        if (readInt(v, l.*f)) return true;
        why = "\"" + std::string(v) + "\" is not a whole number";
        return false;
    };
}

Reader wholes(std::vector<int> LevelDescription::*f) {
    return [f](LevelDescription& l, std::string_view v, std::string& why) {
        (l.*f).clear();
        // An empty value gives no words, so the loop is skipped and the list is validly empty.
        for (const std::string& w : words(v)) {
            int x = 0;
            if (!readInt(w, x)) {
                why = "\"" + w + "\" is not a whole number";
                return false;
            }
            (l.*f).push_back(x);
        }
        return true;
    };
}

// Any words are accepted here; whether they name real templates is left to checkLevel.
Reader names(std::vector<std::string> LevelDescription::*f) {
    return [f](LevelDescription& l, std::string_view v, std::string&) {
        l.*f = words(v);
        return true;
    };
}

Reader flag(bool LevelDescription::*f) {
    return [f](LevelDescription& l, std::string_view v, std::string& why) {
        if (v == "true" || v == "false") {
            l.*f = v == "true";
            return true;
        }
        why = "\"" + std::string(v) + "\" is neither true nor false";
        return false;
    };
}

struct FieldRule {
    const char* name;
    Reader read;
    bool required;
};

// A member of LevelDescription can be set from a level file only if it has a row here. Required
// rows make the struct's defaults for those fields irrelevant after a parse; levelBuild alone may
// be left out and stays false.
const std::vector<FieldRule>& rules() {
    static const std::vector<FieldRule> all{
        {"levelBuild", flag(&LevelDescription::levelBuild), false},
        {"velocity", number(&LevelDescription::velocity), true},
        {"acceleration", number(&LevelDescription::acceleration), true},
        {"levelCreationDistance", number(&LevelDescription::levelCreationDistance), true},
        {"numObstacles", whole(&LevelDescription::numObstacles), true},
        {"numObstaclesIntro", whole(&LevelDescription::numObstaclesIntro), true},
        {"specialObstaclesDescription", wholes(&LevelDescription::specialObstaclesDescription), true},
        {"invertedLevels", wholes(&LevelDescription::invertedLevels), true},
        {"gravity", number(&LevelDescription::gravity), true},
        {"jumpVelocity", number(&LevelDescription::jumpVelocity), true},
        {"victoryLerp", number(&LevelDescription::victoryLerp), true},
        {"templates", names(&LevelDescription::templates), true},
        {"specialTemplates", names(&LevelDescription::specialTemplates), true},
    };
    return all;
}

}  // namespace

LevelDescription parseLevel(std::string_view name, std::string_view text) {
    LevelDescription level;
    level.name = std::string(name);
    // Maps each field to the line that set it. The transparent comparator allows lookups by
    // string_view without building a string.
    std::map<std::string, int, std::less<>> seenAt;
    int lineNo = 0;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline leaves the rest empty, which ends the loop.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Blank and comment lines count too, so the numbers in messages match the file.
        ++lineNo;
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;
        const std::string at = " (line " + std::to_string(lineNo) + ")";
        // Only the first '=' splits the line; a later one stays in the value, so "velocity = 4 =
        // 5" fails as a number.
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            throw LevelError("level \"" + level.name + "\": \"" + std::string(line) + "\" is not `field = value`" + at);
        const std::string_view field = trim(line.substr(0, eq));
        const std::string_view value = trim(line.substr(eq + 1));
        const auto rule =
            std::find_if(rules().begin(), rules().end(), [&](const FieldRule& r) { return field == r.name; });
        if (rule == rules().end()) throw LevelError(where(level.name, field) + "no such field" + at);
        if (auto it = seenAt.find(field); it != seenAt.end())
            throw LevelError(where(level.name, field) + "set twice, on lines " + std::to_string(it->second) + " and " +
                             std::to_string(lineNo));
        seenAt.emplace(std::string(field), lineNo);
        std::string why;
        if (!rule->read(level, value, why)) throw LevelError(where(level.name, field) + why + at);
    }
    // A list field written with an empty value counts as seen, so only fields absent from the file
    // are reported.
    for (const FieldRule& r : rules())
        if (r.required && !seenAt.count(r.name))
            throw LevelError(where(level.name, r.name) + "missing (write `" + r.name + " =` for an empty list)");
    return level;
}

std::vector<std::string> checkLevel(const LevelDescription& l, const std::vector<std::string>& known) {
    std::vector<std::string> faults;
    auto fault = [&](const char* field, const std::string& what) { faults.push_back(where(l.name, field) + what); };
    auto isKnown = [&](const std::string& t) { return std::find(known.begin(), known.end(), t) != known.end(); };

    for (const char* field : {"templates", "specialTemplates"}) {
        const auto& list = std::string_view(field) == "templates" ? l.templates : l.specialTemplates;
        for (size_t i = 0; i < list.size(); ++i)
            if (!isKnown(list[i]))
                fault(field, "entry " + std::to_string(i + 1) + ", \"" + list[i] + "\", names no obstacle template");
    }
    const int specials = static_cast<int>(l.specialTemplates.size());
    const int ordinary = static_cast<int>(l.templates.size());
    for (size_t i = 0; i < l.specialObstaclesDescription.size(); ++i) {
        const int d = l.specialObstaclesDescription[i];
        // Entries count from 1: with two special templates, 1 and 2 pass while 0 and 3 are faults.
        if (d < 1 || d > specials)
            fault("specialObstaclesDescription", "entry " + std::to_string(i + 1) + " is " + std::to_string(d) +
                                                     ", outside the special templates 1.." + std::to_string(specials));
    }
    for (size_t i = 0; i < l.invertedLevels.size(); ++i) {
        const int t = l.invertedLevels[i];
        // Positive tokens number the ordinary templates and negative ones the special templates.
        // With three ordinary and one special, 3 and -1 pass; 4, -2 and 0 are faults.
        const bool named = t >= 1 ? t <= ordinary : (-t >= 1 && -t <= specials);
        if (!named)
            fault("invertedLevels", "entry " + std::to_string(i + 1) + " is " + std::to_string(t) +
                                        ", a token that names no template (1.." + std::to_string(ordinary) +
                                        " ordinary, -1..-" + std::to_string(specials) + " special)");
    }
    if (l.gravity >= 0) fault("gravity", "must pull downward (below 0)");
    if (l.jumpVelocity <= 0) fault("jumpVelocity", "must kick upward (above 0)");
    // The remaining rules concern obstacle placement and forward flight, and are not applied to a
    // level with this flag set.
    if (l.levelBuild) return faults;

    const int specialCount = static_cast<int>(l.specialObstaclesDescription.size());
    if (l.numObstaclesIntro < 0)
        fault("numObstaclesIntro", "is " + std::to_string(l.numObstaclesIntro) + "; it cannot be negative");
    // A negative intro count, already reported above, is taken as 0 so that it cannot lower the
    // bound. With 5 intro and 2 special obstacles, 6 is a fault and 7 passes.
    if (l.numObstacles < std::max(l.numObstaclesIntro, 0) + specialCount)
        fault("numObstacles", "is " + std::to_string(l.numObstacles) + ", fewer than the " +
                                  std::to_string(l.numObstaclesIntro) + " intro and " + std::to_string(specialCount) +
                                  " special obstacles: no bird house would be placed and the level could not be won");
    // When the special obstacles fill the whole count, nothing is drawn from the ordinary list and
    // it may be empty.
    if (ordinary == 0 && l.numObstacles > specialCount)
        fault("templates", "is empty, but ordinary obstacles are drawn from it");
    if (l.velocity <= 0) fault("velocity", "must be above 0, or the bird never leaves the start");
    // Zero is allowed and keeps the forward speed constant.
    if (l.acceleration < 0) fault("acceleration", "cannot be negative, or the bird comes to a halt");
    if (l.levelCreationDistance <= 0)
        fault("levelCreationDistance", "must be above 0, or nothing is placed ahead of the bird");
    if (l.victoryLerp <= 0) fault("victoryLerp", "must be above 0, or the bird never reaches the nest");
    return faults;
}

LevelDescription loadLevel(std::string_view name, const std::vector<std::string>& known) {
    for (const LevelSource& source : embeddedLevels()) {
        // Names must match exactly, including case, and the first match decides the outcome.
        if (name != source.name) continue;
        LevelDescription level = parseLevel(name, source.text);
        const std::vector<std::string> faults = checkLevel(level, known);
        if (faults.empty()) return level;
        std::string all;
        for (const std::string& f : faults) all += (all.empty() ? "" : "; ") + f;
        throw LevelError(all);
    }
    throw LevelError("level \"" + std::string(name) + "\": there is no such level file");
}

}  // namespace vollary
