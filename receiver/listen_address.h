#pragma once

// "[ADDR:]PORT" as the user writes where a server listens: loopback
// (127.0.0.1) unless an address is named; an IPv6 address in brackets
// ("[::1]:4532").

#include <cstdint>
#include <string>
#include <string_view>

namespace zerbin {

struct ListenAddress {
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;
};

// The address and port of `text`; false (and `error` says why) when it is
// not of that form or the port is not 1 to 65535.
bool parse_listen_address(std::string_view text, ListenAddress& out, std::string& error);

}  // namespace zerbin
