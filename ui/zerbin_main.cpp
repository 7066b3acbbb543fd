// zerbin: the receiver window. With no options it records the I/Q signal
// from the default sound input and plays on the default output.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/audio/alsa_audio_in.h"
#include "platform/audio/alsa_audio_out.h"
#include "platform/audio/record_played.h"
#include "platform/audio/wav_check.h"
#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/wav_recorder.h"
#include "platform/toolkit/whole_pixel_scaling.h"
#include "ui/tform1.h"

namespace {

constexpr const char* kUsage =
    "usage: zerbin [--iq-file FILE] [--record FILE]\n"
    "\n"
    "The receiver window. Settings are read from zerbin.ini in the current folder.\n"
    "\n"
    "  --iq-file FILE  take the I/Q input from a recording (stereo 16-bit WAV at the\n"
    "                  settings' sample rate, I left, Q right) instead of the sound\n"
    "                  card; it is played in real time and starts over at its end\n"
    "  --record FILE   also write what is played to FILE (mono 16-bit WAV, 8000 Hz)\n"
    "  --help          show this text\n";

struct Options {
  std::string iq_file;
  std::string record_file;
};

// Returns false (after saying why) when the command line is not usable.
bool parse_options(int argc, char** argv, Options& options, bool& help) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    }
    std::string* target = arg == "--iq-file" ? &options.iq_file
                          : arg == "--record" ? &options.record_file
                                              : nullptr;
    if (target == nullptr) {
      std::fprintf(stderr, "zerbin: unknown option '%s'\n\n%s", arg.c_str(), kUsage);
      return false;
    }
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      std::fprintf(stderr, "zerbin: %s needs a file name\n\n%s", arg.c_str(), kUsage);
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

  zerbin::use_whole_device_pixel_ratios();
  QApplication app(argc, argv);
  std::unique_ptr<zerbin::TAudioIn> audio_in;
  if (options.iq_file.empty()) {
    audio_in = std::make_unique<zerbin::AlsaAudioIn>();
  } else {
    audio_in = std::make_unique<zerbin::WavFileAudioIn>(options.iq_file);
  }

  zerbin::TForm1 Form1(std::move(audio_in), std::make_unique<zerbin::AlsaAudioOut>(), {},
                       record_hook);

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
  return app.exec();
}
