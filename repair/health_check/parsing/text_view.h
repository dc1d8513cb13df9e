// The files' raw bytes seen as text, and the one comparison both parsers use.
// Nothing is decoded: bytes from 0x80 up are opaque, which is safe for GBK
// because its trail bytes never fall on the ASCII marks the parsers look for.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/platform.h"

namespace halvorn::health {

inline std::string_view textOf(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Names the game compares without regard to case (commands, keys).
inline bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace halvorn::health
