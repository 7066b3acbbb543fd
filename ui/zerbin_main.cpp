// zerbin: the receiver window. With no options it records the I/Q signal
// from the default sound input and plays on the default output.

#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/alsa_audio_in.h"
#include "platform/audio/alsa_audio_out.h"
#include "platform/audio/audio_thread.h"
#include "platform/audio/handler_lock.h"
#include "platform/audio/input_switch.h"
#include "platform/audio/record_played.h"
#include "platform/audio/sigmf_meta.h"
#include "platform/audio/sound_device_list.h"
#include "platform/audio/sound_file.h"
#include "platform/audio/wav_check.h"
#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/stream_format.h"
#include "platform/audio/wav_recorder.h"
#include "platform/cli/command_line.h"
#include "platform/cli/program_exit.h"
#include "platform/toolkit/whole_pixel_scaling.h"
#include "ui/device_menu.h"
#include "ui/device_notice.h"
#include "ui/recording_opener.h"
#include "ui/recording_control.h"
#include "ui/left_off.h"
#include "ui/memory_control.h"
#include "ui/station_control.h"
#include "ui/station_options.h"
#include "ui/tform1.h"
#include "ui/window_application.h"
#include "ui/window_place.h"

namespace {

struct Options {
  std::string iq_file;
  std::string record_file;
  std::string record_iq_file;
  std::string input_device;
  std::string output_device;
  zerbin::StationOptions station;
};

// zerbin's own options, and Qt's window options (-platform offscreen ...)
// let through for QApplication.
const zerbin::cli::ProgramInfo kProgram = {
    "zerbin", "[OPTION]...",
    "The receiver window. Settings are read from zerbin.ini in the current folder.\n"
    "Qt's own options (-platform NAME, -style NAME, -geometry WxH+X+Y, ...) are\n"
    "passed on to Qt."};

void declare_options(zerbin::cli::CommandLine& line) {
  line.option({"i", "iq-file", "FILE",
               "take the I/Q input from a recording (stereo WAV, RF64 or FLAC at the "
               "settings' sample rate, I left, Q right) instead of the sound card; it is "
               "played in real time and starts over at its end (see the Player menu); "
               "a SigMF recording is named by its .sigmf-meta or .sigmf-data file",
               "the sound card"});
  line.option({"r", "record", "FILE",
               "also write what is played to FILE (mono 16-bit WAV, 8000 Hz)", "none"});
  line.option({"", "record-iq", "FILE",
               "also write the I/Q input as it arrives to FILE (stereo 16-bit WAV, RF64 "
               "past 4 GB) with SigMF metadata beside it (FILE's stem .sigmf-meta)",
               "none"});
  line.option({"", "input", "DEVICE",
               "record from this ALSA device (default, pulse, hw:CARD=X,DEV=0, plughw:1, ...)",
               "the one chosen in the window's Devices menu, else default"});
  line.option({"", "output", "DEVICE", "play on this ALSA device",
               "the one chosen in the window's Devices menu, else default"});
  line.option({"", "list-devices", "",
               "print the sound devices, one a line (input or output, a tab, the name for "
               "--input/--output, a tab, the description), and exit",
               ""});
  zerbin::declare_station_options(line);
  line.accept_qt_gui_options();
}

// Reads the parsed options; a usage error gives its exit status.
int read_options(const zerbin::cli::CommandLine& line, Options& options) {
  options.iq_file = line.value("iq-file").value_or("");
  options.record_file = line.value("record").value_or("");
  options.record_iq_file = line.value("record-iq").value_or("");
  options.input_device = line.value("input").value_or("");
  options.output_device = line.value("output").value_or("");
  if ((line.is_set("iq-file") && options.iq_file.empty()) ||
      (line.is_set("record") && options.record_file.empty())) {
    return line.usage_error("a file name is empty");
  }
  if (zerbin::cli::is_stdio(options.iq_file)) {
    return line.usage_error(
        "--iq-file cannot read standard input: the recording is played in a loop");
  }
  return zerbin::read_station_options(line, options.station);
}

// The files the recordings would write, each with the option that names it.
std::vector<std::pair<std::string, std::string>> output_files(const Options& options) {
  std::vector<std::pair<std::string, std::string>> outputs;
  if (!options.record_file.empty()) outputs.emplace_back("--record", options.record_file);
  if (!options.record_iq_file.empty()) {
    outputs.emplace_back("--record-iq", options.record_iq_file);
    outputs.emplace_back("--record-iq", zerbin::sigmf_meta_path(options.record_iq_file));
  }
  return outputs;
}

// A recording never writes over the recording being played (through a
// link or another spelling too), nor two recordings into one file. Empty,
// or what is wrong.
std::string clashing_files(const Options& options) {
  const auto outputs = output_files(options);
  if (!options.iq_file.empty()) {
    for (const std::string& read : zerbin::recording_files(options.iq_file)) {
      for (const auto& [option, written] : outputs) {
        if (zerbin::same_file(read, written)) {
          return "'" + read + "' is both the input (--iq-file) and the output (" + option + ")";
        }
      }
    }
  }
  for (std::size_t a = 0; a < outputs.size(); ++a) {
    for (std::size_t b = a + 1; b < outputs.size(); ++b) {
      if (outputs[a].first != outputs[b].first &&
          zerbin::same_file(outputs[a].second, outputs[b].second)) {
        return "--record and --record-iq write the same file '" + outputs[a].second + "'";
      }
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is read before the display is opened, so that --help
  // and a mistyped option answer on any terminal.
  zerbin::cli::CommandLine line(kProgram);
  declare_options(line);
  Options options;
  if (const int status = line.parse(argc, argv); status != zerbin::cli::CommandLine::kRun) {
    return status;
  }
  if (const int status = read_options(line, options); status != zerbin::cli::CommandLine::kRun) {
    return status;
  }

  if (line.is_set("list-devices")) {
    std::fputs(zerbin::sound_device_lines().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  if (const std::string clash = clashing_files(options); !clash.empty()) {
    return zerbin::cli::fail("zerbin", clash);
  }

  // The output plays 8000 Hz mono; a recording that cannot be made stops
  // the program before it starts rather than losing what was asked for.
  zerbin::WavRecorder recorder;
  zerbin::TForm1::AudioHook record_hook;
  if (!options.record_file.empty()) {
    const std::string error = recorder.open(options.record_file, 8000, 1);
    if (!error.empty()) {
      return zerbin::cli::fail("zerbin", error);
    }
    record_hook = [&recorder](zerbin::TAudioIn&, zerbin::TAudioOut& out) {
      zerbin::record_played(out, recorder);
    };
  }

  // The I/Q recording's rate comes with start-up; whether the file can be
  // written at all is known now, without touching what it holds.
  if (!options.record_iq_file.empty()) {
    const std::string problem = zerbin::writable_problem(options.record_iq_file);
    if (!problem.empty()) {
      return zerbin::cli::fail("zerbin", "WAV file \"" + options.record_iq_file +
                                             "\" cannot be written: " + problem);
    }
  }

  // Qt sees its own options only, written as it reads them.
  std::vector<std::string> qt_args = line.qt_arguments();
  std::vector<char*> qt_argv;
  for (std::string& a : qt_args) qt_argv.push_back(a.data());
  qt_argv.push_back(nullptr);
  int qt_argc = static_cast<int>(qt_args.size());
  zerbin::use_whole_device_pixel_ratios();
  zerbin::WindowApplication app(qt_argc, qt_argv.data());
  // The sound devices' handlers and the signal path run here, apart from
  // the painting; it outlives the window.
  zerbin::AudioThread audio_thread;
  // The installed theme icon where there is one, else the built-in copy.
  QIcon built_in;
  built_in.addFile(QStringLiteral(":/icons/zerbin-64.png"));
  built_in.addFile(QStringLiteral(":/icons/zerbin-256.png"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zerbin"), built_in));
  // The sound card, or a recording in its place (from the command line,
  // or opened in the window later).
  const std::string input_device =
      zerbin::chosen_device(options.input_device, zerbin::kInputDeviceKey);
  auto card = std::make_unique<zerbin::AlsaAudioIn>();
  card->Device = input_device;
  zerbin::AlsaAudioIn* card_in = card.get();
  auto input = std::make_unique<zerbin::InputSwitch>(std::move(card), [card_in] { card_in->Stop(); });
  zerbin::InputSwitch* input_switch = input.get();
  if (!options.iq_file.empty()) input->begin_with_file(options.iq_file);
  std::unique_ptr<zerbin::TAudioIn> audio_in = std::move(input);
  auto audio_out = std::make_unique<zerbin::AlsaAudioOut>();
  audio_out->Device = zerbin::chosen_device(options.output_device, zerbin::kOutputDeviceKey);
  const bool devices_chosen =
      (options.iq_file.empty() && !input_device.empty()) || !audio_out->Device.empty();

  // A device the user chose that cannot be opened is named in the window
  // as well; without a choice the receiver behaves as it always has.
  std::string device_problems;
  std::optional<zerbin::AudioProblemListener> listen;
  if (devices_chosen) {
    listen.emplace([&device_problems](const std::string& text) {
      device_problems += (device_problems.empty() ? "" : "\n") + text;
    });
  }
  // Outside the event loop this thread holds the receiver as an event
  // would: while the window and its parts are made and taken apart.
  std::optional<zerbin::HandlerLock::Scope> outside_events;
  outside_events.emplace();
  zerbin::TForm1 Form1(std::move(audio_in), std::move(audio_out), {}, record_hook,
                       &audio_thread);
  listen.reset();

  // The extras of the spectrum's context menu.
  zerbin::DeviceMenu devices(Form1);
  zerbin::DeviceNotice device_notice(Form1);
  zerbin::RecordingControl recording(Form1);
  zerbin::RecordingOpener recordings(Form1, *input_switch);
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

  // The radio and the rigctl server: a problem is named, the receiver runs on.
  // Where the user left off comes back once a radio is linked.
  zerbin::LeftOff left_off(Form1, Form1.commands());
  zerbin::StationControl station(Form1, Form1.commands());
  if (const std::string problem = station.start(options.station); !problem.empty()) {
    std::fprintf(stderr, "zerbin: %s\n", problem.c_str());
    device_problems += (device_problems.empty() ? "" : "\n") + problem;
  }
  zerbin::MemoryControl memories(Form1, Form1.commands());
  left_off.restore();

  zerbin::fit_to_screen(Form1);
  Form1.show();
  if (!device_problems.empty()) zerbin::show_device_problem(&Form1, device_problems);
  outside_events.reset();
  const int status = app.exec();
  outside_events.emplace();
  return status;
}
