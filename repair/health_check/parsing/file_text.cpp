/*
 * Decides whether a file's bytes are UTF-8 and copies such bytes out for display. Both functions
 * walk the bytes with sequenceAt, which gives the length of each well-formed sequence or 0, so
 * detection and display agree on what decodes. A leading byte order mark settles detection
 * outright and is dropped from the shown text.
 */
#include "repair/health_check/parsing/file_text.h"

namespace halvorn::health {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isTrail(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at` (no overlong form,
// no surrogate, nothing past U+10FFFF); 0 when there is none.
std::size_t sequenceAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // The lead byte narrows this range. For example, 0xE0 raises the floor to 0xA0, which shuts
    // out overlong forms. 0xED caps it at 0x9F, which shuts out surrogates. 0xF0 and 0xF4 do the
    // same for overlong forms and for code points past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The size test runs first, so a truncated tail never reads past the end. For example, a lone
    // 0xC3 as the last byte leaves 1 < 2 and yields 0.
    if (text.size() - at < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isTrail(byte(i))) return 0;
    return length;
}

}  // namespace

bool writtenInUtf8(const Bytes& file) {
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) return true;
    bool beyondAscii = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceAt(text, at);
        // One malformed sequence anywhere rejects the whole file.
        if (length == 0) return false;
        beyondAscii = beyondAscii || length > 1;
        at += length;
    }
    // An empty or all-ASCII file yields false.
    return beyondAscii;
}

std::string utf8Shown(std::string_view bytes) {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
    std::string shown;
    shown.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceAt(bytes, at);
        // A NUL decodes as a one-byte sequence but is still replaced.
        if (length == 0 || bytes[at] == '\0') {
            shown += kReplacement;
            // Advancing one byte resynchronises. For example, 0xE4 0xB8 'A' shows two replacement
            // characters and then 'A', because 0xB8 is no lead byte.
            at += 1;
        } else {
            shown.append(bytes.substr(at, length));
            at += length;
        }
    }
    return shown;
}

}  // namespace halvorn::health
