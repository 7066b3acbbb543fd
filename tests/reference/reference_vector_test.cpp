// The filter designs and a stretch of the signal path against reference
// vectors from tests/reference/reference_vectors.py, an independent
// generator written from the formulas. Every double must match to the bit.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/dspfil.h"
#include "tests/receiver/receiver_rig.h"

namespace zerbin::test {
namespace {

// One line of the reference file: its keyword and the words after it.
struct Record {
  // The first whitespace-separated word; a blank line leaves it empty, and no test matches an
  // empty kind.
  std::string kind;
  std::vector<std::string> words;

  // words.at throws past the end and std::stoi throws on a non-numeric word, so a short or
  // malformed record fails the test with an exception.
  std::int32_t integer(std::size_t at) const { return std::stoi(words.at(at)); }
  // Hexadecimal doubles (exact) or integers, from word `from` on.
  std::vector<double> numbers(std::size_t from) const {
    std::vector<double> values;
    for (std::size_t k = from; k < words.size(); ++k) {
      // strtod reads both hexadecimal floating literals, which carry a double exactly, and decimal
      // integers; a word it cannot parse becomes 0.0 without an error.
      values.push_back(std::strtod(words[k].c_str(), nullptr));
    }
    return values;
  }
};

std::vector<Record> load_records() {
  // If the file does not open, getline fails at once and the result is empty, which the
  // record-count test then reports.
  std::ifstream in(ZERBIN_REFERENCE_VECTORS);
  std::vector<Record> records;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Record r;
    words >> r.kind;
    for (std::string w; words >> w;) r.words.push_back(w);
    // Every line, blank ones included, becomes a record in file order; the signal test relies on
    // that order to find the five records following each "signal".
    records.push_back(std::move(r));
  }
  return records;
}

const std::vector<Record>& records() {
  // Parsed once, on first use, and shared by every test in the program.
  static const std::vector<Record> loaded = load_records();
  return loaded;
}

// Equal to the bit, reported at the first difference.
void expect_bits(const std::vector<double>& expected, const double* actual, const char* what) {
  for (std::size_t k = 0; k < expected.size(); ++k) {
    // Bit patterns, not values, are compared, so -0.0 differs from 0.0 and a NaN matches an
    // identical NaN. The caller must supply at least expected.size() elements.
    if (std::bit_cast<std::uint64_t>(expected[k]) != std::bit_cast<std::uint64_t>(actual[k])) {
      ADD_FAILURE() << what << " differs first at " << k << ": expected " << expected[k]
                    << ", got " << actual[k] << " (" << expected[k] - actual[k] << ")";
      // Only the first mismatch is reported, so one wrong tap does not flood the log.
      return;
    }
  }
}

// A coefficient array whose elements beyond n must stay untouched.
constexpr double kUntouched = 12345.0;
FilterArray fresh_array() {
  FilterArray a;
  // The sentinel lets expect_design detect any write past the first n taps.
  a.fill(kUntouched);
  return a;
}

void expect_design(const Record& r, std::size_t values_from, const FilterArray& designed,
                   std::int32_t n) {
  const std::vector<double> expected = r.numbers(values_from);
  // The file's tap count must equal n before anything is compared; ASSERT returns from this helper
  // on a mismatch.
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(n));
  expect_bits(expected, designed.data(), "coefficient");
  // Elements from n up to the array's end must still hold the sentinel.
  for (std::size_t k = static_cast<std::size_t>(n); k < designed.size(); ++k) {
    ASSERT_EQ(designed[k], kUntouched) << "element " << k << " beyond the taps was written";
  }
}

TEST(ReferenceVectors, TheFileHoldsEveryKindOfRecord) {
  // Slots in order: lowpass, bandpass, delay_pair_plain, delay_pair_delayed, signal; each bool
  // adds 0 or 1.
  int kinds[5] = {};
  for (const Record& r : records()) {
    kinds[0] += r.kind == "lowpass";
    kinds[1] += r.kind == "bandpass";
    kinds[2] += r.kind == "delay_pair_plain";
    kinds[3] += r.kind == "delay_pair_delayed";
    kinds[4] += r.kind == "signal";
  }
  // At least three of each kind, so an empty or truncated file fails here instead of letting the
  // loops below pass with nothing checked.
  for (int count : kinds) EXPECT_GE(count, 3) << "is " << ZERBIN_REFERENCE_VECTORS << " complete?";
}

TEST(ReferenceVectors, LowPassDesigns) {
  for (const Record& r : records()) {
    if (r.kind != "lowpass") continue;
    // Words: n, rate, frequency, delay, then the n coefficients from word 4 on.
    const std::int32_t n = r.integer(0);
    SCOPED_TRACE("lowpass n=" + r.words[0] + " rate=" + r.words[1] + " f=" + r.words[2] +
                 " delay=" + r.words[3]);
    FilterArray c = fresh_array();
    design_lowpass(n, r.integer(1), r.integer(2), r.integer(3), c);
    expect_design(r, 4, c, n);
  }
}

