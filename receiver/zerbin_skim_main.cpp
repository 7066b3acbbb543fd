// zerbin-skim: every CW signal of an I/Q recording decoded at once. At the
// end one line per signal, by frequency:
//   offset Hz TAB frequency kHz TAB WPM TAB SNR dB (in 500 Hz) TAB text
// --follow prints each word as it comes (offset TAB word), --spots the
// DX-cluster lines of callsigns heard calling CQ or signing, and
// --spot-server serves those lines to loggers over telnet.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <charconv>
#include <functional>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/cli/command_line.h"
#include "platform/cli/program_exit.h"
#include "platform/errors/app_error.h"
#include "receiver/cw_skimmer.h"
#include "receiver/cw_spotter.h"
#include "receiver/listen_address.h"
#include "receiver/skim_input.h"
#include "receiver/skim_transcript.h"
#include "receiver/spot_server.h"

namespace {

constexpr const char* kProgram = "zerbin-skim";

// Each option gives a short name, a long name, an argument name, a help text and the text shown
// for when the option is not given.
void declare_options(zerbin::cli::CommandLine& line) {
  line.option({"l", "lo", "KHZ",
               "the radio's LO in kHz (a decimal number with '.'): frequencies are LO + offset",
               "the SigMF recording's, else LO_QRG of ./zerbin.ini"});
  line.option({"f", "follow", "", "print each decoded word as it comes: offset Hz TAB word", ""});
  line.option({"s", "spots", "",
               "print a DX-cluster spot line for each callsign heard calling CQ or signing", ""});
  line.option({"", "spotter", "CALL", "the spotter's name in the spot lines", "ZERBIN-#"});
  line.option({"", "spot-server", "[ADDR:]PORT",
               "serve the spot lines as a DX-cluster telnet node (a login prompt, then the "
               "spots) on this port, of 127.0.0.1 unless an address is named; the recording "
               "is then decoded at its own pace, as if live",
               "none"});
  line.positional("IN", "the I/Q recording: WAV, RF64 or FLAC (I left, Q right), or a SigMF "
                        "recording's .sigmf-meta or .sigmf-data; - reads standard input");
}

// Accepts only a plain fixed-point number that fills the whole text. "7030.5" gives 7030.5, but
// "1e3" stops at 'e', so end != last and it is refused. The empty text, negative values and values
// of 1e9 or more are refused too.
bool parse_khz(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  return error == std::errc() && end == last && first != last && std::isfinite(value) &&
         value >= 0.0 && value < 1e9;
}

struct Options {
  std::string input;
  std::optional<double> lo_khz;
  bool follow = false;
  bool spots = false;
  std::string spotter = "ZERBIN-#";
  std::optional<zerbin::ListenAddress> spot_server;
};

class Skim {
 public:
  // samples_ holds an eighth of a second: at 48000 Hz, 6000 complex samples. events_ gets
  // kMaxEvents slots, the count drain passes to take_events.
  Skim(const Options& options, zerbin::SkimInput& input, double lo_khz)
      : options_(options), input_(input), lo_khz_(lo_khz), spotter_(lo_khz),
        samples_(static_cast<std::size_t>(input.rate() / 8)),
        events_(zerbin::CwSkimmer::kMaxEvents) {
    if (!skimmer_.set_up(input.rate())) {
      throw zerbin::AppError("the skimmer cannot run at " + std::to_string(input.rate()) + " Hz");
    }
  }

  // Decodes an eighth of a second; false at the end of the input.
  bool step() {
    const std::int64_t got = input_.read(samples_.data(), static_cast<std::int64_t>(samples_.size()));
    if (got > 0) skimmer_.process(samples_.data(), got);
    // At the end, finish is called in place of process and drain still runs. The events that
    // finish produces are therefore handled before step returns false.
    if (got <= 0) skimmer_.finish();
    drain();
    return got > 0;
  }

  // Where each spot line goes besides standard output.
  std::function<void(const std::string&)> on_spot;

  void print_summary() const {
    // Prints one line per signal, in the order SkimTranscript::decoded gives them.
    for (const zerbin::SkimSignal& signal : transcript_.decoded()) {
      std::printf("%s\n", zerbin::SkimTranscript::line(signal, lo_khz_).c_str());
    }
    std::fflush(stdout);
  }

 private:
  void drain() {
    // Takes at most events_.size() events. Each goes into the transcript, which returns a word
    // once a word is complete.
    const int n = skimmer_.take_events(events_.data(), static_cast<int>(events_.size()));
    for (int k = 0; k < n; ++k) {
      const zerbin::SkimEvent& event = events_[static_cast<std::size_t>(k)];
      const std::optional<zerbin::SkimWord> word = transcript_.add(event);
      if (word) {
        if (options_.follow) {
          // The offset is rounded to whole Hz, so 512.6 prints as 513.
          std::printf("%ld\t%s\n", std::lround(word->offset_hz), word->word.c_str());
        }
        // A completed word may complete a spot. Its line goes to standard output only with
        // --spots, and to on_spot whenever that is set, which serve does.
        if (const std::optional<zerbin::Spot> spot = spotter_.add(*word)) {
          const std::string line = zerbin::spot_line(*spot, options_.spotter, spot_time(*spot));
          if (options_.spots) std::printf("%s\n", line.c_str());
          if (on_spot) on_spot(line);
        }
      }
      // Any event other than text makes the spotter forget what it holds for that id.
      if (event.kind != zerbin::SkimEvent::Kind::kText) spotter_.forget(event.id);
    }
    // Flushes only when this batch could have printed something, so words and spots appear as they
    // come even through a pipe.
    if (n > 0 && (options_.follow || options_.spots)) std::fflush(stdout);
  }

