#include "app/build_info.h"

// Generated at build time (cmake/revision.cmake), outside the source tree.
#include <sd_revision.h>

namespace app {

std::string versionLine() { return std::string("sword-duel ") + SD_VERSION + " (revision " + SD_REVISION + ")"; }

}  // namespace app
