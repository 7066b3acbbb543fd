#pragma once

// Hamlib's NET rigctl protocol (what `rigctld` speaks), as far as WSJT-X,
// fldigi, loggers and Hamlib's own `rigctl -m 2` use it, answered from the
// receiver's state and carried out through its command interface.
//
// One session per client connection: bytes go in as they arrive, answers
// come out. A command is one line (LF or CR LF) of at most kMaxLine bytes;
// a longer line is answered with an error and dropped whole. Commands in
// their short form (`f`, `F 14074000`) answer as rigctld does; with a
// leading `+` (or `;`, `|`, `,`) they answer in the extended form, each
// value named and the result code last. No input, however malformed,
// changes anything but through ReceiverCommands and FrontEnd.
//
// Plain C++ (no Qt), so the command parser runs the same under a fuzzer.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "receiver/front_end.h"
#include "receiver/receiver_commands.h"

namespace zerbin {

// Hamlib's result codes as the protocol sends them (RPRT -n).
enum class RigctlResult : int {
  ok = 0,
  invalid = -1,         // RIG_EINVAL: a parameter that cannot be taken
  not_available = -11,  // RIG_ENAVAIL: a command or value this receiver lacks
};

class RigctlSession {
 public:
  static constexpr std::size_t kMaxLine = 1024;

  // `front_end` may be null: no radio connected.
  explicit RigctlSession(ReceiverCommands& receiver, FrontEnd* front_end = nullptr)
      : receiver_(receiver), front_end_(front_end) {}

  // Takes bytes as they arrived and appends the answers of every line they
  // complete to `out`. Returns false once the client has asked to close
  // (`q`); whatever followed the request is ignored.
  bool feed(std::string_view bytes, std::string& out);

  // The radio connected now, or null.
  void set_front_end(FrontEnd* front_end) { front_end_ = front_end; }

  // In CW, read and set the station's frequency rather than the dial
  // (receiver/station_frequency.h).
  void set_cw_station(bool on) { cw_station_ = on; }

  // Answers one command line (without its line end).
  std::string answer(std::string_view line);

 private:
  ReceiverCommands& receiver_;
  FrontEnd* front_end_;
  bool cw_station_ = false;
  std::string line_;
  bool dropping_ = false;  // inside a line that has grown too long
  bool closed_ = false;
};

// The Hamlib name of a mode ("USB", "LSB", "CW", "CWR", "AM", "SAM", "SAH",
// "SAL", "FM") and the mode of a Hamlib name (the data modes PKTUSB and
// PKTLSB are taken as USB and LSB), or nothing.
std::string_view hamlib_mode_name(Mode mode);
std::optional<Mode> mode_from_hamlib_name(std::string_view name);

}  // namespace zerbin
