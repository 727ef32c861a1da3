#pragma once
// What this binary is: its version and the source revision it was built from.
#include <string>

namespace app {

/// "sword-duel 0.1.0 (revision 1a2b3c4d5e6f)": the --version line.
std::string versionLine();

}  // namespace app