  // The recording's own time where it says when it began, else now.
  std::time_t spot_time(const zerbin::Spot& spot) const {
    // The recording's start plus the spot's offset into it, rounded to whole seconds: 12.6 s in
    // gives start + 13.
    if (input_.start_utc()) return static_cast<std::time_t>(*input_.start_utc() + std::llround(spot.at_seconds));
    return std::time(nullptr);
  }

  const Options& options_;
  zerbin::SkimInput& input_;
  double lo_khz_;
  zerbin::CwSkimmer skimmer_;
  zerbin::SkimTranscript transcript_;
  zerbin::CwSpotter spotter_;
  std::vector<std::complex<float>> samples_;
  std::vector<zerbin::SkimEvent> events_;
};

// Decodes at the recording's own pace (an eighth of a second per step, as
// the sound card delivers it) while the spot server sends what it spots.
int serve(const Options& options, Skim& skim) {
  int argc = 1;
  // QCoreApplication keeps references to argc and argv, so both must live until app.exec returns,
  // as these locals do.
  char name[] = "zerbin-skim";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  zerbin::SpotServer server(options.spotter);
  // listen returns an empty string on success; any other text is the error.
  if (const std::string error = server.listen(options.spot_server->address, options.spot_server->port);
      !error.empty()) {
    throw zerbin::AppError(error);
  }
  std::fprintf(stderr, "%s: spot server on %s:%u\n", kProgram, options.spot_server->address.c_str(),
               static_cast<unsigned>(server.port()));
  // From here on, each spot line also goes to the server to be sent out.
  skim.on_spot = [&server](const std::string& line) { server.send_spot(line); };
  QElapsedTimer clock;
  clock.start();
  std::int64_t steps = 0;
  int status = zerbin::cli::kExitOk;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    try {
      // Runs one step per 125 ms of elapsed time and catches up after a late timer. At 260 ms with
      // steps at 0, the steps due at 0, 125 and 250 ms run, and steps becomes 3.
      while (steps * 125 <= clock.elapsed()) {
        ++steps;
        if (!skim.step()) {
          timer.stop();
          skim.print_summary();
          server.close();
          // The last lines reach the clients before the program ends.
          QTimer::singleShot(200, &app, &QCoreApplication::quit);
          return;
        }
      }
    } catch (const zerbin::AppError& error) {
      timer.stop();
      // A decoding error stops the timer and ends the event loop, and serve returns cli::fail's
      // status.
      status = zerbin::cli::fail(kProgram, error.what());
      app.quit();
    }
  });
  // The timer fires every 20 ms, well under the 125 ms each step covers, so decoding stays close
  // to the recording's pace.
  timer.start(20);
  app.exec();
  return status;
}

int run(const Options& options) {
  zerbin::SkimInput input(options.input);
  double lo_khz = 0.0;
  // --lo comes first, then the LO the recording names, then the one from the settings.
  if (options.lo_khz) {
    lo_khz = *options.lo_khz;
  } else if (input.lo_khz()) {
    lo_khz = *input.lo_khz();
  } else {
    lo_khz = zerbin::lo_khz_from_settings();
  }
  Skim skim(options, input, lo_khz);
  if (!options.spot_server) {
    // Without a spot server, the whole input is decoded as fast as it can be read, then the
    // summary is printed.
    while (skim.step()) {
    }
    skim.print_summary();
    return zerbin::cli::kExitOk;
  }
  return serve(options, skim);
}

}  // namespace

int main(int argc, char** argv) {
  zerbin::cli::CommandLine line({kProgram, "[OPTION]... IN",
                                 "Decodes every CW signal of an I/Q recording at once. At the end it\n"
                                 "prints one line per signal, by frequency, tab-separated: offset from\n"
                                 "the LO in Hz, frequency in kHz, speed in WPM, SNR in dB (in 500 Hz),\n"
                                 "and the whole decoded text."});
  declare_options(line);
  if (const int status = line.parse(argc, argv); status != zerbin::cli::CommandLine::kRun) {
    return status;
  }
  Options options;
  options.input = line.positionals().at(0);
  options.follow = line.is_set("follow");
  options.spots = line.is_set("spots");
  if (const auto spotter = line.value("spotter")) {
    // Refuses empty names, names over 12 characters, and names holding a blank, tab, line break or
    // ':'.
    if (spotter->empty() || spotter->size() > 12 ||
        spotter->find_first_of(" \t\r\n:") != std::string::npos) {
      return line.usage_error("--spotter: a name of 1 to 12 characters without blanks or ':'");
    }
    options.spotter = *spotter;
  }
  if (const auto server = line.value("spot-server")) {
    zerbin::ListenAddress address;
    std::string error;
    if (!zerbin::parse_listen_address(*server, address, error)) {
      return line.usage_error("--spot-server: " + error);
    }
    options.spot_server = address;
  }
  if (const auto lo = line.value("lo")) {
    double khz = 0.0;
    if (!parse_khz(*lo, khz)) return line.usage_error("--lo: '" + *lo + "' is no frequency in kHz");
    options.lo_khz = khz;
  }
  try {
    // AppError and any other std::exception both end as an error exit through cli::fail.
    return run(options);
  } catch (const zerbin::AppError& error) {
    return zerbin::cli::fail(kProgram, error.what());
  } catch (const std::exception& error) {
    return zerbin::cli::fail(kProgram, error.what());
  }
}
