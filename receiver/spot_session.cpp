/*
 * Splits a client's bytes into lines and answers them as a cluster node would. feed filters the
 * bytes and ends lines at CR or LF, keeping a partial line in pending_ between calls. line() then
 * handles the login, or a command once a call is stored in call_.
 */
#include "receiver/spot_session.h"

#include <algorithm>
#include <cctype>

namespace zerbin {

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) {
  // Only spaces are trimmed: "  dl1abc " becomes "dl1abc", and a line of spaces becomes empty.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A login as clusters take it: letters, digits, '/' and '-', 3 to 16 of them.
bool is_login(const std::string& call) {
  // At least one digit is also required: "DL1ABC" passes, "TEST" fails.
  if (call.size() < 3 || call.size() > 16) return false;
  bool digit = false;
  for (const char c : call) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '-') return false;
    digit = digit || std::isdigit(static_cast<unsigned char>(c));
  }
  return digit;
}

}  // namespace

std::string SpotSession::greeting() const { return "Please enter your call: "; }

std::string SpotSession::prompt() const { return call_ + " de " + node_ + " >\r\n"; }

bool SpotSession::feed(std::string_view bytes, std::string& reply,
                       const std::deque<std::string>& recent) {
  for (const char raw : bytes) {
    const auto c = static_cast<unsigned char>(raw);
    if (c == '\n' || c == '\r') {
      const bool dropped = overlong_;
      overlong_ = false;
      std::string text = std::move(pending_);
      pending_.clear();
      // For CR LF, the CR ends the line and the LF then finds pending_ empty and is skipped; an
      // empty line ended by CR still reaches line(), which does nothing with it.
      if (dropped || (text.empty() && c == '\n')) continue;
      // Returning at once leaves the rest of this chunk unread.
      if (!line(text, reply, recent)) return false;
      continue;
    }
    if (c < 0x20 || c > 0x7E) continue;  // telnet negotiation, control bytes
    if (overlong_) continue;
    // The 257th character of a line marks it overlong; everything up to the next line end is then
    // dropped.
    if (pending_.size() >= kMaxLine) {
      overlong_ = true;
      pending_.clear();
      continue;
    }
    pending_ += static_cast<char>(c);
  }
  return true;
}

bool SpotSession::line(const std::string& text, std::string& reply,
                       const std::deque<std::string>& recent) {
  const std::string words = upper(trimmed(text));
  if (!logged_in()) {
    // An empty line during login does not count as a try.
    if (words.empty()) return true;
    if (!is_login(words)) {
      // With three tries allowed, the first two wrong calls are asked again and the third ends the
      // session.
      if (++tries_ >= kLoginTries) {
        reply += "Sorry, that is no callsign.\r\n";
        return false;
      }
      reply += "That is no callsign. " + greeting();
      return true;
    }
    call_ = words;
    reply += "Hello " + call_ + ", this is " + node_ + ", a zerbin CW skimmer.\r\n" + prompt();
    return true;
  }
  if (words == "BYE" || words == "QUIT" || words == "EXIT" || words == "B" || words == "Q") {
    reply += "73 de " + node_ + "\r\n";
    return false;
  }
  // rfind at position 0 tests for a prefix, so "SH/DX 10" also lists every spot kept, newest
  // first; the argument is ignored.
  if (words == "SH/DX" || words == "SHOW/DX" || words.rfind("SH/DX ", 0) == 0 ||
      words.rfind("SHOW/DX ", 0) == 0) {
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) reply += *it + "\r\n";
    reply += prompt();
  }
  // Any other command gets no reply, not even a prompt.
  return true;
}

}  // namespace zerbin
