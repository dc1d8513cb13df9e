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

// The UTF-16 text from `at` to its NUL or `end`.
std::u16string textAt(const Bytes& bytes, std::size_t at, std::size_t end) {
    std::u16string text;
    for (; at + 2 <= end && wordAt(bytes, at) != 0; at += 2) text.push_back(static_cast<char16_t>(wordAt(bytes, at)));
    return text;
}

// The block at `at`, which must lie wholly before `limit`.
std::optional<Block> blockAt(const Bytes& bytes, std::size_t at, std::size_t limit) {
    if (at > limit || limit - at < 6) return std::nullopt;
    const std::size_t length = wordAt(bytes, at);
    if (length < 6 || length > limit - at) return std::nullopt;
    Block block;
    block.end = at + length;
    block.key = textAt(bytes, at + 6, block.end);
    const std::size_t keyEnd = at + 6 + 2 * block.key.size() + 2;
    if (keyEnd > block.end) return std::nullopt;  // a key without its NUL
    block.value = std::min(alignedTo4(keyEnd), block.end);
    // A text value's length counts characters, a binary one's bytes; some
    // tools write bytes for text too. Only the root and the string blocks
    // carry values, and a string block has no children, so the children
    // start after the root's fixed information, counted in bytes.
    const std::size_t valueLength = wordAt(bytes, at + 2);
    const std::size_t valueBytes = wordAt(bytes, at + 4) == 1 ? 2 * valueLength : valueLength;
    block.children = std::min(alignedTo4(block.value + std::min(valueBytes, block.end - block.value)), block.end);
    return block;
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

// The blocks directly inside `parent`, up to the first that does not fit.
std::vector<Block> childrenOf(const Bytes& bytes, const Block& parent) {
    std::vector<Block> children;
    for (std::size_t at = parent.children; at < parent.end; at = alignedTo4(children.back().end)) {
        auto child = blockAt(bytes, at, parent.end);
        if (!child) break;
        children.push_back(std::move(*child));
    }
    return children;
}

}  // namespace

std::optional<std::u16string> companyNameOf(const Bytes& resource) {
    const auto root = blockAt(resource, 0, resource.size());
    if (!root || !sameKey(root->key, "VS_VERSION_INFO")) return std::nullopt;
    for (const Block& info : childrenOf(resource, *root)) {
        if (!sameKey(info.key, "StringFileInfo")) continue;
        for (const Block& table : childrenOf(resource, info))
            for (const Block& entry : childrenOf(resource, table)) {
                if (!sameKey(entry.key, "CompanyName")) continue;
                std::u16string name = textAt(resource, entry.value, entry.end);
                if (!name.empty()) return name;
            }
    }
    return std::nullopt;
}

}  // namespace halvorn::health::version
