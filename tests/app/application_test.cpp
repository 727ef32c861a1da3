// Application::openUrl: only web addresses with a host reach the device's opener.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/scene/world.h"

namespace {

// Replaces the device hook with a list, so a test can compare what reached the device with what
// openedUrls() reports.
class CountingApplication : public engine::Application {
public:
    std::vector<std::string> device;

protected:
    void openUrlOnDevice(std::string_view url) override { device.emplace_back(url); }
};

TEST(OpenUrl, OnlyWebAddressesWithAHostAreOpened) {
    struct Case {
        std::string url;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"https://example.com", true},
        {"http://example.com/games/sword-duel?ref=title#top", true},
        {"HTTPS://Example.com/", true},
        {"https://example.com:8443/path", true},
        {"https://user@example.com:8443/path", false},
        {"https://example.com@evil.example/", false},
        {"http://[::1]:8080/", true},
        {"https://", false},
        {"https:///path-only", false},
        {"http://:80/", false},
        {"https://user@/", false},
        {"http://[::1/", false},
        {"", false},
        {"example.com", false},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=com.example.game", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n[error] forged", false},
        {"https://example.com/\t", false},
        {" https://example.com", false},
        {"httpx://example.com", false},
        {"http:/example.com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The log is one shared instance, so without this the lines of earlier refused rows would
        // break the counts below.
        engine::Log::instance().clear();
        CountingApplication app;
        EXPECT_EQ(app.openUrl(c.url), c.opened);
        if (c.opened) {
            EXPECT_EQ(app.openedUrls(), std::vector<std::string>{c.url});
            EXPECT_EQ(app.device, std::vector<std::string>{c.url});
            EXPECT_TRUE(engine::Log::instance().lines().empty());
        } else {
            EXPECT_TRUE(app.openedUrls().empty());
            EXPECT_TRUE(app.device.empty());
            // An ASSERT, because the next line takes element 0 of this list.
            ASSERT_EQ(engine::Log::instance().lines().size(), 1u);
            const auto& line = engine::Log::instance().lines()[0];
            EXPECT_EQ(line.level, engine::LogLevel::Error);
            EXPECT_EQ(line.text.find('\n'), std::string::npos) << "one line, whatever the address holds";
        }
    }
}

TEST(OpenUrl, RecordsEveryOpenedAddressInOrder) {
    CountingApplication app;
    app.openUrl("https://a.example");
    // A refused address between two good ones must leave no entry, so the list below holds two
    // addresses and not three.
    app.openUrl("mailto:someone@example.com");
    app.openUrl("http://b.example");
    EXPECT_EQ(app.openedUrls(), (std::vector<std::string>{"https://a.example", "http://b.example"}));
}

}  // namespace
