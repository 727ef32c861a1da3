#pragma once
// Describing component types and records: the field codecs that read designer data from JSON and
// write it back, the rule modifiers of the data contract, the builders that `describe` functions
// fill, and SD_REGISTER_COMPONENT. For .cpp files only (headers see platform/scene/registry.h, which has
// only the JSON forward declarations).
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/scene/registry.h"

namespace engine {

template <class T> concept Record = requires(RecordBuilder<T>& b) { T::describe(b); };

// --- field codecs: read from JSON, write to JSON ------------------------------------------
// A codec may also have `visit(value, rules, visitor)`, which shows the value to a FieldVisitor
// for the data contract; kinds without one (bools, vectors, colours, ...) have no rules.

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
                const std::string& s = j.get_ref<const std::string&>();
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

/// Whether a designer value is read relative to the tree it loads into: references resolve by
/// path (records are counted in, as they may hold references).
template <class V> struct ReadsInTree : std::false_type {};
template <class T> struct ReadsInTree<Ref<T>> : std::true_type {};
template <class T> struct ReadsInTree<std::vector<T>> : ReadsInTree<T> {};
template <Record R> struct ReadsInTree<R> : std::true_type {};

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

template <class C> class TypeBuilder : public FieldRuleBuilder<TypeBuilder<C>> {
public:
    explicit TypeBuilder(ComponentType& t) : t_(t) {}

    /// The type can be reused in a pooled copy: once its declared fields hold the values of a new
    /// component that read the template, and onReuse() ran (for state it keeps privately),
    /// awake() and start() leave it as a new one would be.
    TypeBuilder& reusable() {
        t_.reusable = true;
        return *this;
    }

    /// What to build ahead when a scene holding this type is prepared: `fn` reads the
    /// component's JSON (fields not checked yet: skip what is not as expected).
    TypeBuilder& prepares(void (*fn)(const Json& component, ScenePreparation& preparation)) {
        t_.prepare = fn;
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
                             resetter(member),
                             {},
                             ReadsInTree<V>::value});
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
                             resetter(member),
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
    // Assignment into the field's own storage: a text or list that fits allocates nothing.
    template <class V> static std::function<void(Component&, const Component&)> resetter(V C::*member) {
        return [member](Component& c, const Component& from) {
            static_cast<C&>(c).*member = static_cast<const C&>(from).*member;
        };
    }
    FieldRules& lastRules() {
        if (t_.fields.empty() || !t_.fields.back().visit) throw std::logic_error("a field rule that follows no designer field");
        return t_.fields.back().rules;
    }
    ComponentType& t_;
};

template <class C> bool Registry::add(std::string name) {
    auto t = std::make_unique<ComponentType>();
    t->name = std::move(name);
    t->type = typeid(C);
    t->create = [] { return std::make_unique<C>(); };
    TypeBuilder<C> b(*t);
    C::describe(b);
    return insert(std::move(t));
}

}  // namespace engine

#define SD_REGISTER_COMPONENT(Type) \
    [[maybe_unused]] static const bool sd_registered_##Type = ::engine::Registry::global().add<Type>(#Type)
