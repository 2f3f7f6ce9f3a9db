/*
 * Builds premultiplied ARGB textures split into two colours at x = 24, passes each to
 * EncodePicture as PNG or JPEG, then decodes the returned bytes with gdk-pixbuf and checks the
 * size, whether an alpha channel survived, and the straight colour at one pixel on each side of
 * every row. A separate case checks that a JPEG one pixel wider than 65500 yields null together
 * with a reason naming that limit.
 */
#include "platform/PictureEncoding.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Colour {
    int r, g, b, a;
};

// An odd width, so that rows of packed RGB are not whole words; 16-pixel JPEG blocks of one
// colour on either side of the middle.
constexpr int Width = 49, Height = 32, Middle = 24;
// Column 6 lies in the block 0 to 15 and column 42 in the block 32 to 47, so neither is near the
// edge at 24 where JPEG smears the two colours together.
constexpr int LeftX = 6, RightX = 42;

// A picture as the engine hands it over: premultiplied ARGB in native-endian words, the left
// half in one colour and the right half in another.
GdkTexture* TwoColourPicture(Colour left, Colour right, int width = Width, int height = Height) {
    std::vector<guint32> words(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Colour c = x < Middle ? left : right;
            // Rounds to nearest; for HalfRed's red, (200 * 128 + 127) / 255 = 25727 / 255 = 100.
            auto premultiplied = [&](int value) { return guint32((value * c.a + 127) / 255); };
            words[size_t(y) * width + x] = guint32(c.a) << 24 | premultiplied(c.r) << 16 |
                                           premultiplied(c.g) << 8 | premultiplied(c.b);
        }
    GBytes* bytes = g_bytes_new(words.data(), words.size() * 4);
    GdkTexture* picture =
        gdk_memory_texture_new(width, height, GDK_MEMORY_DEFAULT, bytes, gsize(width) * 4);
    // The texture holds its own reference to the bytes, so only the local one is dropped here.
    g_bytes_unref(bytes);
    return picture;
}

GdkPixbuf* Decode(GBytes* file) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(file);
    // Gives null when the data cannot be decoded, which the caller asserts against.
    GdkPixbuf* picture = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
    g_object_unref(stream);
    return picture;
}

Colour At(GdkPixbuf* picture, int x, int y) {
    const guint8* pixel = gdk_pixbuf_get_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture) +
                          x * gdk_pixbuf_get_n_channels(picture);
    // Assumes 8-bit channels; a picture without alpha reads as fully opaque.
    return {pixel[0], pixel[1], pixel[2], gdk_pixbuf_get_has_alpha(picture) ? pixel[3] : 255};
}

struct EncodeCase {
    const char* label;
    TPreviewFormat format;
    Colour left, right; // as drawn, not premultiplied
    bool keepsAlpha;
    int tolerance; // JPEG is lossy; premultiplying loses a little
};

class PictureEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(PictureEncoding, GivesBackTheColoursInTheirOrderAtTheirPlaces) {
    const EncodeCase& c = GetParam();
    GdkTexture* picture = TwoColourPicture(c.left, c.right);
    std::string reason;
    GBytes* file = EncodePicture(picture, c.format, reason);
    g_object_unref(picture);
    ASSERT_NE(file, nullptr) << reason;
    GdkPixbuf* decoded = Decode(file);
    g_bytes_unref(file);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(decoded), Width);
    EXPECT_EQ(gdk_pixbuf_get_height(decoded), Height);
    EXPECT_EQ(bool(gdk_pixbuf_get_has_alpha(decoded)), c.keepsAlpha);
    // Every row, so that a row started at the wrong place shows.
    for (int y = 0; y < Height; ++y)
        for (auto [x, expected] : {std::pair{LeftX, c.left}, std::pair{RightX, c.right}}) {
            Colour seen = At(decoded, x, y);
            // A format that drops alpha must show the colour as fully opaque.
            int alpha = c.keepsAlpha ? expected.a : 255;
            ASSERT_NEAR(seen.r, expected.r, c.tolerance) << "red at " << x << "," << y;
            ASSERT_NEAR(seen.g, expected.g, c.tolerance) << "green at " << x << "," << y;
            ASSERT_NEAR(seen.b, expected.b, c.tolerance) << "blue at " << x << "," << y;
            ASSERT_EQ(seen.a, alpha) << "alpha at " << x << "," << y;
        }
    g_object_unref(decoded);
}

constexpr Colour Red = {200, 30, 40, 255}, Blue = {20, 60, 210, 255};
// Premultiplied, its red is stored as 100, so a decoder that skips unpremultiplying reads about
// half of 200, which the tolerances reject.
constexpr Colour HalfRed = {200, 30, 40, 128};

INSTANTIATE_TEST_SUITE_P(
    Table, PictureEncoding,
    ::testing::Values(
        EncodeCase{"OpaquePng", TPreviewFormat::PNG, Red, Blue, false, 0},
        EncodeCase{"OpaqueJpeg", TPreviewFormat::JPEG, Red, Blue, false, 6},
        EncodeCase{"TranslucentPngKeepsItsAlpha", TPreviewFormat::PNG, HalfRed, Blue, true, 1},
        EncodeCase{"TranslucentJpegIsNotDarkened", TPreviewFormat::JPEG, HalfRed, Blue, false, 6}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PictureEncodingLimits, AJpegWiderThanTheFormatAllowsFailsWithTheReason) {
    // One pixel wider than the 65500 the reason is expected to name.
    GdkTexture* picture = TwoColourPicture(Red, Blue, 65501, 1);
    std::string reason;
    GBytes* file = EncodePicture(picture, TPreviewFormat::JPEG, reason);
    g_object_unref(picture);
    EXPECT_EQ(file, nullptr);
    EXPECT_NE(reason.find("65500"), std::string::npos) << reason;
}

} // namespace
