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
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/component.h"
#include "platform/contract.h"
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
    /// The message as fail() would throw it, naming the file, the object and the current field.
    virtual std::string locate(std::string_view message) const { return std::string(message); }
    /// Where a broken contract rule goes when the world reports every one (the content check):
    /// nullptr while the first one fails the load.
    virtual std::vector<std::string>* contractProblems() { return nullptr; }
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
// A codec may also have `visit(value, rules, visitor)`, which shows the value to a FieldVisitor
// for the data contract; kinds without one (bools, vectors, colours, ...) have no rules.

template <class T, class = void> struct FieldCodec;

/// Shows a designer value to `vis` with its rules (nothing for kinds that have no rules).
template <class V> void visitValue(const V& v, const FieldRules& r, FieldVisitor& vis) {
    if constexpr (requires { FieldCodec<V>::visit(v, r, vis); }) FieldCodec<V>::visit(v, r, vis);
}

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, double>>> {
    static void read(const Json& j, T& out, LoadContext& ctx) {
        if (!j.is_number()) ctx.fail("expected a number");
        if constexpr (std::is_same_v<T, int>) {
            if (!j.is_number_integer()) ctx.fail("expected an integer");
            // Beyond 32 bits the value would wrap into another one (3000000000 into a negative).
            if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t(INT32_MAX)
                                       : (j.get<int64_t>() < INT32_MIN || j.get<int64_t>() > INT32_MAX))
                ctx.fail("is " + j.dump() + ", outside the 32-bit range");
            out = j.get<int>();
        } else {
            const double v = j.get<double>();
            if (std::is_same_v<T, float> && std::abs(v) > double(std::numeric_limits<float>::max()))
                ctx.fail("is " + j.dump() + ", beyond the range of a float");
            out = static_cast<T>(v);
        }
    }
    static Json write(const T& v) { return v; }
    static void visit(const T& v, const FieldRules& r, FieldVisitor& vis) { vis.number(r, static_cast<double>(v)); }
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
        out = j.get_ref<const std::string&>();  // copies into the field's own storage
    }
    static Json write(const std::string& v) { return v; }
    static void visit(const std::string& v, const FieldRules& r, FieldVisitor& vis) { vis.text(r, v); }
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
    static void visit(const Sprite& s, const FieldRules& r, FieldVisitor& vis) { vis.reference(r, !s.name.empty()); }
};

/// Enumerations: the value's name or its integer.
template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(const Json& j, E& out, LoadContext& ctx) {
        if (j.is_number_integer()) {
            // Only the listed values: any other would match no case of the code that reads it.
            if constexpr (EnumNames<E>::defined) {
                if (!j.is_number_integer() || j.get<int64_t>() < 0 || j.get<int64_t>() >= EnumNames<E>::count)
                    ctx.fail("is " + j.dump() + ", not one of the values 0 to " + std::to_string(EnumNames<E>::count - 1));
            } else if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t(INT32_MAX)
                                              : (j.get<int64_t>() < INT32_MIN || j.get<int64_t>() > INT32_MAX)) {
                ctx.fail("is " + j.dump() + ", outside the 32-bit range");
            }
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
    static void visit(const TemplateRef& t, const FieldRules& r, FieldVisitor& vis) { vis.templateRef(r, t); }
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
    static void visit(const Ref<T>& ref, const FieldRules& r, FieldVisitor& vis) { vis.reference(r, static_cast<bool>(ref)); }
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
    /// The list's rules hold for each element too.
    static void visit(const std::vector<T>& v, const FieldRules& r, FieldVisitor& vis) {
        vis.list(r, v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            vis.enter(i);
            visitValue(v[i], r, vis);
            vis.leave();
        }
    }
};

// --- contract declarations ---------------------------------------------------------------------

