#pragma once
// Component registry: every component type registers its type name, factory, designer fields
// (under the exact names that scenes and templates use) and the operations that buttons,
// animation events and delayed calls may call by name.
//
//   class Status : public engine::Component {
//   public:
//       int hp = 0;
//       static void describe(engine::TypeBuilder<Status>& t) { t.field("hp", &Status::hp); }
//   };
//   SD_REGISTER_COMPONENT(Status);   // in the .cpp
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace engine {

using Json = nlohmann::json;
class Template;
using TemplateRef = std::shared_ptr<const Template>;

/// Bad designer data: the message names the file, the object and the field.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// The argument of a call by name: none, a number or a text.
struct OpArg {
    enum class Kind { None, Number, Text };
    Kind kind = Kind::None;
    double number = 0;
    std::string text;
    static OpArg none() { return {}; }
    static OpArg of(double n) { return {Kind::Number, n, {}}; }
    static OpArg of(std::string t) { return {Kind::Text, 0, std::move(t)}; }
};

/// A picture by asset name (assets/ui/); the empty name is no picture.
struct Sprite {
    std::string name;
    friend bool operator==(const Sprite&, const Sprite&) = default;
};

/// The loading context that field codecs see while a scene or template is read.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    /// Throws LoadError naming the file, the object and the current field.
    [[noreturn]] virtual void fail(std::string_view message) = 0;
    /// Runs `fixup` once the whole tree exists (for references), with the current field context.
    virtual void defer(std::function<void(LoadContext&)> fixup) = 0;
    /// Object at a "/"-path from the loading root (the scene, or the template's root object;
    /// "." is the root object of a template). Inactive objects count. nullptr when absent.
    virtual GameObject* resolvePath(std::string_view path) = 0;
    /// A template asset by name; fails when it cannot be loaded.
    virtual TemplateRef loadTemplate(std::string_view name) = 0;
    /// True when assets/<folder>/<name>.* exists.
    virtual bool assetExists(std::string_view folder, std::string_view name) = 0;
    /// Scene name references are collected for the content check.
    virtual void noteSceneName(std::string_view) {}

    void pushField(std::string name) { fieldPath_.push_back(std::move(name)); }
    void popField() { fieldPath_.pop_back(); }
    std::string fieldPath() const;

protected:
    std::vector<std::string> fieldPath_;
};

/// Names of an enumeration's values, by value from 0; specialise with SD_ENUM_NAMES.
template <class E> struct EnumNames {
    static constexpr bool defined = false;
};
#define SD_ENUM_NAMES(E, ...)                                       \
    template <> struct engine::EnumNames<E> {                       \
        static constexpr bool defined = true;                       \
        static constexpr const char* names[] = {__VA_ARGS__};       \
        static constexpr int count = sizeof(names) / sizeof(*names); \
    }

/// Text of an enumeration value ("" outside the table).
template <class E> const char* enumName(E v) {
    int i = static_cast<int>(v);
    return (i >= 0 && i < EnumNames<E>::count) ? EnumNames<E>::names[i] : "";
}

template <class R> class RecordBuilder;

template <class T> concept Record = requires(RecordBuilder<T>& b) { T::describe(b); };

// --- field codecs: read from JSON, write to JSON ------------------------------------------

template <class T, class = void> struct FieldCodec;

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, double>>> {
    static void read(const Json& j, T& out, LoadContext& ctx) {
        if (!j.is_number()) ctx.fail("expected a number");
        if constexpr (std::is_same_v<T, int>) {
            if (!j.is_number_integer()) ctx.fail("expected an integer");
            out = j.get<int>();
        } else {
            out = j.get<T>();
        }
    }
    static Json write(const T& v) { return v; }
};

template <> struct FieldCodec<bool> {
    static void read(const Json& j, bool& out, LoadContext& ctx) {
        if (!j.is_boolean()) ctx.fail("expected true or false");
        out = j.get<bool>();
    }
    static Json write(bool v) { return v; }
};

template <> struct FieldCodec<std::string> {
    static void read(const Json& j, std::string& out, LoadContext& ctx) {
        if (!j.is_string()) ctx.fail("expected a text");
        out = j.get<std::string>();
    }
    static Json write(const std::string& v) { return v; }
};

