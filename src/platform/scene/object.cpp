/*
 * Places objects in a scene tree and keeps their derived state in step with it. World position,
 * rotation and scale are not stored: they are computed on request by walking the parent links, and
 * the world setters convert back to local values. The active state is instead cached on objects
 * and their components, and pushed down the subtree when it changes. Tree edits work on the
 * parent's child list, or on the world's root list for an object without a parent, and are then
 * reported to the world.
 */
#include "platform/scene/object.h"

#include <algorithm>

#include "platform/scene/component.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace engine {

GameObject::GameObject(World& world, ObjectId id, std::string name) : world_(&world), id_(id), name_(std::move(name)) {}

// Defined here, where component.h is included, because destroying the owned components needs their
// complete type. Children are plain pointers and are not deleted with their parent.
GameObject::~GameObject() = default;

std::string GameObject::path() const {
    if (!parent_) return name_;
    return parent_->path() + "/" + name_;
}

void GameObject::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    refreshActiveInHierarchy();
}

void GameObject::refreshActiveInHierarchy() {
    // Reads the parent's cached flag, so the parent must be refreshed before its children. Setting
    // the own flag under a hidden parent leaves this false.
    const bool now = active_ && !destroyed_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // the subtree below already agrees with this object
    activeInHierarchy_ = now;
    for (auto& c : components_) c->objectActive_ = now;
    if (now) world_->objectShown(*this);
    for (GameObject* child : children_) child->refreshActiveInHierarchy();
}

Vec3 GameObject::position() const {
    if (!parent_) return localPosition;
    return parent_->transformPoint(localPosition);
}

Vec3 GameObject::transformPoint(Vec3 local) const {
    // Scale first, then rotate, then move: with position (1, 0, 0), scale 2 and no rotation, local
    // (3, 0, 0) becomes (7, 0, 0) in the parent's space.
    Vec3 p = localPosition + localRotation * (localScale * local);
    return parent_ ? parent_->transformPoint(p) : p;
}

void GameObject::setPosition(Vec3 world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    // Undoes the parent's move, rotation and scale in that order. Under an unrotated parent at x
    // 10 with scale 2, world x 16 is stored as local 3. An axis with zero scale stores 0 instead
    // of dividing by it.
    Vec3 rel = glm::inverse(parent_->rotation()) * (world - parent_->position());
    Vec3 s = parent_->lossyScale();
    localPosition = Vec3(s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0, s.z != 0 ? rel.z / s.z : 0);
}

Vec3 GameObject::lossyScale() const {
    Vec3 s = localScale;
    for (const GameObject* o = parent_; o; o = o->parent_) s *= o->localScale;
    return s;
}

Quat GameObject::rotation() const {
    Quat q = localRotation;
    // Ancestors multiply on the left, so the object's own rotation applies first and the root's
    // last.
    for (const GameObject* o = parent_; o; o = o->parent_) q = o->localRotation * q;
    return q;
}

void GameObject::setRotation(Quat world) {
    localRotation = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world;
}

Vec3 GameObject::forward() const { return rotation() * Vec3(0, 0, 1); }
Vec3 GameObject::up() const { return rotation() * Vec3(0, 1, 0); }
Vec3 GameObject::right() const { return rotation() * Vec3(1, 0, 0); }

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    if (parent && parent->isSelfOrBelow(*this)) return;  // refusing a cycle
    // Must be read before the links change, because these calls walk the current parents.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    auto& oldList = parent_ ? parent_->children_ : world_->rootList();
    oldList.erase(std::remove(oldList.begin(), oldList.end(), this), oldList.end());
    parent_ = parent;
    auto& newList = parent_ ? parent_->children_ : world_->rootList();
    newList.push_back(this);
    world_->hierarchyChanged();
    refreshActiveInHierarchy();
    if (keepWorld) {
        setPosition(worldPos);
        setRotation(worldRot);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        localScale = Vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                          ps.z != 0 ? worldScale.z / ps.z : 0);
    }
}

int GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : world_->roots();
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
}

void GameObject::setSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : world_->rootList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The object is already out of the list, so the size is the last valid slot: of three siblings
    // two remain, and any index above 2 appends.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
    world_->hierarchyChanged();
}

GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        // Follows the first live match in sibling order and never backtracks to a later sibling of
        // the same name. Empty parts and "." stay on the current object, so an empty path returns
        // this object.
        const GameObject* next = nullptr;
        for (auto* c : cur->children_)
            if (!c->destroyed_ && c->name_ == part) {
                next = c;
                break;
            }
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

RectTransform& GameObject::rect() {
    if (!rect_) rect_ = std::make_unique<RectTransform>();
    return *rect_;
}

// Matches the exact runtime type, so asking for a base class does not find a derived component.
// The earliest attached match wins.
Component* GameObject::getComponent(std::type_index type) const {
    for (auto& c : components_) {
        const Component& component = *c;  // typeid of a plain reference: no call inside typeid
        if (std::type_index(typeid(component)) == type) return c.get();
    }
    return nullptr;
}

Component& GameObject::addComponent(const ComponentType& type, bool deferAwake) {
    return attach(type.create(), &type, deferAwake);
}

Component& GameObject::attach(std::unique_ptr<Component> c, const ComponentType* type, bool deferAwake) {
    Component& ref = *c;
    ref.object_ = this;
    ref.world_ = world_;
    ref.objectActive_ = activeInHierarchy_;
    // Without a given type the registry is searched by runtime type; a miss leaves a null type and
    // the kUnregisteredType index.
    ref.type_ = type ? type : Registry::global().find(std::type_index(typeid(ref)));
    ref.typeIndex_ = ref.type_ ? ref.type_->index : kUnregisteredType;
    components_.push_back(std::move(c));
    // The owner, world, type and active flag are set by now, so both the world and awake see a
    // fully linked component.
    world_->componentAttached(ref);
    if (!deferAwake) {
        ref.awoken_ = true;
        ref.awake();
    }
    return ref;
}

}  // namespace engine
