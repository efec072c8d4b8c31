// The browser's settings backing under node: what one page writes, the next page load reads back;
// an unreadable or newer item is kept, and a refused write is retried, never lost.
#include <emscripten.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/log.h"
#include "engine/settings/stored_settings.h"

using vollary::Log;
using vollary::StoredSettings;

namespace {

int failures = 0, checks = 0;

// A failed check is counted and printed but doesn't end the test, so later checks still run and
// main turns the total into the exit status.
void check(bool ok, const char* what, int line) {
    ++checks;
    if (!ok) {
        ++failures;
        std::printf("FAILED line %d: %s\n", line, what);
    }
}
// A macro so that the printed text and line number are those of the checked expression at its call
// site.
#define CHECK(x) check((x), #x, __LINE__)

// clang-format off
EM_JS(void, storage_clear, (), { globalThis.vollaryTestStorage.items.clear(); });
// EM_JS passes a C int as a JavaScript number; `!!` turns it into a real boolean.
EM_JS(void, storage_full, (int full), { globalThis.vollaryTestStorage.setFull(!!full); });
// The pointers arrive as addresses in the module's memory, so UTF8ToString must decode them before
// they can serve as map keys or values.
EM_JS(void, storage_put, (const char* key, const char* text), {
    globalThis.vollaryTestStorage.items.set(UTF8ToString(key), UTF8ToString(text));
});
EM_JS(int, storage_count_prefix, (const char* prefix), {
    var p = UTF8ToString(prefix), n = 0;
    globalThis.vollaryTestStorage.items.forEach(function(v, k) { if (k.startsWith(p)) ++n; });
    return n;
});
// clang-format on

const char* kFile = "/vollary/settings.db";
// "vollary:" followed by kFile. It has to match the key the backing reads, or the items planted by
// the tests would go unnoticed.
const char* kKey = "vollary:/vollary/settings.db";

std::unique_ptr<StoredSettings> openStore(Log& log) { return StoredSettings::open(kFile, log); }

void writeReloadRead() {
    storage_clear();
    Log log;
    log.setEcho(false);
    {
        // The inner scope destroys this store before the next one opens, so the later reads can't
        // come from its memory.
        auto s = openStore(log);
        s->setInt("bestScore", 42);
        // The escaped bytes are one four-byte UTF-8 character, which JavaScript holds as a
        // surrogate pair, so the round trip covers both forms.
        s->setString("nick", "Zoë \xF0\x9F\x90\xA6");
        s->setInt("runs", -7);
        s->commit();
        CHECK(s->stats().transactions == 1);
        // Three changed keys, one row each, within a single transaction.
        CHECK(s->stats().rowsWritten == 3);
        // Unchanged writes cost nothing.
        s->setInt("bestScore", 42);
        s->commit();
        CHECK(s->stats().transactions == 1);
    }
    auto again = openStore(log);
    CHECK(again->getInt("bestScore", 0) == 42);
    CHECK(again->getString("nick", "") == "Zoë \xF0\x9F\x90\xA6");
    CHECK(again->getInt("runs", 0) == -7);
    CHECK(!again->has("missing"));
    CHECK(log.takeLines().empty());
}

void unreadableItemIsKeptAside() {
    storage_clear();
    storage_put(kKey, "{not json");
    Log log;
    log.setEcho(false);
    auto s = openStore(log);
    CHECK(!s->has("bestScore"));
    CHECK(storage_count_prefix("vollary:/vollary/settings.db.corrupt-") == 1);
    const auto lines = log.takeLines();
    // The size test comes first so that `lines[0]` is never read from an empty list.
    CHECK(lines.size() == 1 && lines[0].find("could not be read") != std::string::npos);
    s->setInt("bestScore", 3);
    s->commit();
    auto again = openStore(log);
    CHECK(again->getInt("bestScore", 0) == 3);
}

void newerVersionIsReadButNotOverwritten() {
    storage_clear();
    storage_put(kKey, R"({"version":9,"values":{"bestScore":77,"nick":"Ana"}})");
    Log log;
    log.setEcho(false);
    {
        auto s = openStore(log);
        CHECK(s->getInt("bestScore", 0) == 77);
        CHECK(s->getString("nick", "") == "Ana");
        s->setInt("bestScore", 1);
        s->commit();
        CHECK(s->getInt("bestScore", 0) == 1);  // this session still sees its own change
    }
    auto again = openStore(log);
    CHECK(again->getInt("bestScore", 0) == 77);
    // The log is not drained between the two openings, so both reports are still in it; the commit
    // that left 77 in place added none.
    CHECK(log.takeLines().size() == 2);  // one report per opening
}

void refusedWriteIsRetried() {
    storage_clear();
    Log log;
    log.setEcho(false);
    {
        auto s = openStore(log);
        storage_full(1);
        s->setInt("bestScore", 5);
        s->commit();
        s->setInt("runs", 2);
        s->commit();
        CHECK(s->stats().transactions == 0);
        CHECK(log.takeLines().size() == 1);  // reported once, not every frame
        storage_full(0);
        // Nothing is set before this commit: it writes the changes still pending from the two
        // refused ones, so both keys go out as one transaction.
        s->commit();
        CHECK(s->stats().transactions == 1);
    }
    auto again = openStore(log);
    CHECK(again->getInt("bestScore", 0) == 5);
    CHECK(again->getInt("runs", 0) == 2);
}

}  // namespace

int main() {
    writeReloadRead();
    unreadableItemIsKeptAside();
    newerVersionIsReadButNotOverwritten();
    refusedWriteIsRetried();
    std::printf("%d passed, %d failed\n", checks - failures, failures);
    return failures == 0 ? 0 : 1;
}
