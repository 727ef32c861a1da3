#include "app/build_info.h"

#include "sd_revision.h"

namespace app {

std::string versionLine() { return std::string("sword-duel ") + SD_VERSION + " (revision " + SD_REVISION + ")"; }

}  // namespace app
