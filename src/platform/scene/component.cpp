/*
 * Forwards a component's routine and delayed-call requests to its world, naming the component as
 * owner where one is needed, so its object and world must be set first.
 */
#include "platform/scene/component.h"

#include "platform/scene/scheduler.h"
#include "platform/scene/world.h"

namespace engine {

Component::~Component() = default;

RoutineHandle Component::startRoutine(Routine routine) {
    World& w = world();
    return w.scheduler().start(*this, std::move(routine), w.time().time, w.time().frameCount);
}

void Component::stopRoutine(RoutineHandle handle) { world().scheduler().stop(handle); }

void Component::stopAllRoutines() { world().scheduler().stopAll(*this); }

// Reaches the world through the object rather than the component's own stored pointer; both name
// the same world.
bool Component::routineRunning(RoutineHandle handle) const { return object_->world().scheduler().running(handle); }

void Component::invoke(std::string_view operation, float delaySeconds) { world().invoke(*this, operation, delaySeconds); }


}  // namespace engine
