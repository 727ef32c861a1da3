/*
 * Converts JSON values to typed component fields, checks them against their rules, and finds
 * component types and operations by name. The field codecs report bad input through the load
 * context, which knows the path of the field being read. Component types sit in one process-wide
 * registry that gives each an index on insertion. Messages to an object go through its components'
 * types to the matching operation, and components without one are passed over.
 */
#include "platform/scene/registry.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/scene/describe.h"
#include "platform/scene/template.h"
#include "platform/scene/world.h"

namespace engine {

std::string LoadContext::fieldPath() const {
    std::string s;
    for (const auto& f : fieldPath_) {
        // An index part attaches without a dot: "items", "[2]", "name" gives "items[2].name".
        if (!s.empty() && f[0] != '[') s += '.';
        s += f;
    }
    return s;
}

namespace {
float number(const Json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.fail("expected a number");
    // 1e39 would become an infinity, which no position, angle or size survives.
    if (std::abs(j.get<double>()) > double(std::numeric_limits<float>::max())) ctx.fail("is " + j.dump() + ", beyond the range of a float");
    return j.get<float>();
}

void readFloats(const Json& j, float* out, size_t minCount, size_t maxCount, LoadContext& ctx, const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) ctx.fail(std::string("expected ") + what);
    // Slots past the end of a short array keep what the caller put there, which is how optional
    // trailing values get their defaults. The buffer must hold at least maxCount floats.
    for (size_t i = 0; i < j.size(); ++i) out[i] = number(j[i], ctx);
}
}  // namespace

void FieldCodec<Vec2>::read(const Json& j, Vec2& out, LoadContext& ctx) {
    float v[2] = {0, 0};
    readFloats(j, v, 2, 2, ctx, "[x, y]");
    out = Vec2(v[0], v[1]);
}

void FieldCodec<Vec3>::read(const Json& j, Vec3& out, LoadContext& ctx) {
    float v[3] = {0, 0, 0};
    // Two numbers are enough: [3, 4] reads as (3, 4, 0).
    readFloats(j, v, 2, 3, ctx, "[x, y, z]");
    out = Vec3(v[0], v[1], v[2]);
}

void FieldCodec<Quat>::read(const Json& j, Quat& out, LoadContext& ctx) {
    float v[3] = {0, 0, 0};
    readFloats(j, v, 3, 3, ctx, "Euler degrees [x, y, z]");
    out = eulerDegrees(Vec3(v[0], v[1], v[2]));
}

Json FieldCodec<Quat>::write(const Quat& q) {
    Vec3 e = toEulerDegrees(q);
    return Json::array({e.x, e.y, e.z});
}

void FieldCodec<Color>::read(const Json& j, Color& out, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        // The length check goes with the pattern, so trailing characters are refused. "#FF8000"
        // gives red 1, green 128/255 (about 0.5), blue 0, and alpha keeps its preset 255, fully
        // opaque.
        bool ok = (s.size() == 7 && std::sscanf(s.c_str(), "#%2x%2x%2x", &r, &g, &b) == 3) ||
                  (s.size() == 9 && std::sscanf(s.c_str(), "#%2x%2x%2x%2x", &r, &g, &b, &a) == 4);
        if (!ok) ctx.fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        out = Color{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return;
    }
    // The array form is taken as floats without dividing by 255; three numbers leave alpha at 1.
    float v[4] = {1, 1, 1, 1};
    readFloats(j, v, 3, 4, ctx, "a colour [r, g, b, a]");
    out = Color{v[0], v[1], v[2], v[3]};
}

void FieldCodec<Sprite>::read(const Json& j, Sprite& out, LoadContext& ctx) {
    if (j.is_null()) {
        out = {};
        return;
    }
    if (!j.is_string()) ctx.fail("expected a picture name");
    out.name = j.get<std::string>();
    // An empty name is accepted and skips the asset check, so only a named picture has to exist.
    if (!out.name.empty() && !ctx.assetExists("ui", out.name)) ctx.fail("no picture \"" + out.name + "\" in ui/");
}

void FieldCodec<TemplateRef>::read(const Json& j, TemplateRef& out, LoadContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail("expected a template name");
    out = ctx.loadTemplate(j.get<std::string>());
}

Json FieldCodec<TemplateRef>::write(const TemplateRef& t) {
    // An unset reference is written as JSON null, which read turns back into an unset one.
    if (!t) return nullptr;
    return t->name();
}

const FieldInfo* ComponentType::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

