// Opening web addresses: only http:// and https:// addresses with a host reach the device, so a
// designer-set or saved text can never make the device's opener run a file, a program or another
// scheme's handler.
#include <cctype>
#include <string>

#include "platform/base/log.h"
#include "platform/scene/world.h"

namespace engine {

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

// "http://host..." or "https://host..." with a non-empty host, no user part, and no spaces or
// control characters.
bool Application::isWebAddress(std::string_view url) {
    size_t rest;
    if (startsWithNoCase(url, "http://")) rest = 7;
    else if (startsWithNoCase(url, "https://")) rest = 8;
    else return false;
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;
    }
    std::string_view authority = url.substr(rest);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // A user part ("https://user@host/") is refused: it can dress one host up as another
    // ("https://trusted.example@other.example/"), and the game's links never need one.
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host;
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return !host.empty();
}

bool Application::openUrl(std::string_view url) {
    if (!isWebAddress(url)) {
        // Control characters are masked so that the address cannot forge further log lines.
        std::string shown(url);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        logError("cannot open \"" + shown + "\": only http:// and https:// addresses with a host are opened");
        return false;
    }
    opened_.emplace_back(url);
    openUrlOnDevice(url);
    return true;
}

}  // namespace engine

namespace engine {

HapticPattern hapticPattern(Haptic h) {
    switch (h) {
        case Haptic::Hit: return {60, 0.6f};
        case Haptic::Parry: return {25, 1.0f};
        case Haptic::PerfectDefence: return {400, 0.8f};
    }
    return {0, 0};
}

}  // namespace engine