TEST(ReferenceVectors, BandPassDesignsOnBothBranches) {
  for (const Record& r : records()) {
    if (r.kind != "bandpass") continue;
    // Words: n, rate, lower edge, upper edge, delay, branch, then the coefficients from word 6 on.
    const std::int32_t n = r.integer(0);
    SCOPED_TRACE("bandpass n=" + r.words[0] + " rate=" + r.words[1] + " edges " + r.words[2] +
                 ".." + r.words[3] + " delay=" + r.words[4] + " branch=" + r.words[5]);
    FilterArray c = fresh_array();
    design_bandpass(n, r.integer(1), r.integer(2), r.integer(3), r.integer(4), r.integer(5), c);
    expect_design(r, 6, c, n);
  }
}

TEST(ReferenceVectors, DelayPairs) {
  for (const Record& r : records()) {
    // Both delay-pair kinds share one layout (n, delay, rate, coefficients from word 3); the kind
    // picks which of the two designed arrays is compared.
    const bool plain = r.kind == "delay_pair_plain";
    if (!plain && r.kind != "delay_pair_delayed") continue;
    const std::int32_t n = r.integer(0);
    SCOPED_TRACE(r.kind + " n=" + r.words[0] + " delay=" + r.words[1] + " rate=" + r.words[2]);
    FilterArray a = fresh_array();
    FilterArray b = fresh_array();
    design_delay_pair(n, r.integer(1), r.integer(2), a, b);
    expect_design(r, 3, plain ? a : b, n);
  }
}

class ReferenceSignalPath : public TempFolderTest {};

// The receiver started from a settings file, put in a mode, tuned and
// trimmed as the controls would, then fed the generator's frames.
TEST_F(ReferenceSignalPath, OutputSpectrumCaptureAndOscillator) {
  const std::vector<Record>& all = records();
  int signals = 0;
  for (std::size_t at = 0; at < all.size(); ++at) {
    if (all[at].kind != "signal") continue;
    ASSERT_LT(at + 5, all.size());
    const Record& s = all[at];
    const Record& input = all[at + 1];
    const Record& output = all[at + 2];
    const Record& spectrum_i = all[at + 3];
    const Record& spectrum_q = all[at + 4];
    const Record& oscillator = all[at + 5];
    ASSERT_EQ(oscillator.kind, "oscillator");
    SCOPED_TRACE("signal " + s.words[0]);
    ++signals;

    // Signal words: 0 labels the trace, 1 sample rate, 2 mode, 3 tune offset, 4 gain in
    // ten-thousandths, 5 delay, 6 and 7 ssbu and ssbo, 8 and 9 cwu and cwo, 10 frame count.
    const std::string mode = s.words[2];
    const Settings settings = {{"samplefrequenz", s.words[1]}, {"LO_QRG", "7074"},
                               {"delay", s.words[5]},          {"gain", "1"},
                               {"cwu", s.words[8]},            {"cwo", s.words[9]},
                               {"ssbu", s.words[6]},           {"ssbo", s.words[7]}};
    // Written before initsys so that start-up reads these settings.
    write_file("zerbin.ini", ini_text(settings));
    Rig rig;
    ASSERT_NO_THROW(rig.rx.initsys());
    // Only "usb" and "cw_lsb" call a selector; any other mode string keeps the start-up mode.
    if (mode == "usb") rig.rx.select_usb();
    if (mode == "cw_lsb") rig.rx.select_cw();  // start-up leaves the lower sideband
    rig.rx.state.tune_offset = s.integer(3);
    // For example, word 4 equal to 5000 gives an iq_gain of 0.5.
    rig.rx.state.iq_gain = s.integer(4) / 10000.0;  // as the gain slider sets it

    std::vector<Frame> frames;
    const std::vector<double> values = input.numbers(0);
    // Interleaved I,Q pairs, so twice the frame count; the loop takes words k and k+1 as one
    // frame.
    ASSERT_EQ(values.size(), 2u * static_cast<std::size_t>(s.integer(10)));
    for (std::size_t k = 0; k + 1 < values.size(); k += 2) {
      frames.push_back({static_cast<std::int16_t>(values[k]), static_cast<std::int16_t>(values[k + 1])});
    }
    std::vector<std::uint8_t> bytes = frame_bytes(frames);
    ASSERT_TRUE(feed(rig.rx, bytes));

    const std::vector<double> expected_out = output.numbers(0);
    // The count must match exactly before the bitwise comparison of the samples.
    ASSERT_EQ(rig.rx.out_count, static_cast<std::int32_t>(expected_out.size()));
    std::vector<double> out(rig.rx.out_samples.begin(),
                            rig.rx.out_samples.begin() + rig.rx.out_count);
    expect_bits(expected_out, out.data(), "output sample");
    expect_bits(spectrum_i.numbers(0), rig.rx.spec_re.data(), "spectrum capture I");
    expect_bits(spectrum_q.numbers(0), rig.rx.spec_im.data(), "spectrum capture Q");

    // Word 0 is the phase as an unsigned integer; words from 1 on are angle, sine and cosine as
    // doubles.
    EXPECT_EQ(rig.rx.nco_phase, std::stoul(oscillator.words[0]));
    const std::vector<double> nco = oscillator.numbers(1);
    const double actual[] = {rig.rx.nco_angle, rig.rx.nco_sin, rig.rx.nco_cos};
    expect_bits(nco, actual, "oscillator angle, sine, cosine");
  }
  // At least three complete signal groups must have run.
  EXPECT_GE(signals, 3);
}

}  // namespace
}  // namespace zerbin::test
