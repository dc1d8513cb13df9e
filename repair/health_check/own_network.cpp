#include "repair/health_check/own_network.h"

#include <vector>

#include "repair/health_check/parsing/text_view.h"

namespace halvorn::health {
namespace {

// One part as inet_addr reads it (the BSD inet_aton the Windows resolver
// follows): 0x or 0X and hex digits, a leading 0 and octal digits, or decimal.
std::optional<std::uint64_t> partValue(std::string_view part) {
    if (part.empty()) return std::nullopt;
    unsigned base = 10;
    if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
    } else if (part[0] == '0') {
        base = 8;
    }
    std::uint64_t value = 0;
    for (char c : part) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return value;
}

bool endsHost(char c) {
    const auto b = static_cast<unsigned char>(c);
    return c == ':' || c == '"' || b <= ' ' || b >= 0x80;
}

}  // namespace

std::optional<std::uint32_t> inetAddr(std::string_view host) {
    std::vector<std::uint64_t> parts;
    while (true) {
        const std::size_t dot = host.find('.');
        const auto value = partValue(host.substr(0, dot));
        if (!value || parts.size() == 4) return std::nullopt;
        parts.push_back(*value);
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    std::uint64_t address = 0;
    const std::size_t leading = parts.size() - 1;
    for (std::size_t i = 0; i < leading; ++i) {
        if (parts[i] > 0xFF) return std::nullopt;
        address |= parts[i] << (24 - 8 * i);
    }
    const std::uint64_t room = leading == 0 ? 0xFFFFFFFFu : (std::uint64_t(1) << (32 - 8 * leading)) - 1;
    if (parts.back() > room) return std::nullopt;
    return static_cast<std::uint32_t>(address | parts.back());
}

bool isOwnNetworkAddress(std::string_view arguments) {
    if (!arguments.empty() && arguments.front() == '"') arguments.remove_prefix(1);
    std::size_t end = 0;
    while (end < arguments.size() && !endsHost(arguments[end])) ++end;
    const std::string_view host = arguments.substr(0, end);
    if (sameIgnoringAsciiCase(host, "localhost")) return true;
    const auto address = inetAddr(host);
    if (!address) return false;
    const unsigned p = *address >> 24, q = (*address >> 16) & 0xFF;
    return p == 10 || p == 127 || (p == 172 && q >= 16 && q <= 31) || (p == 192 && q == 168) ||
           (p == 169 && q == 254);
}

}  // namespace halvorn::health
