#pragma once
// Runs the sword-duel program in this process, headless, and splits out the bot's lines.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/game.h"

namespace bottest {

namespace fs = std::filesystem;

inline std::string assetsDir() {
    if (const char* env = std::getenv("SD_ASSETS_DIR"); env && *env) return env;
    return std::string(SD_SOURCE_DIR) + "/assets";
}

class TempDir {
public:
    TempDir() {
        static int counter = 0;
        dir_ = fs::temp_directory_path() / ("sd-bot-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    fs::path dir_;
};

struct BotRun {
    int code = 0;
    std::string out, err;
    std::vector<std::string> lines;    // the bot's lines, as printed
    std::vector<app::BotLine> parsed;  // the same, parsed
    std::vector<app::BotLine> of(const std::string& kind) const {
        std::vector<app::BotLine> r;
        for (const auto& l : parsed)
            if (l.kind == kind) r.push_back(l);
        return r;
    }
};

/// `sword-duel --headless --quiet --autoplay --save SAVE --fresh-save --assets DIR ARGS...`
inline BotRun runBot(const std::string& save, std::vector<std::string> args, const std::string& assets = assetsDir()) {
    std::vector<std::string> all = {"--headless", "--quiet", "--autoplay", "--save", save, "--fresh-save", "--assets", assets};
    all.insert(all.end(), args.begin(), args.end());
    std::ostringstream out, err;
    BotRun r;
    r.code = app::runGame(all, out, err, nullptr);
    r.out = out.str();
    r.err = err.str();
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (auto p = app::parseBotLine(line)) {
            r.lines.push_back(line);
            r.parsed.push_back(*p);
        }
    return r;
}

}  // namespace bottest