/// The rule modifiers that may follow a field in a `describe`; each applies to the field just
/// declared (docs/content-format.md, "Data contracts").
template <class Self> class FieldRuleBuilder {
public:
    /// The reference, template, picture, clip or text (each of a list) must be set: a scene or
    /// template without it fails to load.
    Self& required() { return with([](FieldRules& r) { r.required = true; }); }
    /// The list must hold at least one element: a scene or template without one fails to load.
    Self& nonEmpty() { return with([](FieldRules& r) { r.nonEmpty = true; }); }
    /// The value should be set, but the code copes without it (it logs or skips): the content
    /// check reports it, the loader does not refuse it.
    Self& shouldBeSet() { return with([](FieldRules& r) { r.shouldBeSet = true; }); }
    /// The number (each number of a list) must be above 0.
    Self& positive() { return with([](FieldRules& r) { r.hasMin = true, r.minExclusive = true, r.min = 0; }); }
    Self& atLeast(double min) { return with([min](FieldRules& r) { r.hasMin = true, r.minExclusive = false, r.min = min; }); }
    Self& atMost(double max) { return with([max](FieldRules& r) { r.hasMax = true, r.max = max; }); }
    Self& range(double min, double max) { return atLeast(min).atMost(max); }
    /// The text names a scene, an effect, a sound, an item (of type `group`, when given) or a
    /// stage; the content check finds it in the content. "" names nothing (unless required).
    Self& names(NameKind kind, std::string group = {}) {
        return with([kind, &group](FieldRules& r) { r.names = kind, r.nameGroup = std::move(group); });
    }
    /// The text is the name under which this entry registers an effect, a sound or a stage;
    /// with `unique`, no other entry of the content may register the same name.
    Self& declares(NameKind kind, bool unique = false) {
        return with([kind, unique](FieldRules& r) { r.declares = kind, r.unique = unique; });
    }
    /// Texts for which `refused` is true fail the load, with "\"TEXT\" " + `why`.
    Self& refuse(bool (*refused)(std::string_view), const char* why) {
        return with([refused, why](FieldRules& r) { r.refused = refused, r.refusedWhy = why; });
    }

private:
    template <class F> Self& with(F change) {
        Self& self = static_cast<Self&>(*this);
        change(self.lastRules());
        return self;
    }
};

// --- records (plain nested types such as EfxGroup) ------------------------------------------

template <class R> class RecordBuilder : public FieldRuleBuilder<RecordBuilder<R>> {
public:
    struct Field {
        std::string name;
        std::function<void(R&, const Json&, LoadContext&)> read;
        std::function<Json(const R&)> write;
        std::function<void(const R&, const FieldRules&, FieldVisitor&)> visit;
        FieldRules rules;
    };
    template <class V> RecordBuilder& field(std::string name, V R::*member) {
        fields.push_back({std::move(name),
                          [member](R& r, const Json& j, LoadContext& c) { FieldCodec<V>::read(j, r.*member, c); },
                          [member](const R& r) { return FieldCodec<V>::write(r.*member); },
                          [member](const R& r, const FieldRules& rules, FieldVisitor& v) { visitValue(r.*member, rules, v); },
                          {}});
        return *this;
    }
    std::vector<Field> fields;

private:
    friend class FieldRuleBuilder<RecordBuilder<R>>;
    FieldRules& lastRules() {
        if (fields.empty()) throw std::logic_error("a field rule before any field");
        return fields.back().rules;
    }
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
    /// `names(kind, group)` on a list of records narrows the records' names of that kind to the
    /// group (the head's piece list names helmets).
    static void visit(const R& rec, const FieldRules& outer, FieldVisitor& vis) {
        vis.beginRecord();
        for (const auto& f : recordFields<R>().fields) {
            if (!f.visit) continue;  // read by hand, without rules
            vis.enter(f.name.c_str());
            if (outer.names != NameKind::None && f.rules.names == outer.names && !outer.nameGroup.empty()) {
                FieldRules narrowed = f.rules;
                narrowed.nameGroup = outer.nameGroup;
                f.visit(rec, narrowed, vis);
            } else {
                f.visit(rec, f.rules, vis);
            }
            vis.leave();
        }
        vis.endRecord();
    }
};

