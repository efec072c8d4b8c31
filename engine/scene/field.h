#pragma once
// One declaration of a class's fields serves the runner's dump (read) and its `set` event (write).
//
//   class Bird : public Component {
//   public:
//       float velocity = 0;
//       bool godMode = false;
//       VOLLARY_COMPONENT(Bird, velocity, godMode)
//   };
//
// A field's type needs a FieldCodec: numbers, bool, text, enums, glm vectors, colours, object and
// component references, templates and lists of those come built in. A game type gets one by
// specialising FieldTraits<T> with static get (and set, to be settable), or by deriving from Reflected.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/foreach_macro.h"

namespace vollary {

using Json = nlohmann::ordered_json;  // keeps fields in declaration order

// Reads a field into JSON; writes it from JSON. `set` is null for fields that cannot be set;
// it returns false with a reason when the value does not fit the field's type.
struct FieldCodec {
    Json (*get)(const void* field);
    bool (*set)(void* field, const Json& value, std::string& error);
};

template <class T, class Enable = void>
struct FieldTraits;  // specialised below; see FieldTraits for numbers as the pattern

namespace detail {
template <class T>
Json getAs(const void* p) {
    return FieldTraits<T>::get(*static_cast<const T*>(p));
}
template <class T>
bool setAs(void* p, const Json& v, std::string& error) {
    return FieldTraits<T>::set(*static_cast<T*>(p), v, error);
}
template <class T>
concept Settable = requires(T& t, const Json& j, std::string& e) {
    { FieldTraits<T>::set(t, j, e) } -> std::same_as<bool>;
};
}  // namespace detail

template <class T>
const FieldCodec& codecFor() {
    if constexpr (detail::Settable<T>) {
        static const FieldCodec c{&detail::getAs<T>, &detail::setAs<T>};
        return c;
    } else {
        static const FieldCodec c{&detail::getAs<T>, nullptr};
        return c;
    }
}

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void visit(const char* name, void* field, const FieldCodec& codec) = 0;
    template <class T>
    void operator()(const char* name, T& field) {
        visit(name, &field, codecFor<std::remove_const_t<T>>());
    }
};

// Anything with fields: components, and data objects held by them.
class Reflected {
public:
    virtual ~Reflected() = default;
    virtual const char* className() const = 0;
    virtual void visitFields(FieldVisitor&) {}

    Json fieldsToJson();
    // Sets one field by name; false with a reason when there is no such field or the value does not fit.
    bool setField(std::string_view name, const Json& value, std::string& error);
    bool hasField(std::string_view name);
};

// ---- Built-in codecs ----------------------------------------------------------------

template <>
struct FieldTraits<bool> {
    static Json get(const bool& v) { return v; }
    static bool set(bool& v, const Json& j, std::string& e) {
        if (j.is_boolean()) {
            v = j.get<bool>();
            return true;
        }
        if (j.is_number_integer()) {
            v = j.get<long long>() != 0;
            return true;
        }
        e = "expects true or false";
        return false;
    }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static Json get(const T& v) { return v; }
    static bool set(T& v, const Json& j, std::string& e) {
        if constexpr (std::is_integral_v<T>) {
            if (j.is_number_integer() ||
                (j.is_number_float() &&
                 j.get<double>() == static_cast<double>(static_cast<long long>(j.get<double>())))) {
                v = static_cast<T>(j.get<long long>());
                return true;
            }
            if (j.is_boolean()) {
                v = j.get<bool>() ? 1 : 0;
                return true;
            }
            e = "expects a whole number";
            return false;
        } else {
            if (j.is_number()) {
                v = static_cast<T>(j.get<double>());
                return true;
            }
            e = "expects a number";
            return false;
        }
    }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static Json get(const T& v) { return static_cast<long long>(v); }
    static bool set(T& v, const Json& j, std::string& e) {
        if (!j.is_number_integer()) {
            e = "expects a whole number";
            return false;
        }
        v = static_cast<T>(j.get<long long>());
        return true;
    }
};

template <>
struct FieldTraits<std::string> {
    static Json get(const std::string& v) { return v; }
    static bool set(std::string& v, const Json& j, std::string& e) {
        if (!j.is_string()) {
            e = "expects a text";
            return false;
        }
        v = j.get<std::string>();
        return true;
    }
};

