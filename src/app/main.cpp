// Entry point: everything but the choice of backend lives in src/app/game.cpp.
#include "app/game.h"
#ifdef SD_HAS_DESKTOP
#include "backend/sdl/desktop_backend.h"
#endif

int main(int argc, char** argv) {
#ifdef SD_HAS_DESKTOP
    return app::runGame(argc, argv, &sdl::createDesktopBackend);
#else
    return app::runGame(argc, argv, nullptr);
#endif
}
