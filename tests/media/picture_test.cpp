// Picture files for UI images: reading, drawing, and the pictures the game ships.
#include <gtest/gtest.h>

#include <filesystem>

#include "media_fixture.h"
#include "platform/scene/describe.h"
#include "platform/media/picture.h"

using engine::Json;
using engine::LoadError;

namespace {

// Parses picture descriptions, draws them into byte buffers and checks single pixels, error
// messages and the loading of files by name. A description goes through parsePicture to a Picture
// and then through rasterizePicture to rows of RGBA bytes, which are read back here as four ints.
// PNG files take the same loading call but are only recognised, not drawn. The last check loads
// scenes whose Image names a sprite, where a missing picture must fail the load.
struct Pixel {
    int r, g, b, a;
};
// Rows follow one another without gaps, four bytes to a pixel, and row 0 is the bottom one. In a
// picture 40 wide, (8, 10) starts at byte (10 * 40 + 8) * 4 = 1632. The caller keeps x and y
// inside the picture, as nothing is checked here.
Pixel at(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(Picture, FillCornersBorderAndShapesAreDrawnBottomRowFirst) {
    Json j = Json::parse(R"({"size": [40, 20], "color": "#FF0000", "cornerRadius": 6, "border": {"width": 2, "color": "#0000FF"},
        "shapes": [{"shape": "rect", "rect": [16, 3, 8, 4], "color": "#00FF00"},
                   {"shape": "ring", "center": [32, 10], "radius": 5, "thickness": 2, "color": "#FFFFFF"}],
        "label": {"text": "GO", "color": "#FFFF00", "height": 0.6}})");
    // The last argument is the file name that error messages begin with; no file is read.
    engine::Picture p = engine::parsePicture(j, "badge", "ui/badge.json");
    EXPECT_EQ(p.width, 40);
    EXPECT_EQ(p.height, 20);
    // The label is kept as text and a height beside the shapes, to be read from the Picture.
    EXPECT_EQ(p.label, "GO");
    EXPECT_FLOAT_EQ(p.labelHeight, 0.6f);
    std::vector<uint8_t> px;
    engine::rasterizePicture(p, 40, 20, px);
    ASSERT_EQ(px.size(), 40u * 20 * 4);
    // Each point lies well inside one feature: (8, 10) is past the 2-pixel border and left of the
    // rect, (20, 19) is in the top row and so in the border, and (20, 4) is in the rect, which
    // covers x 16 to 24 and y 3 to 7.
    Pixel fill = at(px, 40, 8, 10), corner = at(px, 40, 0, 0), border = at(px, 40, 20, 19), bar = at(px, 40, 20, 4);
    // The ring's band runs from 5 - 2 = 3 to 5 from its centre. The middle of pixel (35, 10) is
    // about 3.5 away, so it is white; pixel (32, 10) is at the centre, in the hole.
    Pixel ringBand = at(px, 40, 35, 10), ringHole = at(px, 40, 32, 10);
    EXPECT_TRUE(fill.r == 255 && fill.g == 0 && fill.b == 0 && fill.a == 255);
    EXPECT_EQ(corner.a, 0);  // cut away by the rounded corner
    EXPECT_TRUE(border.b == 255 && border.r == 0 && border.a == 255);
    EXPECT_TRUE(bar.g == 255 && bar.r == 0);  // y = 4 is near the bottom: rows go bottom-up
    EXPECT_TRUE(ringBand.r == 255 && ringBand.g == 255 && ringBand.b == 255);
    EXPECT_TRUE(ringHole.r == 255 && ringHole.g == 0);  // the fill shows through the ring's hole

    // Drawn at twice the size, the same places keep their colours.
    engine::rasterizePicture(p, 80, 40, px);
    // (40, 8) is (20, 4) doubled, which is in the green rect again.
    Pixel big = at(px, 80, 40, 8);
    EXPECT_TRUE(big.g == 255 && big.r == 0);
}

TEST(Picture, BadPicturesAreRefusedWithTheFileAndTheKey) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"colour": "#FFFFFF"})", "colour: unknown key"},
        {R"({"size": [0, 10]})", "size: expected [width, height] in whole pixels"},
        {R"({"size": [10.5, 10]})", "size: expected [width, height] in whole pixels"},
        {R"({"cornerRadius": -2})", "cornerRadius: must not be negative"},
        {R"({"color": "red"})", "color: expected a colour"},
        {R"({"border": {"color": "#000000"}})", "border: expected {\"width\""},
        {R"({"shapes": [{"shape": "star"}]})", "shapes[0]: \"shape\" must be rect, circle or ring"},
        {R"({"shapes": [{"shape": "ring", "center": [1, 1], "radius": 4}]})", "shapes[0]: a ring needs a \"thickness\""},
        {R"({"shapes": [{"shape": "rect", "rect": [1, 2, 3]}]})", "shapes[0]: a rect shape needs \"rect\""},
        {R"({"shapes": [{"shape": "circle", "center": [1, 1], "radius": 4, "thickness": 1}]})", "shapes[0].thickness: unknown key"},
        {R"({"label": {"text": "X", "height": 2}})", "label.height: must be above 0 and at most 1"},
    };
    // The expected texts are fragments, so wording around them may change, but the key and its
    // place, such as shapes[0], must stay.
    for (const Case& c : cases) {
        try {
            // The JSON in each case is well formed; what is refused is its meaning. A syntax error
            // would come from Json::parse instead, without the file's name.
            engine::parsePicture(Json::parse(c.json), "bad", "ui/bad.json");
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const LoadError& e) {
            std::string m = e.what();
            // Begins-with check: the file comes first in the message.
            EXPECT_EQ(m.rfind("ui/bad.json: ", 0), 0u) << m;
            EXPECT_NE(m.find(c.message), std::string::npos) << m;
        }
    }
}

