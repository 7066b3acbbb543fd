// Prints the skimmer's character error rate by signal-to-noise ratio and
// speed on the corpus (not a test: the tests hold the goals; this gives
// the whole table). Each cell is one signal's CER in a band of five
// senders at 12 to 40 WPM with +-10 % jitter and +-1 Hz/s drift, averaged
// over bands of different seeds; with fading of QSB_DB when asked. With
// -v, every signal's text as decoded beside the text sent.
//   skim_cer_table [QSB_DB [SEEDS [RATE]]] [-v]

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "tests/skim/skim_band.h"

int main(int argc, char** argv) {
  using namespace zerbin::corpus;
  bool verbose = false;
  double numbers[3] = {0.0, 3.0, 48000.0};
  int given = 0;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "-v") == 0) verbose = true;
    else if (given < 3) numbers[given++] = std::atof(argv[a]);
  }
  const double qsb = numbers[0];
  const int seeds = std::max(1, static_cast<int>(numbers[1]));
  const auto rate = static_cast<std::int32_t>(numbers[2]);
  const double speeds[] = {12, 18, 25, 32, 40};
  constexpr int kSpeeds = 5;
  const double snrs[] = {3, 6, 10, 15, 20};
  std::printf("CER %% (QSB %.0f dB, jitter 10 %%, drift 1 Hz/s, %d seeds, %d Hz); "
              "(n-): n times not found within 20 Hz\n", qsb, seeds, rate);
  std::printf("SNR dB |");
  for (const double wpm : speeds) std::printf(" %5.0f", wpm);
  std::printf(" | mean\n");
  for (const double snr : snrs) {
    std::map<double, double> sum;
    std::map<double, int> missing;
    for (int seed = 1; seed <= seeds; ++seed) {
      Band band;
      band.rate = rate;
      band.seconds = 60.0;
      band.noise_seed = 1000u + static_cast<unsigned>(seed);
      for (int i = 0; i < kSpeeds; ++i) {
        CwSignal s;
        s.text = ragchew_text(i + seed);
        s.wpm = speeds[i];
        s.jitter = 0.1;
        s.offset_hz = -0.3 * rate + 0.15 * rate * i + 53.0 * seed;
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
