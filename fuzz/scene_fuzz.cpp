// Scene loading on arbitrary file bytes: never a crash or an escaping exception; a scene that
// cannot be loaded is reported in exactly one error line.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string assets = fuzzing::assetsFolder({"scenes"});
    fuzzing::writeFile(fuzzing::fs::path(assets) / "scenes" / "Fuzz.json", data, size);
    fuzzing::freshLog();
    engine::World world(fuzzing::worldOn(assets));
    const bool loaded = world.loadSceneNow("Fuzz");
    if (!loaded && fuzzing::errorLines() != 1)
        fuzzing::fail("a failed scene load logged " + std::to_string(fuzzing::errorLines()) + " error lines");
    if (loaded && world.activeSceneName() != "Fuzz") fuzzing::fail("the loaded scene is not the active one");
    fuzzing::checkLogLines();
    return 0;
}
