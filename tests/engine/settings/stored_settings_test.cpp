/*
 * Checks the settings store from the outside: which values it gives back, what a commit costs, and
 * what survives closing, locking, deletion or odd rows in the file. The value tests run twice,
 * with and without a file, while the FileStore tests need a real one. Those usually write, commit
 * and destroy the store before opening a second one, so that what is read must have come from
 * disk. The counters in stats() run from the moment a store is opened, and taking the log's lines
 * empties it, so later checks see only new messages.
 */
#include <gmock/gmock.h>

#include <climits>

#include "tests/engine/settings/settings_test_support.h"

namespace vollary::test {
namespace {

using ::testing::HasSubstr;

// The value semantics are the same whether or not there is a file behind the store.
class StoreSemantics : public SettingsDirTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter picks the kind of store: true opens the fixture's file, false makes a store
    // with no file at all.
    std::unique_ptr<StoredSettings> make() { return GetParam() ? open() : StoredSettings::inMemory(); }
};

TEST_P(StoreSemantics, UnwrittenKeysReadAsTheDefaultOfEachRead) {
    auto s = make();
    EXPECT_EQ(s->getInt("Tubes", 0), 0);
    EXPECT_EQ(s->getInt("SoundsOn", 1), 1);
    EXPECT_EQ(s->getString("nick", "Player"), "Player");
    // A different default for the same key shows that the read before it did not store its own
    // default.
    EXPECT_EQ(s->getString("nick", "Plorrin"), "Plorrin");
    EXPECT_FALSE(s->has("nick"));
    EXPECT_EQ(s->toJson(), nlohmann::ordered_json::object());
}

TEST_P(StoreSemantics, WrittenValuesReadBackWithTheirType) {
    auto s = make();
    s->setInt("Tubes", 17);
    s->setInt("min", INT_MIN);
    s->setInt("max", INT_MAX);
    s->setString("nick", "Mara");
    s->setString("empty", "");
    EXPECT_EQ(s->getInt("Tubes", 0), 17);
    EXPECT_EQ(s->getInt("min", 0), INT_MIN);
    EXPECT_EQ(s->getInt("max", 0), INT_MAX);
    EXPECT_EQ(s->getString("nick", "Player"), "Mara");
    EXPECT_EQ(s->getString("empty", "x"), "");
    EXPECT_TRUE(s->has("empty"));
    // Keys are compared exactly.
    EXPECT_EQ(s->getInt("tubes", -1), -1);
    // The trailing space makes this a different key, so names are not trimmed either.
    EXPECT_EQ(s->getInt("Tubes ", -1), -1);
}

TEST_P(StoreSemantics, ReadingTheOtherTypeGivesTheDefaultAndWritingItReplacesTheType) {
    auto s = make();
    s->setInt("k", 5);
    EXPECT_EQ(s->getString("k", "dflt"), "dflt");
    s->setString("k", "five");
    EXPECT_EQ(s->getInt("k", -1), -1);
    EXPECT_EQ(s->getString("k", ""), "five");
    // Zero is a stored value like any other and must not be taken for a missing one: the read
    // below would give -1 if it were.
    s->setInt("k", 0);
    EXPECT_EQ(s->getInt("k", -1), 0);
    EXPECT_EQ(s->getString("k", "dflt"), "dflt");
    // A text that looks like a number is still a text.
    s->setString("n", "12");
    EXPECT_EQ(s->getInt("n", 3), 3);
}

TEST_P(StoreSemantics, ToJsonListsEveryKeyInSortedOrder) {
    auto s = make();
    s->setString("nick", "Mara");
    s->setInt("Tubes", 3);
    s->setInt("CheepOn", 0);
    s->setString("Level 1-1 unloked", "odd");
    // Replaces the text written just above, so the key must appear once in the output, as the
    // number 1.
    s->setInt("Level 1-1 unloked", 1);
    // The order is by character code, in which capitals come before small letters, so nick follows
    // Tubes. The second dump shows that a commit changes neither the content nor the order.
    EXPECT_EQ(s->toJson().dump(), R"({"CheepOn":0,"Level 1-1 unloked":1,"Tubes":3,"nick":"Mara"})");
    s->commit();
    EXPECT_EQ(s->toJson().dump(), R"({"CheepOn":0,"Level 1-1 unloked":1,"Tubes":3,"nick":"Mara"})");
}

// The generator names the two runs File and Memory, so a failure report tells which kind of store
// broke.
INSTANTIATE_TEST_SUITE_P(Both, StoreSemantics, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

using FileStore = SettingsDirTest;

TEST_F(FileStore, UnchangedWritesCostNoTransaction) {
    auto s = open();
    s->setInt("SoundsOn", 1);
    s->setInt("CheepOn", 1);
    s->setString("nick", "Mara");
    s->commit();
    ASSERT_EQ(s->stats().transactions, 1u);
    ASSERT_EQ(s->stats().rowsWritten, 3u);

    // The options screen writes the same values on every pass.
    for (int frame = 0; frame < 5; ++frame) {
        // The values equal the committed ones, so they must not become pending, and the commit
        // below finds nothing to write.
        s->setInt("SoundsOn", 1);
        s->setInt("CheepOn", 1);
        s->setString("nick", "Mara");
        s->commit();
    }
    EXPECT_EQ(s->stats().transactions, 1u);
    EXPECT_EQ(s->stats().rowsWritten, 3u);
    // Nothing written at all: commit is free too.
    s->commit();
    EXPECT_EQ(s->stats().transactions, 1u);
}

TEST_F(FileStore, SameValueUnderTheOtherTypeIsAChange) {
    auto s = open();
    s->setInt("k", 1);
    s->commit();
    // The text 1 and the number 1 are different values, so comparing only their printed form would
    // lose this change.
    s->setString("k", "1");
    s->commit();
    EXPECT_EQ(s->stats().transactions, 2u);
    s.reset();
    auto again = open();
    EXPECT_EQ(again->getString("k", ""), "1");
    EXPECT_EQ(again->getInt("k", -1), -1);
}

TEST_F(FileStore, OneTransactionPerFrameWithSeveralChanges) {
    auto s = open();
    s->setInt("Overall runs", 1);
    s->setInt("Overall tubes", 12);
    s->setInt("Overall distance", 300);
    s->setString("nick", "Mara");
    s->setInt("Overall runs", 2);  // the same key twice is one row
    s->commit();
    EXPECT_EQ(s->stats().transactions, 1u);
    // Five writes touched four keys, and only the final value of a key goes to the file.
    EXPECT_EQ(s->stats().rowsWritten, 4u);

    s->setInt("Overall runs", 3);
    s->setInt("Tubes", 12);
    s->commit();
    EXPECT_EQ(s->stats().transactions, 2u);
    // The row count adds up over commits: four from the first and two from this one make six.
    EXPECT_EQ(s->stats().rowsWritten, 6u);
    EXPECT_EQ(rawInt(file_, "Overall runs"), 3);
}

TEST_F(FileStore, ReopenKeepsEveryValueAndType) {
    {
        auto s = open();
        s->setInt("Tubes", 42);
        s->setInt("neg", -7);
        s->setString("nick", "Mara");
        s->setString("switch", "text first");
        s->commit();
        // The key is already on disk as a text, so this checks that the stored row changes its
        // type as well as its value.
        s->setInt("switch", 9);
        s->commit();
    }
    EXPECT_TRUE(asideFiles().empty());
    auto s = open();
    EXPECT_EQ(s->toJson().dump(), R"({"Tubes":42,"neg":-7,"nick":"Mara","switch":9})");
    // Loading is not a change: a freshly opened store has nothing to commit.
    EXPECT_EQ(s->stats().transactions, 0u);
    EXPECT_TRUE(log_.pending().empty());
}

TEST_F(FileStore, ClosingTheStoreSavesTheLastFramesChanges) {
    {
        auto s = open();
        // There is no commit here on purpose; leaving the block destroys the store, and that alone
        // has to write the value.
        s->setInt("Tubes", 5);
    }
    EXPECT_EQ(open()->getInt("Tubes", 0), 5);
}

TEST_F(FileStore, KeysWithQuotesAndAnyCharactersAreStoredExactly) {
    // The key with a zero byte is built with its length, 10, because a plain literal would end at
    // the zero. The SQL fragment would drop the table if keys were pasted into statements.
    const std::vector<std::string> keys = {
        "it's",
        "\"quoted\"",
        "x'); DROP TABLE settings; --",
        "Level 1-1 unloked",
        "level 1-1 unloked",
        "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87 \xf0\x9f\x90\xa6",  // Cyrillic and a bird emoji
        std::string("nul\0inside", 10),
        "",
        "%_*?[]\\",
    };
    {
        auto s = open();
        // Values start at 100 and differ for every key, so two keys that got mixed up would show a
        // wrong number.
        for (size_t i = 0; i < keys.size(); ++i) s->setInt(keys[i], static_cast<int>(i) + 100);
        s->setString("it's text", "value with 'quotes' and \"more\"");
        s->commit();
    }
    auto s = open();
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(s->getInt(keys[i], -1), static_cast<int>(i) + 100) << "key #" << i;
    }
    EXPECT_EQ(s->getString("it's text", ""), "value with 'quotes' and \"more\"");
    // Finding a value here would mean that the key with the zero byte had been cut off at it.
    EXPECT_EQ(s->getInt("nul", -1), -1);
    EXPECT_EQ(rawInt(file_, "it's"), 100);
}

TEST_F(FileStore, CommitFailureIsReportedOnceAndRetriedUntilItSucceeds) {
    auto s = open();
    s->setInt("Tubes", 1);
    s->commit();
    // Empties the log so that the lines counted later come from the failing commits alone.
    log_.takeLines();

    // Another writer holds the file.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without writing, so the store's commits fail
    // until the rollback below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    s->setInt("Tubes", 2);
    s->setString("nick", "Mara");
    s->commit();
    s->commit();
    s->setInt("Overall runs", 1);
    s->commit();
    auto lines = log_.takeLines();
    // Three commits failed, but the trouble is logged only once, even though a new change arrived
    // in between.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr(file_.string()));
    EXPECT_EQ(s->stats().transactions, 1u);
    // Reads give the new values while the file still has the old ones.
    EXPECT_EQ(s->getInt("Tubes", 0), 2);
    EXPECT_EQ(s->getString("nick", ""), "Mara");

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    s->commit();
    EXPECT_EQ(s->stats().transactions, 2u);
    // One row from the first commit plus Tubes, nick and Overall runs, which had been waiting,
    // make four.
    EXPECT_EQ(s->stats().rowsWritten, 4u);
    EXPECT_EQ(rawInt(file_, "Tubes"), 2);
    EXPECT_EQ(rawInt(file_, "Overall runs"), 1);
    s->commit();
    EXPECT_EQ(s->stats().transactions, 2u);
}

TEST_F(FileStore, AFileRemovedWhileRunningIsWrittenAgainInFull) {
    auto s = open();
    s->setInt("Tubes", 8);
    s->setString("nick", "Mara");
    s->commit();
    // Takes the folder away too, so the store has to create it again and not just the file.
    fs::remove_all(dir_);

    s->setInt("Overall runs", 4);
    s->commit();
    s.reset();
    ASSERT_TRUE(fs::exists(file_));
    auto again = open();
    // Tubes and nick had been committed before the file vanished and were not changed since, so
    // writing only the pending change would lose them.
    EXPECT_EQ(again->toJson().dump(), R"({"Overall runs":4,"Tubes":8,"nick":"Mara"})");
}

TEST_F(FileStore, AnUnwritableFolderLeavesAWorkingStoreInMemory) {
    // A regular file in the place of a folder stops the path from being created even for root,
    // whom permission bits would not hold back.
    writeBytes(dir_ / "blocker", "a file where the folder should be");
    fs::path file = dir_ / "blocker" / "data" / "settings.db";
    testing::internal::CaptureStderr();
    auto s = StoredSettings::open(file, log_);
    s->setInt("Tubes", 3);
    s->commit();
    s->setInt("Tubes", 4);
    s->commit();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s->getInt("Tubes", 0), 4);
    EXPECT_EQ(s->stats().transactions, 0u);
    auto lines = log_.takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr((dir_ / "blocker").string()));
    // The fixture has turned the log's echo off, yet this one line must still reach stderr, and
    // only once over both commits.
    EXPECT_EQ(err, lines[0] + "\n");
    EXPECT_EQ(readBytes(dir_ / "blocker"), "a file where the folder should be");
}

