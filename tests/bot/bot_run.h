#pragma once
// Runs the sword-duel program in this process, headless, and splits out the bot's lines.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/game.h"
#include "support/shipped.h"
#include "support/temp_dir.h"

namespace bottest {


using testsupport::shippedAssets;

using testsupport::TempDir;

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
inline BotRun runBot(const std::string& save, std::vector<std::string> args, const std::string& assets = shippedAssets()) {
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
