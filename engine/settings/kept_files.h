#pragma once
// Small files the game keeps beside its stored settings (its replays), each written whole: a kill
// or a crash during a write keeps the previous file, never half of the new one. On the desktop
// they are files in a folder of the data dir; in the browser items of the page's local storage.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vollary {

class KeptFiles {
public:
    virtual ~KeptFiles() = default;

    // The folder is made when the first file is written.
    static std::unique_ptr<KeptFiles> inFolder(std::string folder);
    // Nothing leaves memory (tests, and replays being watched).
    static std::unique_ptr<KeptFiles> inMemory();

    // Names are plain: letters, digits, '-', '_' and '.', not starting with '.'.
    static bool validName(std::string_view name);

    // False with a one-line reason; the previous file, if any, is then untouched.
    virtual bool write(const std::string& name, std::string_view bytes, std::string& error) = 0;
    virtual std::optional<std::string> read(const std::string& name) const = 0;
    virtual bool remove(const std::string& name) = 0;
    // The names that start with `prefix`, sorted.
    virtual std::vector<std::string> list(std::string_view prefix) const = 0;
};

}  // namespace vollary