// --- component types --------------------------------------------------------------------------

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, LoadContext&)> read;
    std::function<Json(const Component&)> write;
    /// Shows the value to a FieldVisitor with `rules`; empty for runtime state.
    std::function<void(const Component&, const FieldRules&, FieldVisitor&)> visit;
    FieldRules rules;
};

struct OperationInfo {
    std::string name;
    OpArg::Kind arg = OpArg::Kind::None;
    std::function<void(Component&, const OpArg&)> call;
    /// What the text argument names (animation events that call it are checked against it).
    NameKind argumentNames = NameKind::None;
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    /// Effects and sounds the type's code asks for by name.
    std::vector<NameRequest> requests;
    /// Copies of templates made only of reusable types may be pooled (World::spawnPooled).
    bool reusable = false;

    const FieldInfo* field(std::string_view n) const;
    /// Shows every designer field of `c` to `vis`, each with its rules.
    void visitFields(const Component& c, FieldVisitor& vis) const;
    /// The operation of that name; with several forms, the one taking `preferred`'s kind of
    /// argument wins, then the form without argument.
    const OperationInfo* operation(std::string_view n, OpArg::Kind preferred = OpArg::Kind::None) const;
    Json writeFields(const Component& c) const;
};

template <class C> class TypeBuilder : public FieldRuleBuilder<TypeBuilder<C>> {
public:
    explicit TypeBuilder(ComponentType& t) : t_(t) {}

    /// The type can be reused in a pooled copy: once its designer fields are read again and
    /// onReuse() ran, awake() and start() leave it as a new one would be.
    TypeBuilder& reusable() {
        t_.reusable = true;
        return *this;
    }

    /// A designer field under its scene name; rule modifiers may follow (`.required()`, ...).
    template <class V> TypeBuilder& field(std::string name, V C::*member) {
        t_.fields.push_back({std::move(name),
                             [member](Component& c, const Json& j, LoadContext& ctx) {
                                 FieldCodec<V>::read(j, static_cast<C&>(c).*member, ctx);
                             },
                             [member](const Component& c) { return FieldCodec<V>::write(static_cast<const C&>(c).*member); },
                             [member](const Component& c, const FieldRules& r, FieldVisitor& v) {
                                 visitValue(static_cast<const C&>(c).*member, r, v);
                             },
                             {}});
        return *this;
    }
    /// The type's code asks for this effect or sound by name, so every scene that uses the type
    /// must register it; with `Carrying`, the registered template's root must have that component.
    TypeBuilder& requests(NameKind kind, std::string name) {
        t_.requests.push_back({kind, std::move(name), typeid(void)});
        return *this;
    }
    template <class Carrying> TypeBuilder& requests(NameKind kind, std::string name) {
        t_.requests.push_back({kind, std::move(name), typeid(Carrying)});
        return *this;
    }
    /// A field read by `print object` / `expect field` but not settable from data (runtime state).
    template <class V> TypeBuilder& state(std::string name, V C::*member) {
        t_.fields.push_back({std::move(name),
                             [](Component&, const Json&, LoadContext& ctx) { ctx.fail("runtime state, not a designer field"); },
                             [member](const Component& c) { return FieldCodec<V>::write(static_cast<const C&>(c).*member); },
                             nullptr,
                             {}});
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
    /// An operation whose text argument names a scene, an effect, a sound or an item.
    template <class R, class A> TypeBuilder& op(std::string name, R (C::*fn)(A), NameKind argumentNames) {
        op(std::move(name), fn);
        t_.operations.back().argumentNames = argumentNames;
        return *this;
    }

private:
    friend class FieldRuleBuilder<TypeBuilder<C>>;
    FieldRules& lastRules() {
        if (t_.fields.empty() || !t_.fields.back().visit) throw std::logic_error("a field rule that follows no designer field");
        return t_.fields.back().rules;
    }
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

/// Fails `ctx` (naming the field) at the first local rule of its type's contract that `c`'s
/// designer values break: the loader's check once a component's references are resolved.
void checkLocalRules(const ComponentType& type, const Component& c, LoadContext& ctx);

}  // namespace engine
