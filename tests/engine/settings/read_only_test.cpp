// Files the store may read but must not write: an unwritable file or folder, and a file written by
// a newer version of the game. What they hold is read, nothing is moved or written, and it is said.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>

#include "tests/engine/settings/settings_test_support.h"

namespace vollary::test {
namespace {

using ::testing::HasSubstr;

// Runs `body` in a child process as a user that owns none of the test's files (root can write
// anything, so it gives up its rights first); returns what the body printed.
std::string inChildWithoutWriteRights(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        const std::string out = body();
        const ssize_t n = ::write(pipeFds[1], out.data(), out.size());
        ::_exit(n == static_cast<ssize_t>(out.size()) ? 0 : 4);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed with " + std::to_string(status);
    return out;
}

class ReadOnlyStore : public SettingsDirTest {
protected:
    void SetUp() override {
        SettingsDirTest::SetUp();
        {
            auto s = open();
            s->setInt("Tubes", 41);
            s->setString("nick", "Mara");
            s->setInt("Overall runs", 7);
            s->commit();
        }
        bytesBefore_ = readBytes(file_);
        // The child must reach the folder; its parents are made passable for everyone.
        for (fs::path p = dir_; p != fs::temp_directory_path(); p = p.parent_path()) ::chmod(p.c_str(), 0755);
    }
    void TearDown() override {
        ::chmod(dir_.c_str(), 0755);
        SettingsDirTest::TearDown();
    }

    // Opens the store in the child, reads, changes and commits; reports values, log and file list.
    std::string openWriteAndReport() {
        const fs::path file = file_;
        return inChildWithoutWriteRights([file] {
            Log log;
            log.setEcho(false);
            std::string out;
            {
                auto s = StoredSettings::open(file, log);
                out += std::to_string(s->getInt("Tubes", 0)) + "|" + s->getString("nick", "Player") + "|" +
                       std::to_string(s->getInt("Overall runs", 0)) + "|";
                s->setInt("Tubes", 42);
                s->commit();
                out += std::to_string(s->getInt("Tubes", 0)) + "|";
            }
            for (const auto& line : log.takeLines()) out += line + "\n";
            return out;
        });
    }

    std::string bytesBefore_;
};

TEST_F(ReadOnlyStore, AnUnwritableFolderIsReadAndTheSessionKeptInMemory) {
    ::chmod(dir_.c_str(), 0555);
    const std::string out = openWriteAndReport();
    EXPECT_THAT(out, ::testing::StartsWith("41|Mara|7|42|")) << out;
    EXPECT_THAT(out, HasSubstr("changes made now will not be kept")) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    ::chmod(dir_.c_str(), 0755);
    EXPECT_TRUE(readBytes(file_) == bytesBefore_);
    EXPECT_TRUE(asideFiles().empty());
    EXPECT_EQ(open()->getInt("Tubes", 0), 41);
}

TEST_F(ReadOnlyStore, AnUnwritableFileInAWritableFolderIsReadToo) {
    ::chmod(dir_.c_str(), 0777);
    ::chmod(file_.c_str(), 0444);
    const std::string out = openWriteAndReport();
    EXPECT_THAT(out, ::testing::StartsWith("41|Mara|7|42|")) << out;
    EXPECT_THAT(out, HasSubstr("cannot be written")) << out;
    ::chmod(dir_.c_str(), 0755);
    EXPECT_TRUE(readBytes(file_) == bytesBefore_);
    EXPECT_TRUE(asideFiles().empty());
}

TEST_F(ReadOnlyStore, AFileFromANewerVersionIsReadAndNeverWritten) {
    rawExec(file_, "PRAGMA user_version=9;");
    const std::string before = readBytes(file_);
    {
        auto s = open();
        EXPECT_EQ(s->getInt("Tubes", 0), 41);
        EXPECT_EQ(s->getString("nick", ""), "Mara");
        s->setInt("Tubes", 50);
        s->commit();
        EXPECT_EQ(s->getInt("Tubes", 0), 50);
        EXPECT_EQ(s->stats().transactions, 0u);
        auto lines = log_.takeLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], HasSubstr("written by a newer version of the game"));
        EXPECT_THAT(lines[0], HasSubstr("read 3 settings"));
    }
    EXPECT_TRUE(readBytes(file_) == before);
    EXPECT_TRUE(asideFiles().empty());
    EXPECT_EQ(rawInt(file_, "Tubes"), 41);
}

TEST_F(ReadOnlyStore, ANewerFileWithAnotherLayoutStartsWithDefaultsAndStaysPut) {
    rawExec(file_, "DROP TABLE settings; CREATE TABLE prefs(name TEXT, value BLOB); PRAGMA user_version=12;");
    const std::string before = readBytes(file_);
    {
        auto s = open();
        EXPECT_EQ(s->toJson(), nlohmann::ordered_json::object());
        s->setInt("Tubes", 1);
        s->commit();
        auto lines = log_.takeLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], HasSubstr("newer version"));
        EXPECT_THAT(lines[0], HasSubstr("starting with defaults"));
    }
    EXPECT_TRUE(readBytes(file_) == before);
    EXPECT_TRUE(asideFiles().empty());
}

}  // namespace
}  // namespace vollary::test