TEST_F(FileStore, TextsThatAreNotUtf8AreReadWithTheBadBytesReplaced) {
    {
        auto s = open();
        s->setString("nick", "Mara");
        s->commit();
    }
    // The casts put raw bytes into text columns, since SQLite does not check them. FF can occur
    // nowhere in UTF-8, and C3 starts a two-byte character whose second byte is missing.
    rawExec(file_,
            "UPDATE settings SET text_value = CAST(X'4D61FF7261' AS TEXT) WHERE key = 'nick';"
            "INSERT INTO settings VALUES(CAST(X'6B6579C3' AS TEXT), 0, 5, NULL);");
    auto s = open();
    EXPECT_EQ(s->getString("nick", ""), "Ma\xEF\xBF\xBDra");
    EXPECT_EQ(s->getInt("key\xEF\xBF\xBD", 0), 5);
    // The JSON library throws when it dumps a string that is not valid UTF-8, so one bad text left
    // as it is would break the whole output.
    EXPECT_NO_THROW(s->toJson().dump());
    // Written texts are checked too.
    s->setString("typed", "a\xFF");
    EXPECT_EQ(s->getString("typed", ""), "a\xEF\xBF\xBD");
}

TEST_F(FileStore, UnusableRowsAreSkippedAndTheRestIsKept) {
    {
        auto s = open();
        s->setInt("good", 1);
        s->setString("nick", "Mara");
        s->commit();
    }
    // The three rows are unusable for different reasons: a kind that is neither 0 for int nor 1
    // for text, a number above the int limit of 2147483647, and a text row without a text.
    rawExec(file_,
            "INSERT INTO settings VALUES('odd kind', 7, 1, NULL);"
            "INSERT INTO settings VALUES('too big', 0, 5000000000, NULL);"
            "INSERT INTO settings VALUES('no text', 1, NULL, NULL);");
    auto s = open();
    EXPECT_EQ(s->toJson().dump(), R"({"good":1,"nick":"Mara"})");
    auto lines = log_.takeLines();
    ASSERT_EQ(lines.size(), 1u);
    // The skipped rows are reported together, with their number, in a single line.
    EXPECT_THAT(lines[0], HasSubstr("3"));
    // Writing one of them again works and replaces the row.
    s->setInt("too big", 2);
    s->commit();
    s.reset();
    EXPECT_EQ(open()->getInt("too big", 0), 2);
}

}  // namespace
}  // namespace vollary::test
