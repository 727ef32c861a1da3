#pragma once
// Internal: reads a scene's assets ahead, a share every frame, while another scene runs, so the
// scene's first frame finds them parsed. A scene file's "prepare" list names the scenes it leads
// to; once it has loaded, the World prepares each: the scene's file, every template and animation
// controller that it (or a template it names) names, and the parked copies that its components'
// preparation hooks ask for (the effect registry's pools). Work is measured in bytes of files
// read, so a frame does a fixed share whatever the machine: the same frames do the same work.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/scene/registry.h"

namespace engine {

class World;

class ScenePreparer {
public:
    /// Bytes of asset files read (or copied, for parked copies) in one frame's share.
    static constexpr uintmax_t kBytesPerFrame = 32 * 1024;

    /// Reads an animation controller into the world's cache. The animation system, a room above
    /// this one, sets it at start-up (so preparing a scene reads controllers ahead too).
    using ControllerLoader = void (*)(World& world, std::string_view name);
    static void setControllerLoader(ControllerLoader load);

    explicit ScenePreparer(World& world) : world_(world) {}
    /// Queues the scene's preparation (once per scene; again after it was loaded).
    void prepare(const std::string& scene);
    /// The scene has loaded: its copies built ahead are in use, and it may be prepared again later.
    void sceneLoaded(const std::string& scene);
    /// One frame's share of the queued work (none in a scene's first frame).
    void step();
    bool busy() const { return !work_.empty(); }

private:
    struct Work {
        enum class Kind { Scene, Template, Controller, Pool } kind;
        std::string name;
        std::string scene;  // the scene being prepared
        int copies = 0;
    };
    class Hooks;
    uintmax_t run(const Work& w);
    void scan(const Json& j, const std::string& scene);
    void queueAsset(Work::Kind kind, std::string_view name, const std::string& scene);
    uintmax_t fileSize(std::string_view folder, std::string_view name) const;
    static std::string workKey(Work::Kind kind, std::string_view name);

    World& world_;
    std::deque<Work> work_;
    int restFrames_ = 0;  // frames to leave alone before the next share
    std::unordered_set<std::string> queued_;  // scenes, pools, and texts looked up as templates or controllers
};

}  // namespace engine
