/*
 * Reads, writes and looks up an object's fields by name by sending small visitors through
 * visitFields. The visitor gets each field's address and codec, so the code here needs no
 * knowledge of field types. Failures come back as false plus a text in the caller's error string.
 */
#include "engine/scene/field.h"

namespace vollary {
namespace {
struct ToJson : FieldVisitor {
    Json out = Json::object();
    void visit(const char* name, void* field, const FieldCodec& codec) override { out[name] = codec.get(field); }
};
struct Setter : FieldVisitor {
    std::string_view name;
    const Json* value;
    std::string* error;
    bool found = false, ok = false;
    void visit(const char* n, void* field, const FieldCodec& codec) override {
        // The first field of that name wins; with VOLLARY_FIELDS_DERIVED that is the base's.
        if (found || name != n) return;
        found = true;
        if (!codec.set) {
            *error = "field '" + std::string(name) + "' cannot be set";
            return;
        }
        ok = codec.set(field, *value, *error);
        // The codec gives only the reason, so the name goes in front: "field 'velocity' expects a
        // number".
        if (!ok) *error = "field '" + std::string(name) + "' " + *error;
    }
};
struct Finder : FieldVisitor {
    std::string_view name;
    bool found = false;
    void visit(const char* n, void*, const FieldCodec&) override { found = found || name == n; }
};
}  // namespace

Json Reflected::fieldsToJson() {
    ToJson v;
    visitFields(v);
    return std::move(v.out);
}

bool Reflected::setField(std::string_view name, const Json& value, std::string& error) {
    Setter s;
    s.name = name;
    s.value = &value;
    s.error = &error;
    visitFields(s);
    if (!s.found) error = "no field '" + std::string(name) + "' in " + className();
    return s.found && s.ok;
}

bool Reflected::hasField(std::string_view name) {
    Finder f;
    f.name = name;
    visitFields(f);
    return f.found;
}

}  // namespace vollary
