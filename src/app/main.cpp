// Entry point; the command line and the headless runner arrive with the app layer.
#include <cstdio>
int main() {
    std::puts("sword-duel " SD_VERSION);
    return 0;
}
