// A process killed after commit() returned keeps what that commit wrote, and nothing it did not commit.
#include <signal.h>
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
