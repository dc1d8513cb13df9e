#include "repair/health_check/parsing/version_resource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace halvorn::health::version {
namespace {

struct Block {
    std::size_t end = 0;       // past its last byte
    std::u16string key;
    std::size_t value = 0;     // where its value starts
    std::size_t children = 0;  // where its first child starts
};

std::uint16_t wordAt(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::size_t alignedTo4(std::size_t at) { return (at + 3) & ~static_cast<std::size_t>(3); }

// The block at `at`, which must lie wholly before `limit`.
std::optional<Block> blockAt(const Bytes& bytes, std::size_t at, std::size_t limit) {
    if (at > limit || limit - at < 6) return std::nullopt;
    const std::size_t length = wordAt(bytes, at);
    if (length < 6 || length > limit - at) return std::nullopt;
    Block block;
    block.end = at + length;
    std::size_t p = at + 6;
    for (;; p += 2) {
        if (block.end - p < 2) return std::nullopt;  // a key without its NUL
        const std::uint16_t c = wordAt(bytes, p);
        if (c == 0) break;
        block.key.push_back(static_cast<char16_t>(c));
    }
    block.value = std::min(alignedTo4(p + 2), block.end);
    // A text value's length counts characters, a binary one's bytes; some
    // tools write bytes for text too. Only the root and the string blocks
    // carry values, and a string block has no children, so the children
    // start after the root's fixed information, counted in bytes.
    const std::size_t valueLength = wordAt(bytes, at + 2);
    const bool text = wordAt(bytes, at + 4) == 1;
    const std::size_t valueBytes = text ? 2 * valueLength : valueLength;
    block.children = std::min(alignedTo4(block.value + std::min(valueBytes, block.end - block.value)), block.end);
    return block;
}

template <class Visit>
void forEachChild(const Bytes& bytes, const Block& parent, Visit visit) {
    for (std::size_t at = parent.children; at < parent.end;) {
        const auto child = blockAt(bytes, at, parent.end);
        if (!child) return;
        if (visit(*child)) return;
        at = alignedTo4(child->end);
    }
}

bool sameKey(const std::u16string& key, const char* ascii) {
    std::size_t i = 0;
    for (; ascii[i] != '\0'; ++i) {
        if (i >= key.size()) return false;
        char16_t a = key[i], b = static_cast<char16_t>(ascii[i]);
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
        if (a != b) return false;
    }
    return i == key.size();
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The UTF-16 text from `at` to its NUL or `end`; a lone surrogate shows as
// the replacement character.
std::string textAt(const Bytes& bytes, std::size_t at, std::size_t end) {
    std::string out;
    for (; end >= 2 && at <= end - 2; at += 2) {
        const char32_t c = wordAt(bytes, at);
        if (c == 0) break;
        if (c >= 0xD800 && c <= 0xDBFF && at + 4 <= end) {
            const char32_t low = wordAt(bytes, at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        appendUtf8(out, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
    }
    return out;
}

}  // namespace

std::optional<std::string> companyNameOf(const Bytes& resource) {
    const auto root = blockAt(resource, 0, resource.size());
    if (!root || !sameKey(root->key, "VS_VERSION_INFO")) return std::nullopt;
    std::optional<std::string> company;
    forEachChild(resource, *root, [&](const Block& info) {
        if (!sameKey(info.key, "StringFileInfo")) return false;
        forEachChild(resource, info, [&](const Block& table) {
            forEachChild(resource, table, [&](const Block& entry) {
                if (!sameKey(entry.key, "CompanyName")) return false;
                std::string name = textAt(resource, entry.value, entry.end);
                if (!name.empty()) company = std::move(name);
                return company.has_value();
            });
            return company.has_value();
        });
        return company.has_value();
    });
    return company;
}

}  // namespace halvorn::health::version
