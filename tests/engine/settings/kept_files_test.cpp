// Kept files are written whole: a process killed in the middle of writing one leaves the previous
// file as it was, never a part of the new one; what a write put in place reads back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/settings/kept_files.h"
#include "tests/support/headless_run.h"

using namespace vollary;
namespace fs = std::filesystem;

TEST(KeptFiles, WhatIsWrittenReadsBackListedAndRemoved) {
    test::TempDir dir;
    std::vector<std::unique_ptr<KeptFiles>> stores;
    stores.push_back(KeptFiles::inFolder((dir.path() / "kept").string()));
    stores.push_back(KeptFiles::inMemory());
    for (auto& files : stores) {
        std::string why;
        EXPECT_TRUE(files->write("best-arcade.vrp", std::string("a\0b", 3), why)) << why;
        EXPECT_TRUE(files->write("recent-1.vrp", "x", why)) << why;
        EXPECT_EQ(files->read("best-arcade.vrp"), std::string("a\0b", 3));
        EXPECT_EQ(files->list("recent-"), std::vector<std::string>{"recent-1.vrp"});
        EXPECT_TRUE(files->remove("recent-1.vrp"));
        EXPECT_FALSE(files->read("recent-1.vrp"));
        for (const char* bad : {"", "../x", ".hidden", "a/b", "with space"}) {
            EXPECT_FALSE(files->write(bad, "x", why)) << bad;
            EXPECT_FALSE(files->read(bad)) << bad;
        }
    }
}

// A writer killed at a random moment of its writes, many times: the file is always one whole
// version, and the temporary file a kill leaves is never listed as a kept one.
TEST(KeptFiles, AKillDuringAWriteKeepsThePreviousFile) {
    test::TempDir dir;
    const std::string folder = (dir.path() / "kept").string();
    const std::string first(4 << 20, 'A');
    std::string why;
    ASSERT_TRUE(KeptFiles::inFolder(folder)->write("best-arcade.vrp", first, why)) << why;
    for (int round = 0; round < 8; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto files = KeptFiles::inFolder(folder);
            std::string e;
            for (int k = 0;; ++k) files->write("best-arcade.vrp", std::string(4 << 20, k % 2 ? 'B' : 'C'), e);
        }
        // Killed while a write is under way: once its temporary file is there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(fs::path(folder) / "best-arcade.vrp.writing") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // A little later each round, so some kills land in the middle of the data.
        for (int spin = 0; spin < round * 20000; ++spin) std::this_thread::yield();
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const auto now = KeptFiles::inFolder(folder)->read("best-arcade.vrp");
        ASSERT_TRUE(now);
        ASSERT_EQ(now->size(), first.size()) << "round " << round;
        ASSERT_TRUE(now->find_first_not_of(now->front()) == std::string::npos) << "round " << round << ": a mixed file";
        EXPECT_EQ(KeptFiles::inFolder(folder)->list("best"), std::vector<std::string>{"best-arcade.vrp"});
    }
}
