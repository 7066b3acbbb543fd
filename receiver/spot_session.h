#pragma once

// One client of the spot server, as a DX-cluster telnet node treats it:
// a login prompt, the callsign the client answers, a greeting, then the
// spot lines. Plain C++ (no sockets), so the rules are tested on their own:
//   - bytes a line may not hold (telnet negotiation, control characters,
//     anything outside printable ASCII) are dropped;
//   - a line longer than kMaxLine is dropped whole;
//   - a login that is no call is asked again, up to three times, then the
//     client is let go;
//   - once logged in, "SH/DX" (or "SHOW/DX") lists the last spots, "BYE"
//     or "QUIT" ends the session, anything else is ignored.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace zerbin {

class SpotSession {
 public:
  static constexpr std::size_t kMaxLine = 256;
  static constexpr int kLoginTries = 3;

  explicit SpotSession(std::string node) : node_(std::move(node)) {}

  // What the client is sent first.
  std::string greeting() const;

  // Takes bytes from the client; appends what to send back to `reply`.
  // False when the session is over (close after sending the reply).
  bool feed(std::string_view bytes, std::string& reply, const std::deque<std::string>& recent);

  bool logged_in() const { return !call_.empty(); }
  const std::string& call() const { return call_; }

 private:
  bool line(const std::string& text, std::string& reply, const std::deque<std::string>& recent);
  std::string prompt() const;

  std::string node_;
  std::string call_;
  std::string pending_;
  bool overlong_ = false;
  int tries_ = 0;
};

}  // namespace zerbin
