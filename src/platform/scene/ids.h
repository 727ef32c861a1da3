#pragma once
// Identities of scene objects, for code that keeps or compares them without the objects' header.
#include <cstdint>

namespace engine {

/// An object's identity across frames: the slot and its generation. A destroyed object's id is
/// no longer alive, so a stale id tests invalid instead of dangling.
struct ObjectId {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    bool empty() const { return index == UINT32_MAX; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

}  // namespace engine
