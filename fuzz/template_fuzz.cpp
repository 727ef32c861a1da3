// Template loading and spawning on arbitrary file bytes: never a crash or an escaping exception; a
// template that cannot be spawned gives no object and exactly one error line.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string assets = fuzzing::assetsFolder({"templates"});
    fuzzing::writeFile(fuzzing::fs::path(assets) / "templates" / "Fuzz.json", data, size);
    fuzzing::freshLog();
    engine::World world(fuzzing::worldOn(assets));
    engine::GameObject* spawned = world.spawn("Fuzz", engine::Vec3(1, 2, 3), engine::identityRotation());
    if (!spawned && fuzzing::errorLines() != 1)
        fuzzing::fail("a failed spawn logged " + std::to_string(fuzzing::errorLines()) + " error lines");
    if (spawned && !world.alive(spawned->id())) fuzzing::fail("the spawned object is not alive");
    fuzzing::checkLogLines();
    return 0;
}