template <glm::length_t N, class T, glm::qualifier Q>
struct FieldTraits<glm::vec<N, T, Q>> {
    static Json get(const glm::vec<N, T, Q>& v) {
        Json a = Json::array();
        for (glm::length_t i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
    static bool set(glm::vec<N, T, Q>& v, const Json& j, std::string& e) {
        if (!j.is_array() || j.size() != static_cast<size_t>(N)) {
            e = "expects an array of " + std::to_string(N) + " numbers";
            return false;
        }
        for (glm::length_t i = 0; i < N; ++i) {
            if (!j[i].is_number()) {
                e = "expects numbers";
                return false;
            }
            v[i] = j[i].get<T>();
        }
        return true;
    }
};

template <>
struct FieldTraits<glm::quat> {
    static Json get(const glm::quat& q) { return Json::array({q.x, q.y, q.z, q.w}); }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static Json get(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& x : v) a.push_back(FieldTraits<T>::get(x));
        return a;
    }
    static bool set(std::vector<T>& v, const Json& j, std::string& e) requires detail::Settable<T> {
        if (!j.is_array()) {
            e = "expects an array";
            return false;
        }
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            if (!FieldTraits<T>::set(out[i], j[i], e)) {
                e = "item " + std::to_string(i) + " " + e;
                return false;
            }
        v = std::move(out);
        return true;
    }
};

template <class T>
struct FieldTraits<std::list<T>> {
    static Json get(const std::list<T>& v) {
        Json a = Json::array();
        for (const auto& x : v) a.push_back(FieldTraits<T>::get(x));
        return a;
    }
};

// Reflected data objects held by value or by owning pointer dump as their fields.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_base_of_v<Reflected, T> && !std::is_abstract_v<T>>> {
    static Json get(const T& v) { return const_cast<T&>(v).fieldsToJson(); }
};
template <class T>
struct FieldTraits<std::unique_ptr<T>, std::enable_if_t<std::is_base_of_v<Reflected, T>>> {
    static Json get(const std::unique_ptr<T>& v) { return v ? v->fieldsToJson() : Json(); }
};

namespace detail {
template <class T>
struct IsSequence : std::false_type {};
template <class T>
struct IsSequence<std::vector<T>> : std::true_type {};
template <class T>
struct IsSequence<std::list<T>> : std::true_type {};
template <class T>
struct IsSequence<std::unique_ptr<T>> : std::true_type {};
}  // namespace detail

// Game types that nlohmann can serialise.
template <class T>
struct FieldTraits<
    T, std::enable_if_t<!std::is_arithmetic_v<T> && !std::is_enum_v<T> && !std::is_base_of_v<Reflected, T> &&
                        !detail::IsSequence<T>::value && nlohmann::detail::has_to_json<Json, T>::value &&
                        !nlohmann::detail::is_basic_json<T>::value>> {
    static Json get(const T& v) { return Json(v); }
    static bool set(T& v, const Json& j, std::string& e) requires nlohmann::detail::has_from_json<Json, T>::value {
        try {
            v = j.get<T>();
            return true;
        } catch (const std::exception& ex) {
            e = ex.what();
            return false;
        }
    }
};

}  // namespace vollary

#define VOLLARY_FIELD_VISIT_ONE(f) visitor(#f, f);

// The class name, as the class itself gives it: staticClassName() is what lookups by name use, and a
// name that is not the enclosing class fails to compile.
#define VOLLARY_CLASS_NAME(Class)                                                  \
public:                                                                            \
    static constexpr std::string_view staticClassName() { return #Class; }         \
    const char* className() const override {                                       \
        static_assert(std::is_same_v<Class, std::remove_cvref_t<decltype(*this)>>, \
                      "the name given to the field macro is not this class");      \
        return #Class;                                                             \
    }

// Declares the class name and its fields (public and private, in declaration order).
#define VOLLARY_FIELDS(Class, ...)                                \
    VOLLARY_CLASS_NAME(Class)                                     \
    void visitFields(::vollary::FieldVisitor& visitor) override { \
        (void)visitor;                                            \
        VOLLARY_FOR_EACH(VOLLARY_FIELD_VISIT_ONE, __VA_ARGS__)    \
    }

// A subclass adds its fields after its base's.
#define VOLLARY_FIELDS_DERIVED(Class, Base, ...)                  \
    VOLLARY_CLASS_NAME(Class)                                     \
    void visitFields(::vollary::FieldVisitor& visitor) override { \
        Base::visitFields(visitor);                               \
        VOLLARY_FOR_EACH(VOLLARY_FIELD_VISIT_ONE, __VA_ARGS__)    \
    }

#define VOLLARY_COMPONENT(Class, ...) VOLLARY_FIELDS(Class, __VA_ARGS__)
