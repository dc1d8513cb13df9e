#include "win32/skin/packed_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace halvorn::win32 {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t bgra(int r, int g, int b, int a) {
    return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// A 3 x 2 picture, one pixel per kind of op.
const Bytes kEveryOp = {
    3, 0, 2, 0,                // width, height
    0xFF, 10, 20, 30, 40,      // in full, with alpha
    0x72,                      // small difference: red +1, green -2, blue 0
    0xAA, 0x3A,                // larger difference: green +10, red +5, blue +12
    0xFE, 200, 100, 50,        // in full, alpha kept
    0x0C,                      // the first pixel again, by its index slot
    0xC0,                      // a run of one
};

std::vector<std::uint32_t> unpacked(const Bytes& data, bool& ok) {
    const PackedImage image = readPackedImage(data.data(), data.size());
    std::vector<std::uint32_t> pixels(std::size_t(image.width) * std::size_t(image.height), 0xDEADBEEF);
    ok = image.width > 0 && unpackPixels(image, pixels.data());
    return pixels;
}

TEST(PackedImage, EachOpMakesThePixelItStandsFor) {
    bool ok = false;
    const auto pixels = unpacked(kEveryOp, ok);
    ASSERT_TRUE(ok);
    const std::vector<std::uint32_t> expected = {bgra(10, 20, 30, 40),  bgra(11, 18, 30, 40), bgra(16, 28, 42, 40),
                                                 bgra(200, 100, 50, 40), bgra(10, 20, 30, 40), bgra(10, 20, 30, 40)};
    EXPECT_EQ(pixels, expected);
}

TEST(PackedImage, DataThatEndsEarlyOrRunsOnIsRefused) {
    struct Case {
        const char* what;
        Bytes data;
    };
    const Case cases[] = {
        {"no size", {3, 0, 2}},
        {"no width", {0, 0, 2, 0, 0xC5}},
        {"no pixels", {3, 0, 2, 0}},
        {"a pixel cut short", {1, 0, 1, 0, 0xFF, 1, 2}},
        {"a difference cut short", {1, 0, 1, 0, 0xAA}},
        {"a run beyond the last pixel", {2, 0, 2, 0, 0xC4}},
        {"bytes after the last pixel", {1, 0, 1, 0, 0xC0, 0xC0}},
        {"too few pixels", {3, 0, 2, 0, 0xC4}},
    };
    for (const Case& c : cases) {
        bool ok = true;
        unpacked(c.data, ok);
        EXPECT_FALSE(ok) << c.what;
    }
}

}  // namespace
}  // namespace halvorn::win32
