// Whether the address a script connects to is the player's own network: a
// private (10/8, 172.16/12, 192.168/16), loopback (127/8) or link-local
// (169.254/16) address, or "localhost". A rogue server that wants players
// needs a public address, so a connect to one of these is the player's own
// LAN server, not a hijack.
//
// The address is read as the client's connect reads it: the command's text
// from its first argument on (a quote before it aside); the host ends at
// the first ':' or blank, and inet_addr reads it, with all its forms:
// "192.168.1.5 27015", "192.168.1.5:", "127.1", "0x7f000001" and octal parts
// ("0300.0250.1.5" is 192.168.1.5; "0172.16.0.1" is 122.16.0.1, public). A
// host inet_addr cannot read, other than "localhost", is not the player's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace halvorn::health {

bool isOwnNetworkAddress(std::string_view arguments);

// inet_addr's reading of a host: one to four parts of decimal, octal
// (leading 0) or hexadecimal (0x); the last part fills the bytes left.
std::optional<std::uint32_t> inetAddr(std::string_view host);

}  // namespace halvorn::health
