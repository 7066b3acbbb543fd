// zerbin: the receiver window. With no options it records the I/Q signal
// from the default sound input and plays on the default output.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/alsa_audio_in.h"
#include "platform/audio/alsa_audio_out.h"
#include "platform/audio/record_played.h"
#include "platform/audio/wav_check.h"
#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/wav_recorder.h"
#include "platform/audio/stream_format.h"
#include "ui/device_menu.h"
#include "ui/player_control.h"
#include "ui/recording_control.h"
#include "ui/tform1.h"

namespace {

constexpr const char* kUsage =
    "usage: zerbin [--iq-file FILE] [--record FILE] [--record-iq FILE]\n"
    "              [--input DEVICE] [--output DEVICE]\n"
    "\n"
    "The receiver window. Settings are read from zerbin.ini in the current folder.\n"
    "\n"
    "  --iq-file FILE  take the I/Q input from a recording (stereo 16-bit WAV at the\n"
    "                  settings' sample rate, I left, Q right) instead of the sound\n"
    "                  card; it is played in real time and starts over at its end\n"
    "  --record FILE   also write what is played to FILE (mono 16-bit WAV, 8000 Hz)\n"
    "  --record-iq FILE  also write the I/Q input as it arrives to FILE (stereo\n"
    "                  16-bit WAV, RF64 past 4 GB) with SigMF metadata beside it\n"
    "  --input DEVICE  record from this ALSA device (default, pulse, hw:CARD=X,DEV=0,\n"
    "                  plughw:1, ...) instead of the one chosen in the window\n"
    "  --output DEVICE play on this ALSA device\n"
    "  --help          show this text\n";

struct Options {
  std::string iq_file;
  std::string record_file;
  std::string record_iq_file;
  std::string input_device;
  std::string output_device;
};

// Returns false (after saying why) when the command line is not usable.
bool parse_options(int argc, char** argv, Options& options, bool& help) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    }
    std::string* target = arg == "--iq-file"     ? &options.iq_file
                          : arg == "--record"    ? &options.record_file
                          : arg == "--record-iq" ? &options.record_iq_file
                          : arg == "--input"     ? &options.input_device
                          : arg == "--output"    ? &options.output_device
                                                 : nullptr;
    if (target == nullptr) {
      std::fprintf(stderr, "zerbin: unknown option '%s'\n\n%s", arg.c_str(), kUsage);
      return false;
    }
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      const char* what = arg == "--input" || arg == "--output" ? "a device name" : "a file name";
      std::fprintf(stderr, "zerbin: %s needs %s\n\n%s", arg.c_str(), what, kUsage);
      return false;
    }
    *target = argv[++i];
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is read before the display is opened, so that --help
  // and a mistyped option answer on any terminal.
  Options options;
  bool help = false;
  if (!parse_options(argc, argv, options, help)) return 2;
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  // The output plays 8000 Hz mono; a recording that cannot be made stops
  // the program before it starts rather than losing what was asked for.
  zerbin::WavRecorder recorder;
  zerbin::TForm1::AudioHook record_hook;
  if (!options.record_file.empty()) {
    const std::string error = recorder.open(options.record_file, 8000, 1);
    if (!error.empty()) {
      std::fprintf(stderr, "zerbin: %s\n", error.c_str());
      return 1;
    }
    record_hook = [&recorder](zerbin::TAudioIn&, zerbin::TAudioOut& out) {
      zerbin::record_played(out, recorder);
    };
  }

  // The I/Q recording's rate comes with start-up; whether the file can be
  // written at all is known now.
  if (!options.record_iq_file.empty()) {
    zerbin::WavRecorder probe;
    const std::string error = probe.open(options.record_iq_file, 8000, 2);
    if (!error.empty()) {
      std::fprintf(stderr, "zerbin: %s\n", error.c_str());
      return 1;
    }
  }

  QApplication app(argc, argv);
  std::unique_ptr<zerbin::TAudioIn> audio_in;
  zerbin::WavFileAudioIn* iq_file = nullptr;
  const std::string input_device = zerbin::chosen_device(options.input_device, zerbin::kInputDeviceKey);
  if (options.iq_file.empty()) {
    auto card = std::make_unique<zerbin::AlsaAudioIn>();
    card->Device = input_device;
    audio_in = std::move(card);
  } else {
    auto file = std::make_unique<zerbin::WavFileAudioIn>(options.iq_file);
    iq_file = file.get();
    audio_in = std::move(file);
  }
  auto audio_out = std::make_unique<zerbin::AlsaAudioOut>();
  audio_out->Device = zerbin::chosen_device(options.output_device, zerbin::kOutputDeviceKey);
  const bool devices_chosen = !input_device.empty() || !audio_out->Device.empty();

  // A device the user chose that cannot be opened is named in the window
  // as well; without a choice the receiver behaves as it always has.
  std::string device_problems;
  std::optional<zerbin::AudioProblemListener> listen;
  if (devices_chosen) {
    listen.emplace([&device_problems](const std::string& text) {
      device_problems += (device_problems.empty() ? "" : "\n") + text;
    });
  }
  zerbin::TForm1 Form1(std::move(audio_in), std::move(audio_out), {}, record_hook);
  listen.reset();

  zerbin::DeviceMenu devices(Form1);
  zerbin::RecordingControl recording(Form1);
  std::optional<zerbin::PlayerControl> player;
  if (iq_file != nullptr) player.emplace(Form1, *iq_file);
  if (!options.record_iq_file.empty()) {
    const std::string error = recording.start_iq(options.record_iq_file, false);
    if (!error.empty()) return 1;  // already said on standard error
  }

  // A recording that does not fit the receiver is worth a word on screen:
  // the window would otherwise just stay silent.
  if (!options.iq_file.empty() && Form1.receiver().state.sample_rate > 0) {
    const std::string problem =
        zerbin::check_iq_file(options.iq_file, Form1.receiver().state.sample_rate);
    if (!problem.empty()) {
      QMessageBox::critical(&Form1, zerbin::kProgramName, QString::fromStdString(problem));
    }
  }

  Form1.show();
  if (!device_problems.empty()) zerbin::show_device_problem(&Form1, device_problems);
  return app.exec();
}
