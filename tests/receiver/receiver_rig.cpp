/*
 * Holds the shared fixtures of the receiver tests. TempFolderTest moves each test into a new
 * temporary folder and back, so relative settings files are written there. The settings helpers
 * build and edit ordered key/value lists and turn them into CR LF text for write_file. The
 * recording audio components count their starts, and the output one pulls its buffers through
 * OnFillBuffer inside Start(). frame_bytes and tone_frames build the byte buffers that feed hands
 * to the receiver's input handler.
 */
#include "receiver_rig.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zerbin::test {

void TempFolderTest::SetUp() {
  // The old folder is kept so that TearDown can go back to it before removing the temporary one.
  previous_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "zerbin-rx-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so afterwards pattern names the created folder; a
  // failed ASSERT returns from SetUp before that folder is entered.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  std::filesystem::current_path(folder_);
}

void TempFolderTest::TearDown() {
  std::filesystem::current_path(previous_);
  // With an error_code, remove_all reports failure instead of throwing, so leftovers cannot make
  // TearDown fail.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void write_file(const std::string& name, const std::string& bytes) {
  // trunc makes a shorter text replace a longer file completely, with no tail of the old bytes
  // left behind.
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << name;
}

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  // Reads to the end of the stream; a file that is missing gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Settings default_settings() {
  return {{"samplefrequenz", "32000"}, {"LO_QRG", "7074"}, {"delay", "0"},
          {"gain", "1"},               {"cwu", "500"},     {"cwo", "1000"},
          {"ssbu", "300"},             {"ssbo", "2700"}};
}

// Only the first pair with the key is changed or erased, and the loop breaks straight after the
// erase so the invalidated iterator is never used. A key that is absent returns the list
// unchanged.
Settings with(Settings settings, const std::string& key, const char* value) {
  for (auto it = settings.begin(); it != settings.end(); ++it) {
    if (it->first != key) continue;
    if (value == nullptr) {
      settings.erase(it);
    } else {
      it->second = value;
    }
    break;
  }
  return settings;
}

std::string ini_text(const Settings& settings) {
  std::string text;
  // Pairs are written in list order; an empty list gives an empty text.
  for (const auto& [key, value] : settings) text += key + "=" + value + "\r\n";
  return text;
}

bool RecordingAudioIn::Start() {
  // Keeps the rate and buffer size the receiver set before starting, then runs the test's hook;
  // this Start never fails.
  ++starts;
  started_rate = FrameRate;
  started_buffer_size = BufferSize;
  if (on_start) on_start();
  return true;
}

RecordingAudioOut::RecordingAudioOut() {
  // Start-up may overwrite these. Read as 16-bit samples, 2000 bytes are 1000 samples.
  FrameRate = 8000;
  BufferSize = 2000;
}

bool RecordingAudioOut::Start() {
  ++starts;
  if (on_start) on_start();
  // Each buffer starts as 0xAA so bytes the handler leaves alone can be seen. A refusal on the
  // first buffer makes Start fail; a later refusal stops the filling but still counts as started.
  for (int b = 0; b < NumBuffers; ++b) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(BufferSize), 0xAA);
    std::int32_t size = BufferSize;
    if (!OnFillBuffer(buffer.data(), size)) return b > 0;
    // The handler may shrink size, and the kept buffer is cut to match.
    buffer.resize(static_cast<std::size_t>(size));
    filled.push_back(buffer);
  }
  return true;
}

std::vector<std::uint8_t> frame_bytes(const std::vector<Frame>& frames) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(frames.size() * 4);
  for (const Frame& f : frames) {
    for (std::int16_t v : {f.i, f.q}) {
      // The cast keeps the two's-complement bits, low byte first: -1 becomes FF FF and -32768
      // becomes 00 80.
      const auto u = static_cast<std::uint16_t>(v);
      bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
  }
  return bytes;
}

std::vector<Frame> tone_frames(int count, double hz, double rate, double amplitude) {
  std::vector<Frame> frames;
  // The fixed seed makes every call give the same frames.
  std::uint32_t noise = 12345;
  for (int n = 0; n < count; ++n) {
    // angle = 2π·hz·n/rate; I = cos and Q = sin make a tone at +hz.
    const double angle = 6.283185307179586 * hz * n / rate;
    noise = noise * 1664525u + 1013904223u;
    const double jitter = static_cast<double>(noise >> 24) - 128.0;
    frames.push_back({static_cast<std::int16_t>(std::lround(amplitude * std::cos(angle) + jitter)),
                      static_cast<std::int16_t>(std::lround(amplitude * std::sin(angle) - jitter))});
  }
  return frames;
}

bool feed(Receiver& rx, std::vector<std::uint8_t>& bytes) {
  return feed(rx, bytes, static_cast<std::int32_t>(bytes.size()));
}

bool feed(Receiver& rx, std::vector<std::uint8_t>& bytes, std::int32_t size) {
  return rx.AudioIn1BufferFilled(bytes.data(), size);
}

void make_identity(FilterArray& coefficients) {
  coefficients.fill(0.0);
  // Filling first clears any taps left over from an earlier design.
  coefficients[0] = 1.0;
}

void make_path_transparent(Receiver& rx) {
  // Only the trim and SSB coefficients are replaced; the CW coefficients stay as designed.
  make_identity(rx.del_i_coef);
  make_identity(rx.del_q_coef);
  make_identity(rx.ssb_i_coef);
  make_identity(rx.ssb_q_coef);
}

}  // namespace zerbin::test