TEST(Picture, PngPicturesAreFoundByTheirHeader) {
    mediatest::TempAssets assets;
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0, 0, 1, 0, 0, 0, 0, 64, 8, 6, 0, 0, 0};
    // The length is passed because the bytes contain zeros, where a plain C string would end.
    assets.write("ui/photo.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
    // The name ends in .png but the content does not begin like one, so the extension alone must
    // not be enough.
    assets.write("ui/fake.png", "GIF89a, not a PNG at all");
    engine::Picture p = engine::loadPicture(assets.path(), "photo");
    EXPECT_TRUE(p.isPng);
    // The file holds no pixel data at all, so loading must take the size from the header and not
    // try to decode an image.
    EXPECT_EQ(p.width, 256);
    EXPECT_EQ(p.height, 64);
    std::vector<uint8_t> px;
    // A PNG's Picture has no shapes to draw. Callers must look at isPng first, as the check of the
    // shipped pictures below does.
    EXPECT_THROW(engine::rasterizePicture(p, 4, 4, px), std::invalid_argument);
    EXPECT_THROW(engine::loadPicture(assets.path(), "fake"), LoadError);
    EXPECT_THROW(engine::loadPicture(assets.path(), "absent"), LoadError);
}

TEST(Picture, ShippedPicturesLoadAndDraw) {
    const char* dir = std::getenv("SD_ASSETS_DIR");
    // The folder comes from the environment of the test run. The ASSERT must stop here, as
    // building a std::string from a null pointer is undefined.
    ASSERT_NE(dir, nullptr);
    for (const char* name : {"white", "youwin", "youlose", "title", "lock", "button"})
        EXPECT_TRUE(std::filesystem::exists(std::string(dir) + "/ui/" + name + ".json")) << name;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(dir) + "/ui")) {
        // The stem drops the extension, so button.json is loaded as "button", by name as the game
        // does it.
        std::string name = entry.path().stem().string();
        engine::Picture p = engine::loadPicture(dir, name);
        if (p.isPng) continue;
        std::vector<uint8_t> px;
        engine::rasterizePicture(p, 32, 32, px);
        bool anything = false;
        // Starts at byte 3 and goes on by 4, so only alpha is looked at. One pixel that is not
        // fully transparent is enough.
        for (size_t i = 3; i < px.size(); i += 4) anything = anything || px[i] > 0;
        // A picture made of a label alone draws no pixels here and is still accepted.
        EXPECT_TRUE(anything || !p.label.empty()) << name << " draws nothing";
    }
}

TEST(Picture, ImageSpritesMustNameAPicture) {
    // The values carry their own quotes because they are pasted into the scene as JSON text.
    for (const char* sprite : {"\"button\"", "\"\"", "\"nope\""}) {
        // A new world and asset folder for each sprite, so that a failed load leaves nothing for
        // the next.
        mediatest::Fixture f;
        f.assets.write("ui/button.json", R"({"color": "#FFFFFF"})");
        f.assets.write("scenes/S.json", std::string(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Play", "components": [{"type": "Image", "sprite": )") + sprite + "}]}]}]}");
        bool loaded = f.world->loadSceneNow("S");
        // Only the name without a picture file may stop the load.
        EXPECT_EQ(loaded, std::string(sprite) != "\"nope\"") << sprite;
        if (!loaded) {
            // The load error must be the last line logged. The three checks below want the file,
            // the object's path and the field, which is what a designer needs to find the mistake.
            const std::string& m = engine::Log::instance().lines().back().text;
            EXPECT_NE(m.find("S.json"), std::string::npos) << m;
            EXPECT_NE(m.find("Canvas/Play"), std::string::npos) << m;
            EXPECT_NE(m.find("sprite"), std::string::npos) << m;
        }
    }
}

}  // namespace
