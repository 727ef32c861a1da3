#pragma once
// Component registry: every component type registers its type name, factory, designer fields
// (under the exact names that scenes and templates use) and the operations that buttons,
// animation events and delayed calls may call by name.
//
//   class Status : public engine::Component {
//   public:
//       int hp = 0;
//       static void describe(engine::TypeBuilder<Status>& t);
//   };
//   void Status::describe(engine::TypeBuilder<Status>& t) { t.field("hp", &Status::hp); }  // in the .cpp
//   SD_REGISTER_COMPONENT(Status);   // in the .cpp, which includes platform/describe.h
//
// This header sees only the JSON library's forward declarations; the codecs and builders that
// read and write JSON are in platform/describe.h, for the .cpp files that describe types.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/contract.h"
#include "platform/base/math.h"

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
    /// The world the objects are built into; nullptr for data read outside any world (pictures).
    virtual World* world() { return nullptr; }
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
template <class C> class TypeBuilder;
/// Reads and writes one kind of designer field (platform/describe.h has the codecs).
template <class T, class = void> struct FieldCodec;

// --- component types --------------------------------------------------------------------------

/// What a component type's preparation hook may ask for while its scene is read ahead
/// (World::prepareScene).
class ScenePreparation {
public:
    virtual ~ScenePreparation() = default;
    /// Parked copies of the template `templateName`, built ahead for the scene.
    virtual void pool(std::string_view templateName, int copies) = 0;
};

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, LoadContext&)> read;
    std::function<Json(const Component&)> write;
    /// Shows the value to a FieldVisitor with `rules`; empty for runtime state.
    std::function<void(const Component&, const FieldRules&, FieldVisitor&)> visit;
    /// Sets the field of `c` to its value in `from`, a component of the same type.
    std::function<void(Component& c, const Component& from)> reset;
    FieldRules rules;
    /// The value is read relative to the tree it loads into (a reference by path): read into one
    /// copy of a template, it does not fit another.
    bool readsInTree = false;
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
    uint16_t index = 0;  // its place in the registry, set when registered
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    /// Effects and sounds the type's code asks for by name.
    std::vector<NameRequest> requests;
    /// Copies of templates made only of reusable types may be pooled (World::spawnPooled).
    bool reusable = false;
    /// Called with the component's JSON when a scene that holds it is read ahead.
    void (*prepare)(const Json& component, ScenePreparation& preparation) = nullptr;

    const FieldInfo* field(std::string_view n) const;
    /// Shows every designer field of `c` to `vis`, each with its rules.
    void visitFields(const Component& c, FieldVisitor& vis) const;
    /// The operation of that name; with several forms, the one taking `preferred`'s kind of
    /// argument wins, then the form without argument.
    const OperationInfo* operation(std::string_view n, OpArg::Kind preferred = OpArg::Kind::None) const;
    Json writeFields(const Component& c) const;
};

class Registry {
public:
    /// The process-wide registry that SD_REGISTER_COMPONENT fills during static initialisation.
    static Registry& global();

    /// Adds type C under `name` (SD_REGISTER_COMPONENT; defined in platform/describe.h).
    template <class C> bool add(std::string name);
    const ComponentType* find(std::string_view name) const;
    const ComponentType* find(std::type_index type) const;
    const std::vector<std::unique_ptr<ComponentType>>& types() const { return types_; }

private:
    bool insert(std::unique_ptr<ComponentType> t);
    std::vector<std::unique_ptr<ComponentType>> types_;
};

/// Calls the operation `op` on every component of `object` that answers it, with `arg` where the
/// operation takes one (a missing argument reads 0 or ""). Returns how many answered.
int sendMessage(GameObject& object, std::string_view op, const OpArg& arg = {});

/// Calls `op` on `c` when its type answers it; false when it does not.
bool callOperation(Component& c, std::string_view op, const OpArg& arg = {});

/// Fails `ctx` (naming the field) at the first local rule of its type's contract that `c`'s
/// designer values break: the loader's check once a component's references are resolved.
void checkLocalRules(const ComponentType& type, const Component& c, LoadContext& ctx);

}  // namespace engine
