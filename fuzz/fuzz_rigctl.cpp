// The rigctl command parser on any bytes a client may send, against a
// small receiver. Whatever arrives: the answers are whole lines, the
// receiver stays tuned inside its band, and the answers and the receiver
// are the same whether the bytes come at once or split (at a place the
// first byte chooses), as a network splits them. The first byte's top bit
// switches the station's frequency in CW on.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "receiver/rigctl_protocol.h"
#include "tests/station/fake_receiver.h"

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "fuzz_rigctl: %s\n", what);
  std::abort();
}

// A radio that takes every frequency, so the driving path runs too.
struct Radio : zerbin::FrontEnd {
  bool drive_to(std::int64_t hz) override { return hz > 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cut = data[0] % size;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  zerbin::test::FakeReceiver whole_receiver, split_receiver;
  Radio radio;
  zerbin::RigctlSession whole(whole_receiver, &radio), split(split_receiver, &radio);
  whole.set_cw_station((data[0] & 0x80) != 0);
  split.set_cw_station((data[0] & 0x80) != 0);
  std::string whole_out, split_out;
  const bool whole_open = whole.feed(bytes, whole_out);
  bool split_open = split.feed(bytes.substr(0, cut), split_out);
  if (split_open) split_open = split.feed(bytes.substr(std::min(cut, bytes.size())), split_out);

  if (!whole_out.empty() && whole_out.back() != '\n') fault("an answer is not a whole line");
  if (whole_out != split_out || whole_open != split_open) fault("split input answered otherwise");
  const zerbin::ReceiverStatus a = whole_receiver.status(), b = split_receiver.status();
  if (a.frequency_hz() != b.frequency_hz() || a.mode != b.mode || a.ssb_high != b.ssb_high ||
      a.cw_low != b.cw_low || a.cw_high != b.cw_high) {
    fault("split input changed the receiver otherwise");
  }
  if (a.tune_offset < -a.sample_rate / 2 || a.tune_offset > a.sample_rate / 2) {
    fault("tuned outside the band");
  }
  return 0;
}