template <> struct FieldCodec<Vec2> {
    static void read(const Json& j, Vec2& out, LoadContext& ctx);
    static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <> struct FieldCodec<Vec3> {
    static void read(const Json& j, Vec3& out, LoadContext& ctx);
    static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
/// Rotations are written as Euler angles in degrees [x, y, z].
template <> struct FieldCodec<Quat> {
    static void read(const Json& j, Quat& out, LoadContext& ctx);
    static Json write(const Quat& q);
};
/// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <> struct FieldCodec<Color> {
    static void read(const Json& j, Color& out, LoadContext& ctx);
    static Json write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
};
/// Pictures: an asset name under assets/ui/, or null / "" for none.
template <> struct FieldCodec<Sprite> {
    static void read(const Json& j, Sprite& out, LoadContext& ctx);
    static Json write(const Sprite& s) { return s.name; }
};

/// Enumerations: the value's name or its integer.
template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(const Json& j, E& out, LoadContext& ctx) {
        if (j.is_number_integer()) {
            out = static_cast<E>(j.get<int>());
            return;
        }
        if constexpr (EnumNames<E>::defined) {
            if (j.is_string()) {
                auto s = j.get<std::string>();
                for (int i = 0; i < EnumNames<E>::count; ++i)
                    if (s == EnumNames<E>::names[i]) {
                        out = static_cast<E>(i);
                        return;
                    }
                ctx.fail("unknown value \"" + s + "\"");
            }
        }
        ctx.fail("expected an enumeration value");
    }
    static Json write(const E& v) {
        if constexpr (EnumNames<E>::defined) return std::string(enumName(v));
        else return static_cast<int>(v);
    }
};

/// Object templates by name (assets/templates/NAME.json), or null.
template <> struct FieldCodec<TemplateRef> {
    static void read(const Json& j, TemplateRef& out, LoadContext& ctx);
    static Json write(const TemplateRef& t);
};

/// References to objects or components: a "/"-path from the loading root, or null.
/// For a component reference the object must carry a component of that kind.
template <class T> struct FieldCodec<Ref<T>> {
    static void read(const Json& j, Ref<T>& out, LoadContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return;
        }
        if (!j.is_string()) ctx.fail("expected an object path or null");
        std::string path = j.get<std::string>();
        ctx.defer([&out, path](LoadContext& c) {
            GameObject* o = c.resolvePath(path);
            if (!o) c.fail("no object at path \"" + path + "\"");
            if constexpr (std::is_same_v<T, GameObject>) {
                out = o;
            } else {
                T* comp = o->getComponent<T>();
                if (!comp) c.fail("the object at \"" + path + "\" has no component of the expected kind");
                out = comp;
            }
        });
    }
    static Json write(const Ref<T>& r) {
        if (!r) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) return r->path();
        else return r->gameObject().path();
    }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static void read(const Json& j, std::vector<T>& out, LoadContext& ctx) {
        if (!j.is_array()) ctx.fail("expected a list");
        out.clear();
        out.resize(j.size());  // elements are read in place: deferred references point into them
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.pushField("[" + std::to_string(i) + "]");
            FieldCodec<T>::read(j[i], out[i], ctx);
            ctx.popField();
        }
    }
    static Json write(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(FieldCodec<T>::write(e));
        return a;
    }
};

// --- records (plain nested types such as EfxGroup) ------------------------------------------

template <class R> class RecordBuilder {
public:
    struct Field {
        std::string name;
        std::function<void(R&, const Json&, LoadContext&)> read;
        std::function<Json(const R&)> write;
    };
    template <class V> RecordBuilder& field(std::string name, V R::*member) {
        fields.push_back({std::move(name),
                          [member](R& r, const Json& j, LoadContext& c) { FieldCodec<V>::read(j, r.*member, c); },
                          [member](const R& r) { return FieldCodec<V>::write(r.*member); }});
        return *this;
    }
    std::vector<Field> fields;
};

template <Record R> const RecordBuilder<R>& recordFields() {
    static const RecordBuilder<R> b = [] {
        RecordBuilder<R> rb;
        R::describe(rb);
        return rb;
    }();
    return b;
}

template <Record R> struct FieldCodec<R> {
    static void read(const Json& j, R& out, LoadContext& ctx) {
        if (!j.is_object()) ctx.fail("expected an object");
        const auto& b = recordFields<R>();
        for (auto it = j.begin(); it != j.end(); ++it) {
            const typename RecordBuilder<R>::Field* f = nullptr;
            for (const auto& x : b.fields)
                if (x.name == it.key()) f = &x;
            ctx.pushField(it.key());
            if (!f) ctx.fail("unknown field");
            f->read(out, it.value(), ctx);
            ctx.popField();
        }
    }
    static Json write(const R& r) {
        Json o = Json::object();
        for (const auto& f : recordFields<R>().fields) o[f.name] = f.write(r);
        return o;
    }
};

