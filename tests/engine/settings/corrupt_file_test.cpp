// Files that cannot be used as a settings database are moved aside, never deleted.
#include <gmock/gmock.h>

#include <functional>

#include "tests/engine/settings/settings_test_support.h"

namespace vollary::test {
namespace {

using ::testing::HasSubstr;

// The generator starts from a fixed value, so the same length gives the same bytes each time; a
// test can call it again to compare. The start must not be zero, since shifts and exclusive-ors
// would then yield nothing but zeros.
std::string garbage(size_t n) {
    std::string out(n, '\0');
    uint32_t x = 2463534242u;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

// A real settings file with enough rows to span many pages, cut in the middle.
void writeTruncatedDatabase(const fs::path& file, Log& log) {
    {
        // The inner block closes the store before the file is read back and cut.
        auto s = StoredSettings::open(file, log);
        // 400 values of 200 characters make 80,000 bytes of text, well over the 40,000 checked
        // below. Half of the file is then still more than 20,000 bytes.
        for (int i = 0; i < 400; ++i) s->setString("key " + std::to_string(i), std::string(200, 'a' + i % 26));
        s->commit();
    }
    std::string bytes = readBytes(file);
    ASSERT_GT(bytes.size(), 40000u);
    writeBytes(file, bytes.substr(0, bytes.size() / 2));
}

struct CorruptCase {
    const char* name;
    std::function<void(const fs::path&, Log&)> make;
};

class CorruptFile : public SettingsDirTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFile, IsMovedAsideWithItsBytesAndTheStoreStartsFresh) {
    {
        // Making the bad file may open a real store. Its messages go to a separate, silent log,
        // because log_ must later hold exactly one line.
        Log scratch;
        scratch.setEcho(false);
        GetParam().make(file_, scratch);
    }
    ASSERT_TRUE(fs::exists(file_));
    // Read before the store is opened, as afterwards a new file stands at this path.
    const std::string original = readBytes(file_);

    testing::internal::CaptureStderr();
    auto s = open();
    std::string err = testing::internal::GetCapturedStderr();

    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_THAT(aside[0].filename().string(), ::testing::MatchesRegex(R"(settings\.db\.corrupt-[0-9]{8}T[0-9]{6}Z)"));
    // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of binary bytes.
    EXPECT_TRUE(readBytes(aside[0]) == original) << "the moved file differs from the original";

    auto lines = log_.takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr(file_.string()));
    EXPECT_THAT(lines[0], HasSubstr(aside[0].string()));
    EXPECT_EQ(lines[0].find('\n'), std::string::npos);
    // The captured output equals the logged line plus a newline, so nothing else was printed while
    // opening.
    EXPECT_EQ(err, lines[0] + "\n");

    // Defaults, and a working file.
    EXPECT_EQ(s->toJson(), nlohmann::ordered_json::object());
    EXPECT_EQ(s->getInt("Tubes", 0), 0);
    s->setInt("Tubes", 6);
    s->commit();
    EXPECT_EQ(s->stats().transactions, 1u);
    // The store is closed before the file is opened again, so the 6 below must come from disk.
    s.reset();
    auto again = open();
    EXPECT_EQ(again->getInt("Tubes", 0), 6);
    EXPECT_TRUE(log_.pending().empty());
    // Still one: the second open accepted the fresh file instead of moving it too.
    EXPECT_EQ(asideFiles().size(), 1u);
}

const CorruptCase kCorruptCases[] = {
    {"GarbageBytes", [](const fs::path& f, Log&) { writeBytes(f, garbage(8192)); }},
    {"TextFile", [](const fs::path& f, Log&) { writeBytes(f, "SoundsOn=1\nnick=Mara\n"); }},
    {"TruncatedDatabase", writeTruncatedDatabase},
    {"HeaderOnly",
     [](const fs::path& f, Log& log) {
         writeTruncatedDatabase(f, log);
         // The header of an SQLite file is 100 bytes long, so this leaves a valid beginning with
         // no page behind it.
         writeBytes(f, readBytes(f).substr(0, 100));
     }},
    {"OverwrittenPages",
     [](const fs::path& f, Log& log) {
         writeTruncatedDatabase(f, log);
         std::string bytes = readBytes(f);
         // Replaces bytes 4096 to 12287 by as many others. The header and the length stay right,
         // so the damage shows only when the pages themselves are read.
         bytes.replace(4096, 8192, garbage(8192));
         writeBytes(f, bytes);
     }},
    {"OtherProgramsDatabase",
     [](const fs::path& f, Log&) { rawExec(f, "CREATE TABLE scores(name TEXT, points INTEGER);"); }},
    {"TableWithoutTheNeededColumns",
     [](const fs::path& f, Log&) {
         // The table's name and the version fit, but the columns for the kind and the typed values
         // are missing.
         rawExec(f, "CREATE TABLE settings(key TEXT, value TEXT); PRAGMA user_version=1;");
     }},
    {"TableWithoutAUniqueKey",
     [](const fs::path& f, Log&) {
         // All columns are there, but nothing keeps a key from occurring twice.
         rawExec(f,
                 "CREATE TABLE settings(key TEXT, kind INTEGER, int_value INTEGER, text_value TEXT);"
                 "PRAGMA user_version=1;");
     }},
};

// GoogleTest builds test names from these, so a case name must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CorruptFile, ::testing::ValuesIn(kCorruptCases),
                         [](const auto& info) { return std::string(info.param.name); });

using CorruptCompanions = SettingsDirTest;

TEST_F(CorruptCompanions, WalAndShmAreMovedAlongWithTheFile) {
    writeBytes(file_, garbage(4096));
    writeBytes(fs::path(file_.string() + "-wal"), "wal bytes");
    writeBytes(fs::path(file_.string() + "-shm"), "shm bytes");
    auto s = open();
    auto aside = asideFiles();
    // The companions moved as well, but asideFiles() counts only the main file.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(readBytes(aside[0]) == garbage(4096));
    // The suffix stays at the very end of the new name, which is where SQLite looks for a
    // database's log.
    EXPECT_EQ(readBytes(aside[0].string() + "-wal"), "wal bytes");
    // The -shm is only SQLite's shared index and may be rebuilt; it moves along all the same.
    EXPECT_TRUE(fs::exists(aside[0].string() + "-shm"));
    EXPECT_EQ(s->toJson(), nlohmann::ordered_json::object());
    EXPECT_EQ(log_.takeLines().size(), 1u);
}

TEST_F(CorruptCompanions, ASecondBadFileInTheSameSecondGetsItsOwnName) {
    writeBytes(file_, "first");
    // Opening moves the bad file away and leaves a new one in its place, which the next line
    // overwrites.
    open().reset();
    writeBytes(file_, "second");
    open().reset();
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {readBytes(aside[0]), readBytes(aside[1])};
    // The order of the two names does not tell which came first, so the contents are sorted before
    // comparing.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

// SQLite itself treats a file of zero bytes as a new database, so there is nothing to rescue and
// nothing to log.
TEST_F(CorruptCompanions, AnEmptyFileIsAFreshDatabaseNotACorruptOne) {
    writeBytes(file_, "");
    auto s = open();
    EXPECT_TRUE(asideFiles().empty());
    EXPECT_TRUE(log_.pending().empty());
    s->setInt("Tubes", 1);
    s->commit();
    EXPECT_EQ(s->stats().transactions, 1u);
}

}  // namespace
}  // namespace vollary::test
