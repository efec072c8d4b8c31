// Failures from outside: a process killed after commit() returned keeps what that commit wrote and
// nothing it did not commit; a full disk keeps the changes pending until there is room again.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/engine/settings/settings_test_support.h"

namespace vollary::test {
namespace {

using KilledProcess = SettingsDirTest;

TEST_F(KilledProcess, KeepsCommittedValuesAndLosesUncommittedOnes) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        Log log;
        log.setEcho(false);
        auto s = StoredSettings::open(file_, log);
        s->setInt("Tubes", 42);
        s->setString("nick", "Mara");
        s->setInt("Overall runs", 1);
        s->commit();
        // The next frame's changes, never committed.
        s->setInt("Overall runs", 2);
        s->setInt("uncommitted", 7);
        char byte = s->stats().transactions == 1 ? 'y' : 'n';
        if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(byte, 'y');

    // While the child still runs, the file already holds the commit and only the commit.
    EXPECT_EQ(rawInt(file_, "Tubes"), 42);
    EXPECT_EQ(rawInt(file_, "Overall runs"), 1);
    EXPECT_EQ(rawInt(file_, "uncommitted"), -1);

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    auto s = open();
    EXPECT_TRUE(log_.pending().empty());
    EXPECT_TRUE(asideFiles().empty());
    EXPECT_EQ(s->getInt("Tubes", 0), 42);
    EXPECT_EQ(s->getString("nick", "Player"), "Mara");
    EXPECT_EQ(s->getInt("Overall runs", 0), 1);
    EXPECT_FALSE(s->has("uncommitted"));
}

}  // namespace
}  // namespace vollary::test

namespace vollary::test {
namespace {

using FullDisk = SettingsDirTest;

// Runs in a child so the file size limit stays there. Exit code 0 means every check held.
int fillTheDiskAndRecover(const fs::path& file) {
    Log log;
    log.setEcho(false);
    auto s = StoredSettings::open(file, log);
    s->setInt("Tubes", 1);
    s->commit();
    if (s->stats().transactions != 1) return 10;

    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    rlimit small = limit;
    small.rlim_cur = 64 * 1024;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 11;

    s->setString("big", std::string(512 * 1024, 'x'));
    s->setInt("Tubes", 2);
    s->commit();
    s->commit();
    if (s->stats().transactions != 1) return 12;
    if (log.pending().size() != 1) return 13;
    if (log.pending()[0].find(file.string()) == std::string::npos) return 14;
    if (s->getInt("Tubes", 0) != 2 || s->getString("big", "").size() != 512 * 1024) return 15;

    // Space is back: the pending changes go out with the next commit.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 16;
    s->commit();
    if (s->stats().transactions != 2 || s->stats().rowsWritten != 3) return 17;
    s.reset();
    auto again = StoredSettings::open(file, log);
    if (again->getInt("Tubes", 0) != 2 || again->getString("big", "").size() != 512 * 1024) return 18;
    return 0;
}

TEST_F(FullDisk, AFailedCommitKeepsItsChangesForTheNextOne) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(fillTheDiskAndRecover(file_));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed check, see fillTheDiskAndRecover";
}

}  // namespace
}  // namespace vollary::test