// Overloads share a name and differ in argument kind. An exact kind wins at once, then the
// overload without an argument, then the first of that name. With overloads taking nothing and
// text, a call with a number gets the one taking nothing. The chosen operation may therefore not
// match the argument's kind.
const OperationInfo* ComponentType::operation(std::string_view n, OpArg::Kind preferred) const {
    const OperationInfo* any = nullptr;
    const OperationInfo* none = nullptr;
    for (const auto& o : operations) {
        if (o.name != n) continue;
        if (o.arg == preferred) return &o;
        if (o.arg == OpArg::Kind::None) none = &o;
        if (!any) any = &o;
    }
    return none ? none : any;
}

Json ComponentType::writeFields(const Component& c) const {
    Json o = Json::object();
    for (const auto& f : fields) o[f.name] = f.write(c);
    return o;
}

void ComponentType::visitFields(const Component& c, FieldVisitor& vis) const {
    for (const auto& f : fields) {
        if (!f.visit) continue;  // runtime state
        // The name is entered before the visit and left after it, so a visitor that reports a
        // problem can tell which field it is in.
        vis.enter(f.name.c_str());
        f.visit(c, f.rules, vis);
        vis.leave();
    }
}

namespace {
// The loader's side of the contract: the first broken local rule fails the load, naming the field.
// Nothing is allocated while every rule holds.
class LocalRules final : public FieldVisitor {
public:
    explicit LocalRules(LoadContext& ctx) : ctx_(ctx) {}
    void number(const FieldRules& r, double v) override {
        if (!numberKeepsRules(r, v)) failHere(numberProblem(r, v));
    }
    void text(const FieldRules& r, const std::string& v) override {
        // The problem text is built only for a required empty value or a field with a refusal
        // rule; for the latter it may come back empty, meaning the value is fine.
        if ((r.required && v.empty()) || r.refused) check(textProblem(r, v));
    }
    void reference(const FieldRules& r, bool set) override {
        if (r.required && !set) failHere(referenceProblem(r, set));
    }
    void templateRef(const FieldRules& r, const TemplateRef& t) override {
        if (r.required && !t) failHere(templateProblem(r, false));
    }
    void list(const FieldRules& r, size_t size) override {
        if (r.nonEmpty && size == 0) failHere(listProblem(r, size));
    }

private:
    void check(const std::string& problem) {
        if (!problem.empty()) failHere(problem);
    }
    // Has two modes. When the context collects contract problems, the located message is added and
    // checking goes on with the next rule; otherwise the first problem throws. The field is pushed
    // first in both, so the message carries its full path, and collecting must pop it again to
    // keep later paths right.
    void failHere(const std::string& problem) {
        ctx_.pushField(where());
        if (std::vector<std::string>* all = ctx_.contractProblems()) {
            all->push_back(ctx_.locate(problem));
            ctx_.popField();
            return;
        }
        ctx_.fail(problem);  // throws
    }
    LoadContext& ctx_;
};
}  // namespace

void checkLocalRules(const ComponentType& type, const Component& c, LoadContext& ctx) {
    LocalRules rules(ctx);
    type.visitFields(c, rules);
}

Registry& Registry::global() {
    // Built on the first call, so types can be registered during static initialization whatever
    // the order of the source files.
    static Registry r;
    return r;
}

bool Registry::insert(std::unique_ptr<ComponentType> t) {
    for (const auto& existing : types_)
        if (existing->name == t->name) throw std::logic_error("component type registered twice: " + t->name);
    // kUnregisteredType marks components without a type, so no registered type may receive it as
    // its index.
    if (types_.size() >= kUnregisteredType) throw std::logic_error("too many component types");
    // The index is the type's position in types_, taken before the push: the first type gets 0.
    t->index = static_cast<uint16_t>(types_.size());
    types_.push_back(std::move(t));
    return true;
}

const ComponentType* Registry::find(std::string_view name) const {
    for (const auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

const ComponentType* Registry::find(std::type_index type) const {
    for (const auto& t : types_)
        if (t->type == type) return t.get();
    return nullptr;
}

bool callOperation(Component& c, std::string_view op, const OpArg& arg) {
    const ComponentType* t = c.type();
    if (!t) return false;
    const OperationInfo* info = t->operation(op, arg.kind);
    if (!info) return false;
    info->call(c, arg);
    return true;
}

int sendMessage(GameObject& object, std::string_view op, const OpArg& arg) {
    // Snapshot the components by id: a handler may add components or destroy the object.
    ObjectId id = object.id();
    // Taken before any handler runs, because the object may be gone afterwards and only the world
    // can then tell.
    World& w = object.world();
    // Fixed up front, so components added by a handler do not get this message.
    size_t count = object.components().size();
    int answered = 0;
    for (size_t i = 0; i < count; ++i) {
        // The alive test must come first: it uses only the id, while the size test reads the
        // object itself.
        if (!w.alive(id) || i >= object.components().size()) break;
        if (callOperation(*object.components()[i], op, arg)) ++answered;
    }
    return answered;
}

}  // namespace engine
