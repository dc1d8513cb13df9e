/*
 * readPackedImage takes a little-endian 16-bit width and height from the first four bytes and
 * returns the op stream after them; unpackPixels replays the ops into width * height BGRA pixels.
 * Each op sets channels outright, recalls one of 64 remembered pixels, shifts the previous pixel
 * by small differences or repeats it.
 */
#include "win32/skin/packed_image.h"

namespace halvorn::win32 {
namespace {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Opaque black (0,0,0,255) lands in slot 2805 % 64 = 53.
int slotOf(const Rgba& p) { return (p.r * 3 + p.g * 5 + p.b * 7 + p.a * 11) % 64; }

std::uint32_t bgra(const Rgba& p) {
    return std::uint32_t(p.a) << 24 | std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b;
}

}  // namespace

PackedImage readPackedImage(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 4) return {};
    // Bytes 0x20 0x01 give 32 + 256 = 288.
    const int width = data[0] | data[1] << 8;
    const int height = data[2] | data[3] << 8;
    if (width == 0 || height == 0) return {};
    return PackedImage{width, height, data + 4, size - 4};
}

// The op codes are QOI's; pack_pixels.py says which is which.
bool unpackPixels(const PackedImage& image, std::uint32_t* pixels) {
    const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
    const std::uint8_t* at = image.ops;
    const std::uint8_t* const end = image.ops + image.opsSize;
    Rgba seen[64] = {};
    Rgba px{0, 0, 0, 255};
    std::size_t done = 0;
    while (done < count) {
        if (at == end) return false;
        const std::uint8_t op = *at++;
        // 0xFE keeps the previous alpha; both are tested before the run op, whose top bits they
        // share.
        if (op == 0xFE || op == 0xFF) {
            const std::size_t channels = op == 0xFF ? 4 : 3;
            if (std::size_t(end - at) < channels) return false;
            px.r = at[0];
            px.g = at[1];
            px.b = at[2];
            if (channels == 4) px.a = at[3];
            at += channels;
        } else if (op >> 6 == 0) {
            px = seen[op];
        } else if (op >> 6 == 1) {
            // Two bits per channel, each -2..+1, wrapping mod 256: 0x5B gives r -1, g 0, b +1.
            px.r = std::uint8_t(px.r + ((op >> 4) & 3) - 2);
            px.g = std::uint8_t(px.g + ((op >> 2) & 3) - 2);
            px.b = std::uint8_t(px.b + (op & 3) - 2);
        } else if (op >> 6 == 2) {
            if (at == end) return false;
            // Green moves by -32..31; red and blue move by green's step plus -8..7 from their
            // nibble.
            const int dg = (op & 0x3F) - 32;
            const std::uint8_t next = *at++;
            px.r = std::uint8_t(px.r + dg - 8 + (next >> 4));
            px.g = std::uint8_t(px.g + dg);
            px.b = std::uint8_t(px.b + dg - 8 + (next & 0x0F));
        } else {  // a run of the previous pixel
            // Runs span 1..62, since 0xFE and 0xFF are taken; a run leaves the table untouched.
            const std::size_t run = (op & 0x3F) + 1u;
            if (run > count - done) return false;
            for (std::size_t i = 0; i < run; ++i) pixels[done++] = bgra(px);
            continue;
        }
        seen[slotOf(px)] = px;
        pixels[done++] = bgra(px);
    }
    // Bytes left over after the last pixel fail as well.
    return at == end;
}

}  // namespace halvorn::win32
