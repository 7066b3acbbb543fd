// Prints the skimmer's character error rate by signal-to-noise ratio and
// speed on the corpus (not a test: the tests hold the goals; this gives
// the whole table). Each cell is one signal's CER in a band of five
// senders at 12 to 40 WPM with +-10 % jitter and +-1 Hz/s drift, averaged
// over bands of different seeds; with fading of QSB_DB when asked. With
// -v, every signal's text as decoded beside the text sent. With --pairs,
// the CER of two signals 60 Hz apart at 15 dB (fading of QSB_DB, drift
// 1 Hz/s) for pairs of speeds instead.
//   skim_cer_table [QSB_DB [SEEDS [RATE [FIRST_SEED]]]] [-v] [--pairs]

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "tests/skim/skim_band.h"

namespace {

using namespace zerbin::corpus;

void print_pairs(double qsb, int first_seed, int seeds, std::int32_t rate, bool verbose) {
  const double pairs[][2] = {{12, 40}, {40, 12}, {18, 25}, {25, 32}, {32, 40}, {40, 32}, {40, 40}};
  std::printf("CER %% of two signals 60 Hz apart at 15 dB (QSB %.0f dB, jitter 10 %%, drift "
              "1 Hz/s, seeds %d to %d, %d Hz); lower, upper; (n-): n times not found within 20 Hz\n",
              qsb, first_seed, first_seed + seeds - 1, rate);
  for (const auto& pair : pairs) {
    double sum[2] = {};
    int missing[2] = {};
    for (int seed = first_seed; seed < first_seed + seeds; ++seed) {
      Band band;
      band.rate = rate;
      band.seconds = 10.0;
      band.noise_seed = 500u + static_cast<unsigned>(seed);
      for (int i = 0; i < 2; ++i) {
        CwSignal s;
        s.text = ragchew_text(seed * 2 + i);
        s.wpm = pair[i];
        s.jitter = 0.1;
        s.offset_hz = -0.2 * rate + 31.0 * (seed % 20) + 60.0 * i;
        s.drift_hz_per_s = 1.0;
        s.snr_db = 15.0;
        s.qsb_db = qsb;
        s.seed = static_cast<std::uint32_t>(seed * 100 + 50 + i);
        s.start_s = 0.5 + 0.7 * i;
        band.senders.push_back(s);
        band.seconds = std::max(band.seconds, s.start_s + keyed_seconds(s) + 1.0);
      }
      const auto decoded = skim(band);
      for (int i = 0; i < 2; ++i) {
        const CwSignal& s = band.senders[static_cast<std::size_t>(i)];
        const auto got = decoded_near(decoded, s, 20.0);
        if (!got) ++missing[i];
        sum[i] += got ? character_error_rate(s.text, got->text) : 1.0;
        if (verbose) {
          std::printf("%.0f WPM beside %.0f seed %d:\n  sent %s\n  got  %s\n", s.wpm, pair[1 - i],
                      seed, normalised(s.text).c_str(), got ? got->text.c_str() : "-");
          if (!got) {
            std::printf("  sent at %.1f Hz; decoded:\n", mean_offset_hz(s));
            for (const auto& d : decoded) std::printf("    %.1f Hz: %s\n", d.offset_hz, d.text.c_str());
          }
        }
      }
    }
    std::printf("%3.0f + %3.0f WPM |", pair[0], pair[1]);
    for (int i = 0; i < 2; ++i) {
      if (missing[i] > 0) std::printf("  (%d-)", missing[i]);
      else std::printf(" %5.1f", 100.0 * sum[i] / seeds);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool verbose = false;
  bool pairs = false;
  double numbers[4] = {0.0, 3.0, 48000.0, 1.0};
  int given = 0;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "-v") == 0) verbose = true;
    else if (std::strcmp(argv[a], "--pairs") == 0) pairs = true;
    else if (given < 4) numbers[given++] = std::atof(argv[a]);
  }
  const double qsb = numbers[0];
  const int seeds = std::max(1, static_cast<int>(numbers[1]));
  const auto rate = static_cast<std::int32_t>(numbers[2]);
  const int first_seed = std::max(1, static_cast<int>(numbers[3]));
  if (pairs) {
    print_pairs(qsb, first_seed, seeds, rate, verbose);
    return 0;
  }
  const double speeds[] = {12, 18, 25, 32, 40};
  constexpr int kSpeeds = 5;
  const double snrs[] = {3, 6, 10, 15, 20};
  std::printf("CER %% (QSB %.0f dB, jitter 10 %%, drift 1 Hz/s, seeds %d to %d, %d Hz); "
              "(n-): n times not found within 20 Hz\n", qsb, first_seed, first_seed + seeds - 1, rate);
  std::printf("SNR dB |");
  for (const double wpm : speeds) std::printf(" %5.0f", wpm);
  std::printf(" | mean\n");
  for (const double snr : snrs) {
    std::map<double, double> sum;
    std::map<double, int> missing;
    for (int seed = first_seed; seed < first_seed + seeds; ++seed) {
      Band band;
      band.rate = rate;
      band.seconds = 60.0;
      band.noise_seed = 1000u + static_cast<unsigned>(seed);
      for (int i = 0; i < kSpeeds; ++i) {
        CwSignal s;
        s.text = ragchew_text(i + seed);
        s.wpm = speeds[i];
        s.jitter = 0.1;
        s.offset_hz = -0.3 * rate + 0.15 * rate * i + 53.0 * (seed % 20);
        s.drift_hz_per_s = i % 2 ? -1.0 : 1.0;
        s.snr_db = snr;
        s.qsb_db = qsb;
        s.seed = static_cast<std::uint32_t>(seed * 100 + i);
        s.start_s = 0.5 + 0.3 * i;
        band.senders.push_back(s);
        band.seconds = std::max(band.seconds, s.start_s + keyed_seconds(s) + 1.0);
      }
      const auto decoded = skim(band);
      for (const CwSignal& s : band.senders) {
        const auto got = decoded_near(decoded, s, 20.0);
        const double cer = got ? character_error_rate(s.text, got->text) : 1.0;
        if (!got) ++missing[s.wpm];
        sum[s.wpm] += cer;
        if (verbose) {
          std::printf("%.0f dB %.0f WPM seed %d: CER %.3f\n  sent %s\n  got  %s\n", snr, s.wpm,
                      seed, cer, normalised(s.text).c_str(), got ? got->text.c_str() : "-");
          if (!got) {
            std::printf("  sent at %.1f Hz; decoded:\n", mean_offset_hz(s));
            for (const auto& d : decoded) std::printf("    %.1f Hz: %s\n", d.offset_hz, d.text.c_str());
          }
        }
      }
    }
    std::printf("%6.0f |", snr);
    double all = 0.0;
    for (const double wpm : speeds) {
      all += sum[wpm] / seeds;
      if (missing[wpm] > 0) std::printf("  (%d-)", missing[wpm]);
      else std::printf(" %5.1f", 100.0 * sum[wpm] / seeds);
    }
    std::printf(" | %4.1f\n", 100.0 * all / kSpeeds);
    std::fflush(stdout);
  }
  return 0;
}
