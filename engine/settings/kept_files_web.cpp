// Kept files in the browser: one local-storage item per file, its bytes in base64. An item is
// replaced whole by one call, so a closed tab keeps the old one or the new one.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

#include "engine/settings/kept_files.h"

// clang-format off
EM_JS(int, vollary_kept_set, (const char* key, const char* bytes, int n), {
    try {
        var s = globalThis.localStorage;
        if (!s) return 0;
        var text = "";
        // apply passes every byte as an argument, and engines limit how many a call may take, so
        // the bytes go in chunks: 20000 become 8192, 8192 and 3616.
        for (var i = 0; i < n; i += 8192)
            text += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + i, bytes + Math.min(n, i + 8192)));
        // btoa accepts only characters up to 255, which one character per byte guarantees. setItem
        // throws when the quota is full, and the catch turns that into 0.
        s.setItem(UTF8ToString(key), btoa(text));
        return 1;
    } catch (e) { return 0; }
});

// The item's bytes, malloc'd, their count in *n; null when there is none or it is not base64.
EM_JS(char*, vollary_kept_get, (const char* key, int* n), {
    try {
        var s = globalThis.localStorage;
        var v = s && s.getItem(UTF8ToString(key));
        // Compared with null rather than tested for truth, because an empty file is stored as an
        // empty string and must still be found.
        if (v === null || v === undefined) return 0;
        var text = atob(v);
        // At least one byte is asked for, so an empty file gets a real pointer and not the null
        // that means no item.
        var p = _malloc(text.length || 1);
        for (var i = 0; i < text.length; ++i) HEAPU8[p + i] = text.charCodeAt(i);
        // HEAP32 counts in four-byte units, so the byte address is divided by 4: address 4096 is
        // index 1024.
        HEAP32[n >> 2] = text.length;
        return p;
    } catch (e) { return 0; }
});

EM_JS(void, vollary_kept_remove, (const char* key), {
    try { globalThis.localStorage && localStorage.removeItem(UTF8ToString(key)); } catch (e) {}
});

// The names under the prefix, one per line, malloc'd.
EM_JS(char*, vollary_kept_list, (const char* prefix), {
    var out = "";
    try {
        var s = globalThis.localStorage, p = UTF8ToString(prefix);
        if (s) for (var i = 0; i < s.length; ++i) { var k = s.key(i); if (k && k.startsWith(p)) out += k.substring(p.length) + "\n"; }
    } catch (e) {}
    var n = lengthBytesUTF8(out) + 1, m = _malloc(n);
    stringToUTF8(out, m, n);
    return m;
});
// clang-format on

namespace vollary {
namespace {

class StorageFiles final : public KeptFiles {
public:
    // The folder becomes part of the key: "replays" gives "vollary:replays/", which keeps its
    // items apart from others in the same storage.
    explicit StorageFiles(std::string folder) : prefix_("vollary:" + std::move(folder) + "/") {}

    bool write(const std::string& name, std::string_view bytes, std::string& error) override {
        if (!validName(name)) {
            error = "not a file name: " + name;
            return false;
        }
        if (!vollary_kept_set((prefix_ + name).c_str(), bytes.data(), static_cast<int>(bytes.size()))) {
            error = "the browser's local storage refused " + name;
            return false;
        }
        return true;
    }

    std::optional<std::string> read(const std::string& name) const override {
        if (!validName(name)) return std::nullopt;
        int n = 0;
        char* p = vollary_kept_get((prefix_ + name).c_str(), &n);
        if (!p) return std::nullopt;
        // Built from the count, not up to a terminator, so zero bytes in the file survive.
        std::string out(p, static_cast<size_t>(n));
        std::free(p);
        return out;
    }

    bool remove(const std::string& name) override {
        // removeItem does not tell whether anything was there, so a read finds out first.
        if (!validName(name) || !read(name)) return false;
        vollary_kept_remove((prefix_ + name).c_str());
        return true;
    }

    std::vector<std::string> list(std::string_view prefix) const override {
        char* p = vollary_kept_list(prefix_.c_str());
        std::string all(p);
        std::free(p);
        std::vector<std::string> out;
        size_t at = 0;
        while (at < all.size()) {
            // Each name ends in a newline, so find succeeds on every pass: in "a\nb\n" the ends
            // are 1 and 3, and at stops at 4, the size.
            const size_t end = all.find('\n', at);
            std::string name = all.substr(at, end - at);
            at = end + 1;
            if (name.starts_with(prefix) && validName(name)) out.push_back(std::move(name));
        }
        // The browser chooses the order of storage keys, so the sorted order promised by the
        // interface is made here.
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string prefix_;
};

}  // namespace

std::unique_ptr<KeptFiles> KeptFiles::inFolder(std::string folder) { return std::make_unique<StorageFiles>(std::move(folder)); }

}  // namespace vollary
