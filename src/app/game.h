#pragma once
// The sword-duel program: the command line, the save and log files, the choice of backend, and
// the run itself (a scenario script, a timed run, or play until the game quits).
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/backend.h"

namespace app {

/// Creates the desktop backend; null with `why` set (one line) when it cannot open. Builds
/// without a desktop backend pass no factory at all.
using DesktopFactory = std::unique_ptr<engine::Backend> (*)(const engine::BackendOptions&, std::string& why);

/// Runs the game with `args` (without the program name); log lines and prints go to `out`,
/// errors to `err`. Returns the process exit code.
int runGame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, DesktopFactory desktop);
/// main()'s form, on std::cout and std::cerr.
int runGame(int argc, char** argv, DesktopFactory desktop);

}  // namespace app
