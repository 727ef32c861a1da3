#pragma once
// Data contracts: what the designer data of a component must satisfy, declared with its fields in
// the type's registration (docs/content-format.md, "Data contracts"):
//
//   t.field("text_Money", &ShopManager::text_Money).required()
//    .field("speedFade", &ShopManager::speedFade).positive()
//    .field("sceneNameBack", &ShopManager::sceneNameBack).names(engine::NameKind::Scene);
//
// The loader refuses a scene or template that breaks a local rule (required, ranges, refused
// texts), naming the file, the object and the field; the content check also holds every name
// against the content (scenes that exist, registered effects and sounds, catalogue items).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class Template;
using TemplateRef = std::shared_ptr<const Template>;

/// What a designer text names (or registers under its name).
enum class NameKind { None, Scene, Effect, Sound, Item, Stage };
/// "scene", "effect", "sound", "item", "stage" ("" for None).
const char* nameKindWord(NameKind kind);

/// The contract of one designer field. For a list, the rules hold for every element.
struct FieldRules {
    bool required = false;     // a reference, template, picture or clip set, a text not empty
    bool nonEmpty = false;     // a list holds at least one element
    bool shouldBeSet = false;  // like `required`, but the code copes without it: only the content check reports it
    bool hasMin = false;
    bool minExclusive = false;
    bool hasMax = false;
    double min = 0;
    double max = 0;
    NameKind names = NameKind::None;     // the text names one of these ("" names none)
    std::string nameGroup;               // items: the type name the named item must have
    NameKind declares = NameKind::None;  // the text is the name this entry registers
    bool unique = false;                 // declared names differ across all content
    bool (*refused)(std::string_view) = nullptr;  // texts that may not be used, and why
    const char* refusedWhy = nullptr;
};

/// A name the code of a component type asks for at run time (an effect, a sound), which every
/// scene that uses the type must register; `carrying` is a component type the registered
/// template's root must have (the code sets it right after the spawn).
struct NameRequest {
    NameKind kind = NameKind::None;
    std::string name;
    std::type_index carrying = typeid(void);
};

/// Walks the designer values of a component, field by field, with each field's rules.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void number(const FieldRules&, double) {}
    virtual void text(const FieldRules&, const std::string&) {}
    virtual void reference(const FieldRules&, bool /*set*/) {}
    virtual void templateRef(const FieldRules&, const TemplateRef&) {}
    virtual void list(const FieldRules&, size_t /*size*/) {}
    virtual void beginRecord() {}
    virtual void endRecord() {}

    void enter(const char* field) { push({field, 0}); }
    void enter(size_t index) { push({nullptr, index}); }
    void leave() { --depth_; }
    /// Where the walk is, as the loader names fields: "stage[2].lockObject".
    std::string where() const;

private:
    struct Step {
        const char* field;  // nullptr: a list index
        size_t index;
    };
    void push(Step s) {
        if (depth_ < kMaxSteps) steps_[depth_] = s;
        ++depth_;
    }
    static constexpr size_t kMaxSteps = 8;  // deeper steps still count, unnamed
    Step steps_[kMaxSteps] = {};
    size_t depth_ = 0;
};

/// The local rules (required, ranges, refused texts) a value breaks, as the end of a message
/// ("is 0; it must be positive"), or "" when it keeps them. Names are not local.
std::string numberProblem(const FieldRules& r, double v);
std::string textProblem(const FieldRules& r, const std::string& v);
std::string referenceProblem(const FieldRules& r, bool set);
std::string templateProblem(const FieldRules& r, bool set);
std::string listProblem(const FieldRules& r, size_t size);

/// Whether a number keeps the range rules (no allocation).
bool numberKeepsRules(const FieldRules& r, double v);

}  // namespace engine
