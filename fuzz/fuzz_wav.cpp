// The WAV input path: the input is an I/Q recording. The window program's
// file source checks and opens it (and refuses what does not fit with a
// message); zerbin-demod runs it through a receiver started at 8000 Hz.
// A demodulation either writes a readable 8000 Hz mono 16-bit file or
// stops with an AppError and leaves no output behind.

#include <sndfile.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_folder.h"
#include "platform/audio/wav_check.h"
#include "platform/audio/wav_file_audio_in.h"
#include "platform/errors/app_error.h"
#include "receiver/headless_window.h"
#include "receiver/null_audio.h"
#include "receiver/receiver.h"
#include "receiver/wav_demodulator.h"

namespace {

constexpr std::int32_t kRate = 8000;
constexpr const char* kInput = "in.wav";
constexpr const char* kOutput = "out.wav";
constexpr char kSettings[] =
    "samplefrequenz=8000\r\nLO_QRG=7074\r\ndelay=3\r\ngain=1.01\r\n"
    "cwu=500\r\ncwo=1000\r\nssbu=300\r\nssbo=2700\r\n";

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "fuzz_wav: %s\n", what.c_str());
  std::abort();
}

// The window program's file source: what Start() accepts must be what the
// shared check accepts.
void open_as_window_source(bool check_passed) {
  zerbin::WavFileAudioIn source(kInput);
  source.FrameRate = kRate;
  source.Stereo = true;
  source.BufferSize = kRate / 2;
  const bool started = source.Start();
  source.Stop();
  if (started != check_passed) fault("WavFileAudioIn::Start and check_iq_file disagree");
}

void demodulate() {
  zerbin::HeadlessWindow window;
  zerbin::NullAudioIn audio_in;
  zerbin::NullAudioOut audio_out;
  zerbin::Receiver receiver(window, audio_in, audio_out);
  receiver.initsys();
  std::remove(kOutput);
  try {
    zerbin::demodulate_wav(receiver, kInput, kOutput, nullptr);
  } catch (const zerbin::AppError&) {
    if (access(kOutput, F_OK) == 0) fault("a failed demodulation left its output");
    return;
  }
  SF_INFO info{};
  SNDFILE* out = sf_open(kOutput, SFM_READ, &info);
  if (!out) fault(std::string("the output cannot be read: ") + sf_strerror(nullptr));
  sf_close(out);
  if (info.samplerate != kRate || info.channels != 1 ||
      info.format != (SF_FORMAT_WAV | SF_FORMAT_PCM_16)) {
    fault("the output is not 8000 Hz mono 16-bit WAV");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);  // the file source's timer
  zerbin::fuzz::enter_scratch_folder();
  zerbin::fuzz::write_file(zerbin::kSettingsFileName,
                           reinterpret_cast<const std::uint8_t*>(kSettings), sizeof kSettings - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zerbin::fuzz::write_file(kInput, data, size);
  const bool fits = zerbin::check_iq_file(kInput, kRate).empty();
  open_as_window_source(fits);
  demodulate();
  return 0;
}
