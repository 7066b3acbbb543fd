// The settings text through start-up: the input is zerbin.ini. Start-up
// either completes or stops with an AppError (anything else is a fault);
// a completed start-up runs a little signal through the receiver in each
// mode, saves the settings, and the saved file must start up again and
// save to the very same bytes.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/scratch_folder.h"
#include "platform/errors/app_error.h"
#include "receiver/headless_window.h"
#include "receiver/null_audio.h"
#include "receiver/receiver.h"

namespace {

using zerbin::AppError;
using zerbin::Receiver;

std::string read_settings_file() {
  std::ifstream in(zerbin::kSettingsFileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] void fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_settings: %s: %s\n", what, detail.c_str());
  std::abort();
}

// A short buffer of loud, changing I/Q frames: enough to run every stage
// of the signal path with the settings just read.
void run_signal(Receiver& receiver) {
  std::array<std::uint8_t, 64 * 4> frames{};
  for (std::size_t k = 0; k < frames.size(); ++k) {
    frames[k] = static_cast<std::uint8_t>(k * 37 + (k >> 3));
  }
  std::int32_t size = static_cast<std::int32_t>(frames.size());
  receiver.AudioIn1BufferFilled(frames.data(), size);
}

// Starts a receiver on the zerbin.ini in the working folder; when start-up
// completes, runs it (if asked) and saves. Returns whether start-up
// completed.
bool start_run_and_save(bool with_signal) {
  zerbin::HeadlessWindow window;
  zerbin::NullAudioIn audio_in;
  zerbin::NullAudioOut audio_out;
  Receiver receiver(window, audio_in, audio_out);
  try {
    receiver.initsys();
  } catch (const AppError&) {
    return false;
  }
  if (with_signal) {
    run_signal(receiver);
    receiver.select_usb();
    run_signal(receiver);
    receiver.select_cw();
    run_signal(receiver);
  }
  try {
    receiver.save_settings();
  } catch (const AppError& error) {
    fault("a completed start-up could not save", error.what());
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zerbin::fuzz::enter_scratch_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zerbin::fuzz::write_file(zerbin::kSettingsFileName, data, size);
  if (!start_run_and_save(true)) return 0;

  const std::string saved = read_settings_file();
  if (!start_run_and_save(false)) fault("the saved settings do not start up", saved);
  const std::string saved_again = read_settings_file();
  if (saved_again != saved) fault("saving the saved settings changes them", saved + "\n--\n" + saved_again);
  return 0;
}
