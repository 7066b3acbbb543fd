/*
 * Splits at the last colon so that a bracketed IPv6 address keeps its own colons, then strips the
 * brackets and checks the port as a whole decimal number; out is changed only on success.
 */
#include "receiver/listen_address.h"

#include <charconv>

namespace zerbin {

bool parse_listen_address(std::string_view text, ListenAddress& out, std::string& error) {
  ListenAddress result;
  std::string_view port_text = text;
  // With no colon the whole text is the port, and the address keeps its loopback default.
  if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    std::string_view address = text.substr(0, colon);
    port_text = text.substr(colon + 1);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
      address = address.substr(1, address.size() - 2);
    }
    if (address.empty()) {
      error = std::string("no address before the ':' in \"").append(text).append("\"");
      return false;
    }
    result.address = std::string(address);
  }
  unsigned port = 0;
  const char* end = port_text.data() + port_text.size();
  const auto [ptr, ec] = std::from_chars(port_text.data(), end, port);
  // from_chars must consume every character: "80x" stops early at the x and is rejected.
  if (port_text.empty() || ec != std::errc() || ptr != end || port == 0 || port > 65535) {
    error = std::string("\"").append(text).append(
        "\" is not [ADDRESS:]PORT with a port from 1 to 65535");
    return false;
  }
  result.port = static_cast<std::uint16_t>(port);
  out = result;
  return true;
}

}  // namespace zerbin
