// Files past their size limit, and running out of memory: the picture, sound and font loaders
// refuse a file larger than their limit (or a picture that declares a huge image) with one error
// naming the file, and a run that runs out of memory ends with one line and exit 1, not an abort.
// (The JSON loaders' limit is a fault of tests/reliability/bad_files_test.cpp's table; the
// script's is in bad_values_test.cpp.)
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "platform/media/audio_clip.h"
#include "platform/media/picture.h"
#include "platform/base/read_file.h"
#include "platform/scene/world.h"
#include "support/shipped.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

using testsupport::shippedAssets;

// The first 24 bytes of a PNG file: signature and an IHDR chunk of `width` x `height`.
std::string pngHeader(uint32_t width, uint32_t height) {
    std::string h = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8);
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) h += static_cast<char>((v >> shift) & 0xff);
    return h;
}

TEST(FileLimits, PicturesAndSoundsPastTheirLimitAreOneLoadError) {
    const std::string pad(engine::file_limits::kDataFile, ' ');
    struct Case {
        const char* name;
        const char* file;  // under the assets folder
        std::string bytes;
        std::function<void(const std::string& assets)> load;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"a drawn picture", "ui/Big.json", "{\"size\": [10, 10]}" + pad,
         [](const std::string& a) { engine::loadPicture(a, "Big"); }, "is larger than the limit of 4 MiB"},
        {"a PNG file", "ui/Big.png", pngHeader(16, 16) + std::string(engine::file_limits::kPicture, '\0'),
         [](const std::string& a) { engine::loadPicture(a, "Big"); }, "is larger than the limit of 16 MiB"},
        {"a small PNG file that declares a huge image", "ui/Big.png", pngHeader(60000, 60000),
         [](const std::string& a) { engine::loadPicture(a, "Big"); }, "is 60000x60000 pixels; pictures have at most 4096 on a side"},
        {"a sound recipe", "audio/Big.json", "{\"duration\": 0.1}" + pad,
         [](const std::string& a) { engine::loadClipAsset(a, "Big", 22050); }, "is larger than the limit of 4 MiB"},
        {"a WAV file", "audio/Big.wav", "RIFF" + std::string(engine::file_limits::kSound, '\0'),
         [](const std::string& a) { engine::loadClipAsset(a, "Big", 22050); }, "is larger than the limit of 32 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir assets("file-limits");
        const std::string path = assets.write(c.file, c.bytes);
        try {
            c.load(assets.path());
            ADD_FAILURE() << "loaded";
        } catch (const engine::LoadError& e) {
            EXPECT_EQ(std::string(e.what()), path + ": " + c.says);
        }
    }
}

// One line and exit 1 when memory runs out: the child runs the game under an address-space limit
// just above what it uses, on the largest script the game reads, whose commands need far more.
TEST(OutOfMemory, EndsTheRunWithOneLine) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "it forks the game it limits; the browser build under node has no fork";
#endif
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    TempDir dir("oom");
    std::string text;
    while (text.size() + 8 <= engine::file_limits::kScript) text += "release\n";
    const std::string script = dir.write("big.scenario", text);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(err[1], STDERR_FILENO);
        ::dup2(err[1], STDOUT_FILENO);
        // Address space in use now, from /proc, plus a little: enough to start, not to parse.
        std::ifstream status("/proc/self/status");
        long vmKb = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) vmKb = std::stol(line.substr(7));
        const rlim_t limit = static_cast<rlim_t>(vmKb + 24 * 1024) * 1024;
        rlimit rl{limit, limit};
        if (vmKb == 0 || ::setrlimit(RLIMIT_AS, &rl) != 0) _exit(7);
        std::ostringstream out, errText;
        const int code = app::runGame({"--headless", "--quiet", "--script", script, "--save", dir.file("save.db"), "--assets", shippedAssets()},
                                      out, errText, nullptr);
        _exit(code == 1 ? 8 : 9);  // reaching here means the parse fitted after all
    }
    ::close(err[1]);
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the run aborted (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_EQ(said, "sword-duel: out of memory\n");
#endif
}

}  // namespace
