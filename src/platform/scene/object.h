#pragma once
// Scene objects: name, active flag, parent and children in sibling order, a transform and an
// optional UI rect, and the components attached to them. The World owns every object.
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/fwd.h"

namespace engine {

/// UI placement of an object under a canvas: anchors and pivot are normalized in the parent rect.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec3 anchoredPosition{0, 0, 0};  // x, y in canvas units from the anchor reference point; z kept
    Vec2 sizeDelta{100, 100};
};

class GameObject {
public:
    GameObject(World& world, ObjectId id, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& world() const { return *world_; }
    ObjectId id() const { return id_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    /// "Root/Child/Leaf" from the scene root.
    std::string path() const;

    /// Own flag, and the flag combined with every ancestor's (kept up to date by setActive,
    /// setParent and destroy, so reading it walks nothing).
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Show or hide. Components of an object that becomes active for the first time start
    /// before their first per-frame call.
    void setActive(bool active);
    /// True once destroy was requested; such an object is skipped everywhere.
    bool destroyed() const { return destroyed_; }

    // --- transform (local values relative to the parent; world values computed) -----------
    Vec3 localPosition{0, 0, 0};
    Quat localRotation = identityRotation();
    Vec3 localScale{1, 1, 1};
    Vec3 position() const;
    void setPosition(Vec3 world);
    Quat rotation() const;
    void setRotation(Quat world);
    Vec3 forward() const;  // world +z of this object
    Vec3 up() const;
    Vec3 right() const;
    /// World scale (product of local scales up the hierarchy).
    Vec3 lossyScale() const;
    /// World point of a local point.
    Vec3 transformPoint(Vec3 local) const;

    // --- hierarchy --------------------------------------------------------------------------
    GameObject* parent() const { return parent_; }
    /// True when this object is `top` or lies anywhere under it.
    bool isSelfOrBelow(const GameObject& top) const {
        for (const GameObject* p = this; p; p = p->parent_)
            if (p == &top) return true;
        return false;
    }
    const std::vector<GameObject*>& children() const { return children_; }
    /// Re-parents (nullptr: the scene root). keepWorld keeps the world placement.
    void setParent(GameObject* parent, bool keepWorld = true);
    /// Makes room for `count` children in all, so that adding them allocates nothing.
    void reserveChildren(size_t count) { children_.reserve(count); }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(INT32_MAX); }
    /// Direct child by name, or a "/"-path of children; nullptr when absent. Inactive children count.
    GameObject* findChild(std::string_view nameOrPath) const;

    // --- UI rect (present on objects under a canvas) -----------------------------------------
    bool hasRect() const { return rect_ != nullptr; }
    RectTransform& rect();  // creates the rect on first use
    const RectTransform* rectIfAny() const { return rect_.get(); }

    // --- components ---------------------------------------------------------------------------
    template <class T> T* getComponent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T> T& addComponent();
    /// Adds a component made by a registered type's factory; calls its awake unless deferAwake.
    Component& addComponent(const ComponentType& type, bool deferAwake = false);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* getComponent(std::type_index type) const;

private:
    friend class World;
    Component& attach(std::unique_ptr<Component> c, const ComponentType* type, bool deferAwake);
    /// Recomputes activeInHierarchy_ of this object and its subtree from the parent's; objects
    /// that become active hand their components waiting to start back to the world.
    void refreshActiveInHierarchy();

    World* world_;
    ObjectId id_;
    std::string name_;
    bool active_ = true;
    bool activeInHierarchy_ = true;  // active_ and every ancestor's, and not destroyed
    bool destroyed_ = false;
    bool keepOnLoad_ = false;
    const Template* pooledFrom_ = nullptr;  // root of a pooled copy of this template
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::unique_ptr<RectTransform> rect_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
