/*
 * Declares zerbin-demod's options and their help, then turns the parsed command line into
 * DemodOptions. parse() rewrites a bare --nb, lets cli::CommandLine parse, then checks the values
 * in an order that matters: the mode before the width that depends on it, and the signal path
 * before the I/Q correction it can forbid. Each helper accepts a value only if it reads its whole
 * text. The first bad value returns the usage error's status, and options_ keeps what was read
 * before it.
 */
#include "receiver/demod_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "dsp/volume.h"

namespace zerbin {
namespace {

// usb, lsb, cwu, cwl, am, sam, samu, saml, nfm in any case; cw: the CW
// button pressed after start-up, which keeps the sideband start-up
// selected (the lower).
bool parse_mode(const std::string& text, std::optional<Mode>& mode) {
  if (cli::same_word(text, "cw")) {
    mode = Mode::cw_lower;
    return true;
  }
  for (const Mode m : {Mode::usb, Mode::lsb, Mode::cw_upper, Mode::cw_lower, Mode::am, Mode::sam,
                       Mode::sam_upper, Mode::sam_lower, Mode::nfm}) {
    if (cli::same_word(text, std::string(mode_name(m)))) {
      mode = m;
      return true;
    }
  }
  return false;
}

// Only these four names are taken; kBest has no name and stays when the option is absent.
bool parse_signal_path(const std::string& text, DemodSignalPath& path) {
  if (text == "frame") path = DemodSignalPath::kFrameByFrame;
  else if (text == "sse2") path = DemodSignalPath::kSse2;
  else if (text == "avx2") path = DemodSignalPath::kAvx2;
  else if (text == "avx512") path = DemodSignalPath::kAvx512;
  else return false;
  return true;
}

bool parse_int(const std::string& text, std::int32_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars takes no leading '+', so one is skipped here. first != last then rejects both an
  // empty value and a lone '+'. "+120" gives 120, and "12Hz" fails because end stops before last.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && first != last;
}

bool parse_db(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // strtod must consume the whole text: "6dB" stops at 'd' and fails. isfinite turns away the inf
  // and nan that strtod reads.
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// Seconds as a plain decimal number with '.', whatever the locale; from_chars
// also reads "inf" and "nan", which are no time.
bool parse_seconds(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // chars_format::fixed reads no exponent, so "1e3" stops after the 1 and fails, while "2.5" gives
  // 2.5.
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  return error == std::errc() && end == last && first != last && std::isfinite(value) &&
         value >= 0.0;
}

}  // namespace

// The program name, synopsis and description for the help. Each option gives a short name (empty
// for none), a long name, a value name (empty for a switch), its help and the default as shown.
DemodCommandLine::DemodCommandLine()
    : line_({"zerbin-demod", "[OPTION]... IN.wav OUT.wav",
             "Demodulates an I/Q recording (stereo WAV, RF64 or FLAC: 16- or 24-bit PCM or\n"
             "32-bit float, I left, Q right, at the sample rate of ./zerbin.ini) into\n"
             "8000 Hz mono 16-bit WAV audio, with the settings and the signal path of\n"
             "the receiver. IN may also be a SigMF recording (its .sigmf-meta or\n"
             ".sigmf-data file, ci16_le)."}) {
  line_.option({"m", "mode", "MODE",
                "the mode selected after start-up: usb, lsb, cwu or cwl (CW on the upper or "
                "the lower sideband), in any case; cw is the CW button, which keeps the "
                "sideband in use (cwl); the extra modes am, sam, samu, saml (synchronous AM "
                "on both sidebands, the upper or the lower) and nfm (narrow FM, from 16000 "
                "Hz), with the carrier at the tuning offset",
                "lsb, as every start"});
  line_.option({"w", "width", "HZ",
                "the extra modes' channel: 6000 or 9000 for AM and SAM, 12500 or 25000 "
                "(2.5 or 5 kHz deviation) for NFM",
                "6000; 12500"});
  line_.option({"t", "tune", "HZ",
                "tuning offset from the band's centre, a multiple of 10 Hz within "
                "+-(sample rate / 2)",
                "0"});
  line_.option({"", "signal-path", "NAME",
                "how the signal path works, for comparing them (the output is the same to "
                "the bit): frame (one frame at a time), or blocks on sse2, avx2 or avx512",
                "blocks on the widest instruction set the processor has"});
  line_.option({"", "agc", "SPEED",
                "automatic gain control, slow (for SSB) or fast (for CW): peaks to about "
                "-12 dBFS",
                "off"});
  line_.option({"", "volume", "DB", "volume from -40 to 20 dB; 0 leaves the samples as they are",
                "0"});
  line_.option({"", "nr", "", "noise reduction (a Wiener-type weight on the short-time spectrum, with a noise estimate that follows the noise; adds 64 ms of delay)", ""});
  line_.option({"", "notch", "", "auto-notch: takes steady carriers out of SSB, several at once (not in CW; adds 64 ms of delay)", ""});
  line_.option({"", "nb", "LEVEL",
                "noise blanker on the I/Q input: blanks impulses (up to 2.5 ms) whose power "
                "rises LEVEL dB above the average, 6 to 40 (lower blanks more); LEVEL may be "
                "left out (adds under 4 ms of delay)",
                "off; 20 when --nb is given alone"});
  line_.option({"", "iq-correction", "",
                "the full I/Q correction that zerbin-iqcal --correct stored for this sample "
                "rate and the band of the LO in ./zerbin.ini, after the trim (blocks only; "
                "adds 31 frames of delay)",
                "off"});
  line_.option({"", "start", "SECONDS", "begin this far into the recording", "0"});
  line_.option({"", "length", "SECONDS", "demodulate only this much of the recording",
                "to its end"});
  line_.positional("IN.wav", "the I/Q recording; - reads standard input");
  line_.positional("OUT.wav",
                   "the audio written; - writes standard output (which must then be a "
                   "file: WAV cannot be written to a pipe)");
}

int DemodCommandLine::parse(int argc, char** argv) {
  // The whole of argv goes over, program name included, as args[0] is expected to be.
  return parse(std::vector<std::string>(argv, argv + argc));
}

int DemodCommandLine::parse(const std::vector<std::string>& given) {
  // --nb takes its level only when a number follows it.
  std::vector<std::string> args;
  // In "--nb 12 IN OUT" the words stay as they are, and 12 becomes the level. In "--nb IN OUT", IN
  // is no number, so --nb becomes --nb= with the default level and IN stays positional. A number
  // parse_db reads counts as the level even when it is out of range, and it then fails the range
  // test.
  for (std::size_t k = 0; k < given.size(); ++k) {
    double level = 0.0;
    const bool alone = given[k] == "--nb" && (k + 1 == given.size() || !parse_db(given[k + 1], level));
    args.push_back(alone ? "--nb=" + std::to_string(kBlankerDefaultDb) : given[k]);
  }
  // Any status but kRun, as for help, version or an error the parser printed, returns at once.
  if (const int status = line_.parse(args); status != cli::CommandLine::kRun) return status;
  if (const auto mode = line_.value("mode"); mode && !parse_mode(*mode, options_.mode)) {
    return line_.usage_error(
        "--mode must be usb, lsb, cw, cwu, cwl, am, sam, samu, saml or nfm, not '" + *mode + "'");
  }
  if (const auto width = line_.value("width")) {
    std::int32_t hz = 0;
    // options_.mode is set only by --mode, read just above. Without it neither am nor fm holds, so
    // any --width is refused. am covers every carrier mode but nfm.
    const bool fm = options_.mode == Mode::nfm;
    const bool am = options_.mode && is_carrier_mode(*options_.mode) && !fm;
    if (!parse_int(*width, hz) || !(am || fm) ||
        (am && hz != kAmNarrowHz && hz != kAmWideHz) ||
        (fm && hz != kFmNarrowHz && hz != kFmWideHz)) {
      return line_.usage_error("--width needs --mode am, sam, samu or saml with 6000 or 9000, or "
                               "--mode nfm with 12500 or 25000, not '" + *width + "'");
    }
    (fm ? options_.widths.fm_hz : options_.widths.am_hz) = hz;
  }
  if (const auto tune = line_.value("tune")) {
    // The multiple-of-10 test uses %, so negative offsets pass too: -120 is accepted, and 125 is
    // not.
    if (!parse_int(*tune, options_.tune_hz) || options_.tune_hz % 10 != 0) {
      return line_.usage_error(
          "--tune needs a whole number of Hz that is a multiple of 10, not '" + *tune + "'");
    }
    // tune_given tells a requested 0 from no --tune at all.
    options_.tune_given = true;
  }
  if (const auto path = line_.value("signal-path");
      path && !parse_signal_path(*path, options_.signal_path)) {
    return line_.usage_error("--signal-path must be frame, sse2, avx2 or avx512, not '" + *path +
                             "'");
  }
  options_.iq_correction = line_.is_set("iq-correction");
  // Read after --signal-path, whose value decides whether the correction is allowed.
  if (options_.iq_correction && options_.signal_path == DemodSignalPath::kFrameByFrame) {
    return line_.usage_error("--iq-correction works in blocks, not with --signal-path frame");
  }
  if (const int status = parse_listening(); status != cli::CommandLine::kRun) return status;
  for (const char* name : {"start", "length"}) {
    const auto seconds = line_.value(name);
    // The first letter tells the two names apart. An absent option leaves its default: 0 for
    // start, -1 (to the end) for length.
    double& target = name[0] == 's' ? options_.start_seconds : options_.length_seconds;
    if (seconds && !parse_seconds(*seconds, target)) {
      return line_.usage_error(std::string("--") + name +
                               " needs a number of seconds, 0 or more, not '" + *seconds + "'");
    }
  }
  options_.input_path = line_.positionals()[0];
  options_.output_path = line_.positionals()[1];
  return cli::CommandLine::kRun;
}

std::int64_t frames_of_seconds(double seconds, std::int32_t rate) {
  // Past 2^62 frames (a hundred thousand years at 48000 Hz) every file has
  // ended: the count stays there instead of overflowing.
  constexpr double kBeyondEveryFile = 4611686018427387904.0;
  // Example: 1.5 s at 48000 Hz gives 72000 frames; llround rounds halves away from zero.
  const double frames = seconds * rate;
  // Written as !(frames < limit) so that NaN, which fails every comparison, also gets the cap
  // instead of reaching llround.
  if (!(frames < kBeyondEveryFile)) return static_cast<std::int64_t>(kBeyondEveryFile);
  return static_cast<std::int64_t>(std::llround(frames));
}

// Without these options the output is the receiver's to the bit.
int DemodCommandLine::parse_listening() {
  ListeningSettings& listening = options_.listening;
  // agc is switched on before the speed is read, so a bad speed returns the usage error with it
  // already on.
  if (const auto agc = line_.value("agc")) {
    listening.agc = true;
    if (cli::same_word(*agc, "slow")) listening.agc_speed = AgcSpeed::kSlow;
    else if (cli::same_word(*agc, "fast")) listening.agc_speed = AgcSpeed::kFast;
    else return line_.usage_error("--agc must be slow or fast, not '" + *agc + "'");
  }
  if (const auto volume = line_.value("volume")) {
    // Both ends of the range are allowed, as the tests use < and >.
    if (!parse_db(*volume, listening.volume_db) || listening.volume_db < kVolumeMinDb ||
        listening.volume_db > kVolumeMaxDb) {
      return line_.usage_error("--volume needs a number of dB from -40 to 20, not '" + *volume +
                               "'");
    }
  }
  if (const auto level = line_.value("nb")) {
    // noise_blanker goes on before the level is checked. A bare --nb arrives here already
    // rewritten with the default level.
    listening.noise_blanker = true;
    if (!parse_db(*level, listening.blanker_db) || listening.blanker_db < kBlankerMinDb ||
        listening.blanker_db > kBlankerMaxDb) {
      return line_.usage_error("--nb needs a level in dB from 6 to 40, not '" + *level + "'");
    }
  }
  // These two switches take no value: present means on.
  listening.noise_reduction = line_.is_set("nr");
  listening.notch = line_.is_set("notch");
  return cli::CommandLine::kRun;
}

}  // namespace zerbin
