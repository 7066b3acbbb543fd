// Prints the skimmer's character error rate by signal-to-noise ratio and
// speed on the corpus (not a test: the tests hold the goals; this gives
// the whole table). Each cell is one signal's CER in a band of seven
// senders at 12 to 40 WPM with +-10 % jitter and +-1 Hz/s drift, averaged
// over three bands (seeds); with fading of 10 dB when asked.
//   skim_cer_table [QSB_DB]

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "tests/skim/skim_band.h"

int main(int argc, char** argv) {
  using namespace zerbin::corpus;
  const double qsb = argc > 1 ? std::atof(argv[1]) : 0.0;
  const double speeds[] = {12, 16, 20, 25, 30, 35, 40};
  const double snrs[] = {3, 6, 10, 15, 20};
  constexpr int kSeeds = 3;
  std::printf("CER %% (QSB %.0f dB, jitter 10 %%, drift 1 Hz/s); a dash: not found within 20 Hz\n", qsb);
  std::printf("SNR dB |");
  for (const double wpm : speeds) std::printf(" %5.0f", wpm);
  std::printf(" | mean\n");
  for (const double snr : snrs) {
    std::map<double, double> sum;
    std::map<double, int> missing;
    for (int seed = 1; seed <= kSeeds; ++seed) {
      Band band;
      band.seconds = 60.0;
      band.noise_seed = 1000u + static_cast<unsigned>(seed);
      for (int i = 0; i < 7; ++i) {
        CwSignal s;
        s.text = ragchew_text(i + seed);
        s.wpm = speeds[i];
        s.jitter = 0.1;
        s.offset_hz = -15000.0 + 4000.0 * i + 53.0 * seed;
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
        if (!got) {
          ++missing[s.wpm];
          sum[s.wpm] += 1.0;
        } else {
          sum[s.wpm] += character_error_rate(s.text, got->text);
        }
      }
    }
    std::printf("%6.0f |", snr);
    double all = 0.0;
    for (const double wpm : speeds) {
      all += sum[wpm] / kSeeds;
      if (missing[wpm] > 0) std::printf("  (%d-)", missing[wpm]);
      else std::printf(" %5.1f", 100.0 * sum[wpm] / kSeeds);
    }
    std::printf(" | %4.1f\n", 100.0 * all / 7.0);
  }
  return 0;
}