// --- component types --------------------------------------------------------------------------

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, LoadContext&)> read;
    std::function<Json(const Component&)> write;
};

struct OperationInfo {
    std::string name;
    OpArg::Kind arg = OpArg::Kind::None;
    std::function<void(Component&, const OpArg&)> call;
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    const FieldInfo* field(std::string_view n) const;
    /// The operation of that name; with several forms, the one taking `preferred`'s kind of
    /// argument wins, then the form without argument.
    const OperationInfo* operation(std::string_view n, OpArg::Kind preferred = OpArg::Kind::None) const;
    Json writeFields(const Component& c) const;
};

template <class C> class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& t) : t_(t) {}

    /// A designer field under its scene name.
    template <class V> TypeBuilder& field(std::string name, V C::*member) {
        t_.fields.push_back({std::move(name),
                             [member](Component& c, const Json& j, LoadContext& ctx) {
                                 FieldCodec<V>::read(j, static_cast<C&>(c).*member, ctx);
                             },
                             [member](const Component& c) { return FieldCodec<V>::write(static_cast<const C&>(c).*member); }});
        return *this;
    }
    /// A field read by `print object` / `expect field` but not settable from data (runtime state).
    template <class V> TypeBuilder& state(std::string name, V C::*member) {
        t_.fields.push_back({std::move(name),
                             [](Component&, const Json&, LoadContext& ctx) { ctx.fail("runtime state, not a designer field"); },
                             [member](const Component& c) { return FieldCodec<V>::write(static_cast<const C&>(c).*member); }});
        return *this;
    }
    /// An operation callable by name. Forms: void(), void(float|int|double), void(std::string),
    /// and the same returning Routine (the call then starts the routine on the component).
    template <class R> TypeBuilder& op(std::string name, R (C::*fn)()) {
        OperationInfo info;
        info.name = std::move(name);
        info.call = [fn](Component& comp, const OpArg&) {
            C& c = static_cast<C&>(comp);
            if constexpr (std::is_same_v<R, Routine>) c.startRoutine((c.*fn)());
            else (c.*fn)();
        };
        t_.operations.push_back(std::move(info));
        return *this;
    }
    template <class R, class A> TypeBuilder& op(std::string name, R (C::*fn)(A)) {
        using Arg = std::decay_t<A>;
        OperationInfo info;
        info.name = std::move(name);
        info.arg = std::is_same_v<Arg, std::string> ? OpArg::Kind::Text : OpArg::Kind::Number;
        info.call = [fn](Component& comp, const OpArg& arg) {
            C& c = static_cast<C&>(comp);
            auto call = [&]() -> R {
                if constexpr (std::is_same_v<Arg, std::string>) return (c.*fn)(arg.text);
                else return (c.*fn)(static_cast<Arg>(arg.number));
            };
            if constexpr (std::is_same_v<R, Routine>) c.startRoutine(call());
            else call();
        };
        t_.operations.push_back(std::move(info));
        return *this;
    }

private:
    ComponentType& t_;
};

class Registry {
public:
    /// The process-wide registry that SD_REGISTER_COMPONENT fills during static initialisation.
    static Registry& global();

    template <class C> bool add(std::string name) {
        auto t = std::make_unique<ComponentType>();
        t->name = std::move(name);
        t->type = typeid(C);
        t->create = [] { return std::make_unique<C>(); };
        TypeBuilder<C> b(*t);
        C::describe(b);
        return insert(std::move(t));
    }
    const ComponentType* find(std::string_view name) const;
    const ComponentType* find(std::type_index type) const;
    const std::vector<std::unique_ptr<ComponentType>>& types() const { return types_; }

private:
    bool insert(std::unique_ptr<ComponentType> t);
    std::vector<std::unique_ptr<ComponentType>> types_;
};

#define SD_REGISTER_COMPONENT(Type) \
    [[maybe_unused]] static const bool sd_registered_##Type = ::engine::Registry::global().add<Type>(#Type)

/// Calls the operation `op` on every component of `object` that answers it, with `arg` where the
/// operation takes one (a missing argument reads 0 or ""). Returns how many answered.
int sendMessage(GameObject& object, std::string_view op, const OpArg& arg = {});

/// Calls `op` on `c` when its type answers it; false when it does not.
bool callOperation(Component& c, std::string_view op, const OpArg& arg = {});

}  // namespace engine
