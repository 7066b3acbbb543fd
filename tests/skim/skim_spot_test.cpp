// Spots: callsigns heard calling CQ are spotted, down to 6 dB; keyed text
// without callsigns in ten minutes of noise gives none; the line's form.

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>

#include "tests/skim/skim_band.h"

namespace zerbin::corpus {
namespace {

// A callsign of the usual forms, from the seed.
std::string random_call(std::mt19937& random) {
  static const char* const prefixes[] = {"DL", "OK", "G", "K", "W", "JA", "VK", "9A", "F", "SP", "UA", "EA"};
  std::uniform_int_distribution<int> pick(0, 11), digit(0, 9), letter(0, 25), length(1, 3);
  std::string call = prefixes[pick(random)];
  call += static_cast<char>('0' + digit(random));
  const int n = length(random);
  for (int i = 0; i < n; ++i) call += static_cast<char>('A' + letter(random));
  return call;
}

TEST(SkimSpots, CallsCallingCqAreSpottedFrom6dB) {
  // Twenty signals calling CQ at 6 to 20 dB, 14 to 36 WPM, jitter, drift.
  std::mt19937 random(5);
  Band band;
  band.seconds = 40.0;
  std::set<std::string> calls;
  for (int i = 0; i < 20; ++i) {
    CwSignal s;
    std::string call;
    do call = random_call(random); while (calls.count(call));
    calls.insert(call);
    s.text = i % 2 ? cq_text(call) : "CQ TEST " + call + " " + call + " TEST";
    s.wpm = 14.0 + (i * 7) % 23;
    s.jitter = 0.1;
    s.drift_hz_per_s = (i % 3) - 1.0;
    s.offset_hz = -22000.0 + 2200.0 * i;
    s.snr_db = 6.0 + (i % 4) * 4.0;
    s.seed = 100 + i;
    s.start_s = 0.3 * (i % 10);
    band.senders.push_back(s);
  }
  std::vector<Spot> spots;
  skim(band, &spots);
  std::set<std::string> spotted;
  for (const Spot& spot : spots) {
    EXPECT_TRUE(calls.count(spot.call)) << "false spot " << spot.call;
    EXPECT_TRUE(spot.cq) << spot.call;
    spotted.insert(spot.call);
  }
  EXPECT_GE(spotted.size(), 19u);  // 95 %
  std::printf("spotted %zu of %zu\n", spotted.size(), calls.size());
  EXPECT_EQ(spots.size(), spotted.size());  // each once
}

TEST(SkimSpots, TenMinutesOfTextWithoutCallsSpotsNothing) {
  // At 8000 Hz to keep it short: six senders of plain text, 6 to 20 dB,
  // taking turns with pauses, for ten minutes.
  Band band;
  band.rate = 8000;
  band.seconds = 600.0;
  for (int i = 0; i < 6; ++i) {
    for (int turn = 0; turn < 6; ++turn) {
      CwSignal s;
      s.text = ragchew_text(i + turn) + " DE " + ragchew_text(i + turn + 1).substr(0, 20);
      s.wpm = 14.0 + 5.0 * i;
      s.jitter = 0.1;
      s.offset_hz = -3000.0 + 1000.0 * i;
      s.snr_db = 6.0 + 3.0 * i;
      s.seed = 500 + 10 * i + turn;
      s.start_s = 1.0 + 100.0 * turn + 7.0 * i;
      if (s.start_s + keyed_seconds(s) < band.seconds) band.senders.push_back(s);
    }
  }
  std::vector<Spot> spots;
  const std::vector<SkimSignal> decoded = skim(band, &spots);
  EXPECT_GE(decoded.size(), 6u);  // the text was heard
  for (const Spot& spot : spots) ADD_FAILURE() << "false spot " << spot.call;
}

TEST(SkimSpots, CallsignForms) {
  for (const char* call : {"DL1ABC", "K1A", "9A1A", "3DA0XYZ", "OK2XYZ/P", "DL/OK2XYZ", "VK2ABC/QRP", "G4A"}) {
    EXPECT_TRUE(looks_like_callsign(call)) << call;
  }
  for (const char* word : {"5NN", "599", "TEST", "12M", "100W", "21C", "CQ", "DE", "8C", "1ABC", "DL1", "DL1ABCDE", "A/B/C"}) {
    EXPECT_FALSE(looks_like_callsign(word)) << word;
  }
}

TEST(SkimSpots, LineHasTheClusterForm) {
  const Spot spot{"DL1ABC", 7023.4, 18.2, 24.4, true, 0.0};
  const std::string line = spot_line(spot, "ZERBIN-#", 45240);  // 12:34 UTC
  EXPECT_EQ(line, "DX de ZERBIN-#:  7023.4  DL1ABC       CW 18 dB 24 WPM CQ             1234Z");
  // The usual columns: frequency ends at 23, call from 25, comment from 39, time at 70.
  EXPECT_EQ(line.find("7023.4"), 17u);
  EXPECT_EQ(line.find("DL1ABC"), 25u);
  EXPECT_EQ(line.find("CW 18"), 38u);
  EXPECT_EQ(line.find("1234Z"), 69u);
}

}  // namespace
}  // namespace zerbin::corpus
