#include "receiver/rigctl_protocol.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "receiver/station_frequency.h"

namespace zerbin {

namespace {

// Hamlib's names and mode bits (RIG_MODE_*): what goes over the wire.
struct HamlibMode {
  std::string_view name;
  Mode mode;
};
constexpr std::array kHamlibModes = {
    HamlibMode{"USB", Mode::usb},       HamlibMode{"LSB", Mode::lsb},
    HamlibMode{"CW", Mode::cw_upper},   HamlibMode{"CWR", Mode::cw_lower},
    HamlibMode{"AM", Mode::am},         HamlibMode{"SAM", Mode::sam},
    HamlibMode{"SAH", Mode::sam_upper}, HamlibMode{"SAL", Mode::sam_lower},
    HamlibMode{"FM", Mode::nfm},
};
// A frequency beyond this is no radio frequency (and would not fit the
// receiver's kHz arithmetic).
constexpr double kHighestHz = 1e12;

// USB | LSB | CW | CWR: the modes every zerbin has.
constexpr const char* kModeBits = "0x8e";

// The answer to \dump_state in the layout Hamlib's netrigctl backend reads
// (protocol 1): receive range 10 kHz to 10 GHz (a radio may move the band
// anywhere), no transmit range, a 10 Hz step, the usual SSB and CW filters,
// nothing else, then the named capabilities up to "done".
std::string dump_state_text() {
  std::string text = "1\n2\n0\n";
  text += "10000.000000 10000000000.000000 ";
  text += kModeBits;
  text += " -1 -1 0x1 0x1\n0 0 0 0 0 0 0\n";  // receive ranges
  text += "0 0 0 0 0 0 0\n";                   // transmit ranges
  text += std::string(kModeBits) + " 10\n0 0\n";  // tuning steps
  text += "0xc 2400\n0x82 500\n0 0\n";          // filters: SSB, CW
  text += "0\n0\n0\n0\n";                       // RIT, XIT, IF shift, announces
  text += "\n\n";                               // preamps, attenuators
  for (int i = 0; i < 6; ++i) text += "0x0\n";  // functions, levels, parameters
  text +=
      "vfo_ops=0x0\nptt_type=0x0\ntargetable_vfo=0x0\nhas_set_vfo=1\nhas_get_vfo=1\n"
      "has_set_freq=1\nhas_get_freq=1\nhas_set_conf=0\nhas_get_conf=0\n"
      "has_power2mW=0\nhas_mW2power=0\ntimeout=0\nrig_model=2\ndone\n";
  return text;
}

// AM, SAM and FM: the channel width in use, so that the width a client
// sets reads back as it was taken.
std::int32_t passband_of(const ReceiverStatus& s) {
  if (is_cw(s.mode)) return s.cw_high - s.cw_low;
  return is_ssb(s.mode) ? s.ssb_high - s.ssb_low : s.carrier_channel;
}

// Whole token as a number, nothing else.
template <class T>
std::optional<T> number(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<std::int64_t> frequency_hz(std::string_view text) {
  const std::optional<double> hz = number<double>(text);
  if (!hz || !std::isfinite(*hz) || *hz <= 0 || *hz >= kHighestHz) return std::nullopt;
  return std::llround(*hz);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// What a command hands back: its named values (in order) and its result.
struct Reply {
  std::vector<std::pair<std::string_view, std::string>> values;
  RigctlResult result = RigctlResult::ok;
  bool close = false;
};

using Args = std::vector<std::string_view>;

// What a command works on.
struct Target {
  ReceiverCommands& receiver;
  FrontEnd* front_end;
  bool cw_station;  // frequencies in CW are the station's (station_frequency.h)
};

struct Command {
  char short_name;            // 0: long name only
  std::string_view long_name;  // without the backslash
  bool is_set;                // answers with the result code alone
  std::size_t args;           // how many arguments it takes
  void (*run)(const Target&, const Args&, Reply&);
};

void get_freq(const Target& t, const Args&, Reply& reply) {
  reply.values.emplace_back("Frequency",
                            std::to_string(named_frequency_hz(t.receiver.status(), t.cw_station)));
}

void set_freq(const Target& t, const Args& args, Reply& reply) {
  std::optional<std::int64_t> hz = frequency_hz(args[0]);
  if (hz) hz = dial_for_named_hz(t.receiver.status(), t.cw_station, *hz);
  if (!hz || *hz <= 0) {
    reply.result = RigctlResult::invalid;
  } else if (!t.receiver.tune_frequency(*hz) &&
             (t.front_end == nullptr || !t.front_end->drive_to(*hz))) {
    reply.result = RigctlResult::invalid;  // outside the band, and no radio to move it
  }
}

void get_mode(const Target& t, const Args&, Reply& reply) {
  const ReceiverStatus s = t.receiver.status();
  reply.values.emplace_back("Mode", std::string(hamlib_mode_name(s.mode)));
  reply.values.emplace_back("Passband", std::to_string(passband_of(s)));
}

// The passband: -1 keeps it, 0 keeps the mode's usual one (the sliders',
// or the channel picked), a width sets the SSB upper edge or the CW width
// as the slider would, or picks the nearest channel width AM, SAM or FM
// offers.
void set_mode(const Target& t, const Args& args, Reply& reply) {
  ReceiverCommands& r = t.receiver;
  const std::optional<Mode> mode = mode_from_hamlib_name(args[0]);
  const std::optional<std::int64_t> passband = number<std::int64_t>(args[1]);
  if (!mode || !passband || *passband < -1) {
    reply.result = RigctlResult::invalid;
    return;
  }
  if (!r.set_mode(*mode)) {
    reply.result = RigctlResult::not_available;
    return;
  }
  if (*passband <= 0) return;
  const auto width = static_cast<std::int32_t>(std::min<std::int64_t>(*passband, INT32_MAX / 2));
  const ReceiverStatus s = r.status();
  if (is_cw(s.mode)) {
    r.set_cw_width(width);
  } else if (is_ssb(s.mode)) {
    r.set_ssb_high(s.ssb_low + width);
  } else {
    r.set_carrier_channel(width);
  }
}

void get_vfo(const Target&, const Args&, Reply& reply) {
  reply.values.emplace_back("VFO", "VFOA");
}

// One receiver, one VFO: the names a client may use for it are taken.
void set_vfo(const Target&, const Args& args, Reply& reply) {
  for (std::string_view name : {"VFOA", "currVFO", "Main", "MainA", "VFO", "RX"}) {
    if (args[0] == name) return;
  }
  reply.result = RigctlResult::invalid;
}

void get_ptt(const Target&, const Args&, Reply& reply) {
  reply.values.emplace_back("PTT", "0");
}

// A receiver never transmits: "receive" is taken, anything else is not.
void set_ptt(const Target&, const Args& args, Reply& reply) {
  if (args[0] != "0") reply.result = RigctlResult::not_available;
}

void get_split_vfo(const Target&, const Args&, Reply& reply) {
  reply.values.emplace_back("Split", "0");
  reply.values.emplace_back("TX VFO", "VFOA");
}

// 0: the client names no VFO in its commands.
void chk_vfo(const Target&, const Args&, Reply& reply) {
  reply.values.emplace_back("ChkVFO", "0");
}

void dump_state(const Target&, const Args&, Reply& reply) {
  std::string text = dump_state_text();
  text.pop_back();  // the answer's own line end follows
  reply.values.emplace_back("", std::move(text));
}

void get_powerstat(const Target&, const Args&, Reply& reply) {
  reply.values.emplace_back("Power Status", "1");
}

void get_lock_mode(const Target&, const Args&, Reply& reply) {
  reply.values.emplace_back("Locked", "0");
}

void quit(const Target&, const Args&, Reply& reply) { reply.close = true; }

constexpr std::array kCommands = {
    Command{'f', "get_freq", false, 0, get_freq},
    Command{'F', "set_freq", true, 1, set_freq},
    Command{'m', "get_mode", false, 0, get_mode},
    Command{'M', "set_mode", true, 2, set_mode},
    Command{'v', "get_vfo", false, 0, get_vfo},
    Command{'V', "set_vfo", true, 1, set_vfo},
    Command{'t', "get_ptt", false, 0, get_ptt},
    Command{'T', "set_ptt", true, 1, set_ptt},
    Command{'s', "get_split_vfo", false, 0, get_split_vfo},
    Command{0, "chk_vfo", false, 0, chk_vfo},
    Command{0, "dump_state", false, 0, dump_state},
    Command{0, "get_powerstat", false, 0, get_powerstat},
    Command{0, "get_lock_mode", false, 0, get_lock_mode},
    Command{'q', "quit", true, 0, quit},
    Command{'Q', "quit", true, 0, quit},
};

const Command* find_command(std::string_view name) {
  for (const Command& c : kCommands) {
    if (name.size() == 1 && c.short_name == name[0]) return &c;
    if (name.size() > 1 && name[0] == '\\' && name.substr(1) == c.long_name) return &c;
  }
  return nullptr;
}

std::string result_line(RigctlResult result) {
  return "RPRT " + std::to_string(static_cast<int>(result)) + "\n";
}

}  // namespace

std::string_view hamlib_mode_name(Mode mode) {
  for (const HamlibMode& m : kHamlibModes) {
    if (m.mode == mode) return m.name;
  }
  return "USB";
}

std::optional<Mode> mode_from_hamlib_name(std::string_view name) {
  if (name == "PKTUSB") return Mode::usb;
  if (name == "PKTLSB") return Mode::lsb;
  for (const HamlibMode& m : kHamlibModes) {
    if (m.name == name) return m.mode;
  }
  return std::nullopt;
}

std::string RigctlSession::answer(std::string_view line) {
  Args args = words(line);
  if (args.empty()) return {};
  // The extended form: a leading '+' separates the answer's lines with line
  // ends, ';', '|' or ',' with that character.
  char separator = 0;
  if (std::string_view("+;|,").find(args[0][0]) != std::string_view::npos) {
    separator = args[0][0] == '+' ? '\n' : args[0][0];
    args[0].remove_prefix(1);
    if (args[0].empty()) args.erase(args.begin());
    if (args.empty()) return result_line(RigctlResult::not_available);
  }
  const Command* command = find_command(args[0]);
  if (command == nullptr) return result_line(RigctlResult::not_available);
  args.erase(args.begin());
  Reply reply;
  if (args.size() != command->args) {
    reply.result = RigctlResult::invalid;
  } else {
    command->run({receiver_, front_end_, cw_station_}, args, reply);
  }
  if (reply.close) {
    closed_ = true;
    return {};
  }

  std::string out;
  if (separator != 0) {
    out += command->long_name;
    out += ':';
    for (std::string_view a : args) {
      out += ' ';
      out += a;
    }
    out += separator;
  }
  if (reply.result == RigctlResult::ok) {
    for (const auto& [label, value] : reply.values) {
      if (separator != 0 && !label.empty()) {
        out += label;
        out += ": ";
      }
      out += value;
      out += separator != 0 ? separator : '\n';
    }
  }
  // The short form of a query answers its values alone; a change, an
  // error and every extended answer end with the result code.
  if (separator != 0 || command->is_set || reply.result != RigctlResult::ok) {
    out += result_line(reply.result);
  }
  return out;
}

bool RigctlSession::feed(std::string_view bytes, std::string& out) {
  while (!closed_ && !bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view part = bytes.substr(0, end);
    if (!dropping_) {
      if (line_.size() + part.size() > kMaxLine) {
        out += result_line(RigctlResult::invalid);
        dropping_ = true;
        line_.clear();
      } else {
        line_.append(part);
      }
    }
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
    if (!dropping_) out += answer(line_);
    dropping_ = false;
    line_.clear();
  }
  return !closed_;
}

}  // namespace zerbin
