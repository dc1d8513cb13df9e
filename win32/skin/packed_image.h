// The pictures the main window draws, stored as it draws them: premultiplied
// BGRA, top-down, packed by resources/pack_pixels.py. Unpacking them is a
// loop over bytes: no image codec, no COM, before the first paint.
#pragma once

#include <cstddef>
#include <cstdint>

namespace halvorn::win32 {

struct PackedImage {
    int width = 0;
    int height = 0;
    const std::uint8_t* ops = nullptr;  // the packed pixels after the size
    std::size_t opsSize = 0;
};

// The picture's size and packed pixels; a zero size when the data cannot
// hold a picture.
PackedImage readPackedImage(const std::uint8_t* data, std::size_t size);

// Fills width * height pixels, each premultiplied BGRA as a top-down 32-bpp
// DIB section holds it (blue in the lowest byte); false when the packed
// pixels end early or hold more than the picture.
bool unpackPixels(const PackedImage& image, std::uint32_t* pixels);

}  // namespace halvorn::win32
