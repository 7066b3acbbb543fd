// The skimmer beside the live receiver: the handover from the signal path
// to the worker thread, and the board the window lists from.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <algorithm>
#include <cmath>
#include <thread>

#include "receiver/skim_board.h"
#include "receiver/skim_feed.h"
#include "dsp/le16.h"
#include "tests/skim/cw_corpus.h"

namespace zerbin {
namespace {

using corpus::Band;
using corpus::CwSignal;

Band two_callers() {
  Band band;
  band.seconds = 9.0;
  CwSignal a;
  a.text = "CQ DE DL1ABC DL1ABC K";
  a.wpm = 24;
  a.offset_hz = -4200.0;
  CwSignal b;
  b.text = "TEST OK1XYZ 599 TU";
  b.wpm = 30;
  b.offset_hz = 7300.0;
  b.start_s = 1.0;
  band.senders = {a, b};
  return band;
}

// The band as a sound card delivers it: 16-bit little-endian I, then Q.
std::vector<std::uint8_t> as_pcm(const std::vector<std::complex<float>>& samples) {
  std::vector<std::uint8_t> out(samples.size() * 4);
  const auto put = [&](std::size_t at, float v) {
    const auto s = static_cast<std::int16_t>(std::lround(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
    out[at] = static_cast<std::uint8_t>(s & 0xff);
    out[at + 1] = static_cast<std::uint8_t>((s >> 8) & 0xff);
  };
  for (std::size_t k = 0; k < samples.size(); ++k) {
    put(4 * k, samples[k].real());
    put(4 * k + 2, samples[k].imag());
  }
  return out;
}

// What the skimmer itself decodes from the same 16-bit samples, fed
// directly in one thread.
std::vector<SkimNote> decoded_directly(const std::vector<std::uint8_t>& pcm, std::int32_t rate) {
  CwSkimmer skimmer;
  EXPECT_TRUE(skimmer.set_up(rate));
  const std::size_t frames = pcm.size() / 4;
  std::vector<std::complex<float>> samples(frames);
  for (std::size_t k = 0; k < frames; ++k) {
    samples[k] = {read_le16(&pcm[4 * k]) / 32768.0f, read_le16(&pcm[4 * k + 2]) / 32768.0f};
  }
  std::vector<SkimEvent> events(CwSkimmer::kMaxEvents);
  std::vector<SkimNote> notes;
  for (std::size_t at = 0; at < frames; at += 1000) {
    skimmer.process(samples.data() + at, static_cast<std::int64_t>(std::min<std::size_t>(1000, frames - at)));
    const int n = skimmer.take_events(events.data(), static_cast<int>(events.size()));
    for (int k = 0; k < n; ++k) notes.push_back({events[k].kind, events[k].id, events[k].text});
  }
  return notes;
}

// Collects the worker's notes; can hold the worker inside the sink.
struct Collector {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<SkimNote> notes;
  int calls = 0;
  bool hold = false;

  SkimFeed::Sink sink() {
    return [this](std::vector<SkimNote>&& got) {
      std::unique_lock lock(mutex);
      notes.insert(notes.end(), got.begin(), got.end());
      ++calls;
      changed.notify_all();
      changed.wait(lock, [this] { return !hold; });
    };
  }
};

void wait_until_through(const SkimFeed& feed) {
  while (feed.blocks_waiting() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Buffers of every size the receiver may hand over (smaller than a block,
// a block and a bit, several blocks) reach the skimmer whole and in order:
// the worker decodes exactly what the skimmer decodes on its own.
TEST(SkimFeed, HandsEveryFrameOverInOrder) {
  const Band band = two_callers();
  const std::vector<std::uint8_t> pcm = as_pcm(corpus::make_band(band));
  const std::vector<SkimNote> expected = decoded_directly(pcm, band.rate);
  ASSERT_GT(expected.size(), 20u);

  for (const std::int32_t buffer : {1000, SkimFeed::kBlockFrames + 904, 3 * SkimFeed::kBlockFrames + 1}) {
    SCOPED_TRACE(buffer);
    Collector collector;
    SkimFeed feed;
    ASSERT_TRUE(feed.start(band.rate, collector.sink()));
    const std::size_t frames = pcm.size() / 4;
    for (std::size_t at = 0; at < frames; at += buffer) {
      const auto n = static_cast<std::int32_t>(std::min<std::size_t>(buffer, frames - at));
      feed.input_frames(&pcm[4 * at], n);
      wait_until_through(feed);  // never behind: nothing may be dropped
    }
    feed.stop();
    EXPECT_EQ(feed.frames_dropped(), 0);
    ASSERT_EQ(collector.notes.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(collector.notes[k].id, expected[k].id) << k;
      EXPECT_EQ(collector.notes[k].text, expected[k].text) << k;
      EXPECT_EQ(collector.notes[k].kind, expected[k].kind) << k;
    }
  }
}

// A worker that falls behind loses whole frames, counted, and the signal
// path goes on without waiting: with the worker held, what does not fit in
// the ring is dropped at once.
TEST(SkimFeed, DropsAndCountsWhatDoesNotFitWhileTheWorkerIsBehind) {
  const Band band = two_callers();
  const std::vector<std::uint8_t> pcm = as_pcm(corpus::make_band(band));
  Collector collector;
  collector.hold = true;
  SkimFeed feed;
  ASSERT_TRUE(feed.start(band.rate, collector.sink()));
  // Until the worker is caught in the sink by the first decoded events.
  const auto held = [&collector] {
    std::lock_guard lock(collector.mutex);
    return collector.calls > 0;
  };
  std::size_t at = 0;
  const std::size_t frames = pcm.size() / 4;
  while (!held()) {
    ASSERT_LT(at, frames) << "nothing decoded";
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(SkimFeed::kBlockFrames, frames - at));
    feed.input_frames(&pcm[4 * at], n);
    at += n;
    while (!held() && feed.blocks_waiting() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::uint64_t waiting = feed.blocks_waiting();  // the worker's own block at least
  ASSERT_GE(waiting, 1u);
  const std::uint64_t room = SkimFeed::kBlocks - waiting;
  // Silence will do: 10 blocks more than there is room for, in one buffer.
  const std::int64_t offered = static_cast<std::int64_t>(room + 10) * SkimFeed::kBlockFrames;
  const std::vector<std::uint8_t> silence(static_cast<std::size_t>(offered) * 4, 0);
  feed.input_frames(silence.data(), static_cast<std::int32_t>(offered));
  EXPECT_EQ(feed.frames_dropped(), 10 * SkimFeed::kBlockFrames);
  EXPECT_EQ(feed.blocks_waiting(), SkimFeed::kBlocks);
  {
    std::lock_guard lock(collector.mutex);
    collector.hold = false;
  }
  collector.changed.notify_all();
  wait_until_through(feed);
  feed.stop();
  EXPECT_FALSE(feed.running());
}

SkimNote text(std::int32_t id, const char* t, double at, double offset = 500.0, double wpm = 22.0) {
  return {SkimEvent::Kind::kText, id, t, offset, wpm, 15.0, at};
}

// The board keeps each signal's latest text, word-aligned, and lists only
// what looks like a sender.
TEST(SkimBoard, ListsSendersWithTheirLatestText) {
  SkimBoard board;
  const std::string sent = "CQ DE DL1ABC DL1ABC K CQ DE DL1ABC DL1ABC K CQ DE DL1ABC K";
  double at = 0.0;
  for (const char c : sent) board.add(text(1, std::string(1, c).c_str(), at += 0.1, -300.0));
  for (const char* t : {"E", "T", "E", "I", "E", "S"}) board.add(text(2, t, at += 0.1, 900.0));
  for (const char* t : {"<AR>", " ", "O", "K"}) board.add(text(3, t, at += 0.1, 1500.0, 60.0));
  for (const char* t : {"5", "N", "N", " ", "T", "U"}) board.add(text(4, t, at += 0.1, -2000.0));

  const std::vector<SkimBoard::Row> rows = board.rows();
  ASSERT_EQ(rows.size(), 2u);  // 2 is noise letters, 3 keys faster than any sender
  EXPECT_EQ(rows[0].id, 4);    // by frequency
  EXPECT_EQ(rows[0].recent, "5NN TU");
  EXPECT_EQ(rows[1].id, 1);
  EXPECT_LE(rows[1].recent.size(), SkimBoard::kRecentCharacters);
  EXPECT_EQ(sent.substr(sent.size() - rows[1].recent.size()), rows[1].recent);
  EXPECT_NE(rows[1].recent.front(), ' ');
  // Cut where a word starts.
  EXPECT_EQ(sent[sent.size() - rows[1].recent.size() - 1], ' ');
}

struct ForgetCase {
  const char* name;
  SkimEvent::Kind last;
  double later_s;  // input time heard of afterwards, from another signal
  bool listed;
};

class SkimBoardForget : public ::testing::TestWithParam<ForgetCase> {};

// A dropped signal goes at once; an ended one stays for a while of input
// time, then goes; one still open stays however long.
TEST_P(SkimBoardForget, ForgetsEndedSignalsInTime) {
  const ForgetCase& c = GetParam();
  SkimBoard board;
  for (const char* t : {"C", "Q", " ", "D", "L", "1"}) board.add(text(1, t, 1.0));
  board.add({c.last, 1, "", 500.0, 22.0, 15.0, 2.0});
  for (const char* t : {"5", "N", "N", " ", "T", "U"}) board.add(text(2, t, 2.0 + c.later_s, 800.0));
  const std::vector<SkimBoard::Row> rows = board.rows();
  const bool listed = std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.id == 1; });
  EXPECT_EQ(listed, c.listed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkimBoardForget,
    ::testing::Values(ForgetCase{"EndedJustNow", SkimEvent::Kind::kEnded, 1.0, true},
                      ForgetCase{"EndedLongAgo", SkimEvent::Kind::kEnded, SkimBoard::kKeepSeconds + 1.0, false},
                      ForgetCase{"Dropped", SkimEvent::Kind::kDropped, 0.0, false},
                      ForgetCase{"OpenLongAgo", SkimEvent::Kind::kText, SkimBoard::kKeepSeconds + 60.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zerbin
