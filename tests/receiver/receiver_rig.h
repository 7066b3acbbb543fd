#pragma once

// Test scaffolding for the receiver: a fresh working folder per test (the
// receiver reads ./zerbin.ini), settings texts, audio components that
// record what start-up does with them, and byte buffers of I/Q frames.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio_component.h"
#include "receiver/headless_window.h"
#include "receiver/receiver.h"

namespace zerbin::test {

// Runs every test in a new empty folder and removes it afterwards.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

// Files in the current folder, byte for byte.
void write_file(const std::string& name, const std::string& bytes);
std::string read_file(const std::string& name);

using Settings = std::vector<std::pair<std::string, std::string>>;

// samplefrequenz 32000, LO_QRG 7074, delay 0, gain 1, cwu 500, cwo 1000,
// ssbu 300, ssbo 2700.
Settings default_settings();
// The same with one key's value replaced (or the key left out when value
// is nullptr).
Settings with(Settings settings, const std::string& key, const char* value);
// name=value lines ending in CR LF.
std::string ini_text(const Settings& settings);

// An input component that counts its starts and remembers the settings it
// was started with.
class RecordingAudioIn : public TAudioIn {
 public:
  bool Start() override;
  int starts = 0;
  std::int32_t started_rate = 0;
  std::int32_t started_buffer_size = 0;
  std::function<void()> on_start;
  void SetWakeUpsPerBuffer(int count) override { wake_ups = count; }
  int wake_ups = 1;
};

// An output component that, as the sound-card component does, asks for all
// of its buffers inside Start() and remembers what it was given.
class RecordingAudioOut : public TAudioOut {
 public:
  RecordingAudioOut();
  bool Start() override;
  int starts = 0;
  std::vector<std::vector<std::uint8_t>> filled;
  std::function<void()> on_start;
};

// The receiver on a headless window and recording audio components.
struct Rig {
  HeadlessWindow window;
  RecordingAudioIn audio_in;
  RecordingAudioOut audio_out;
  Receiver rx{window, audio_in, audio_out};
};

struct Frame {
  std::int16_t i;
  std::int16_t q;
};

// 16-bit little-endian I/Q frames as the sound card delivers them.
std::vector<std::uint8_t> frame_bytes(const std::vector<Frame>& frames);

// A complex tone at `hz` from the band's centre plus a little deterministic
// noise, so that every filter has something to chew on.
std::vector<Frame> tone_frames(int count, double hz, double rate, double amplitude);

// Feeds one buffer; returns the handler's result.
bool feed(Receiver& rx, std::vector<std::uint8_t>& bytes);
bool feed(Receiver& rx, std::vector<std::uint8_t>& bytes, std::int32_t size);

// Coefficient 0 = 1, the rest 0: the filter passes its input unchanged
// (rounded to a whole number).
void make_identity(FilterArray& coefficients);
// Trim and SSB filters all identities: the output is round(I' + sign Q').
void make_path_transparent(Receiver& rx);

}  // namespace zerbin::test
