#pragma once
// The scene's types by name only, for headers that pass them by pointer or reference.
#include <memory>

#include "platform/scene/ids.h"

namespace engine {

class World;
class GameObject;
class Component;
class Template;
class Scheduler;
class ScenePreparer;
class SettingsStore;
struct ComponentType;
using TemplateRef = std::shared_ptr<const Template>;

}  // namespace engine
