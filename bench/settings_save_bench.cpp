// Saving zerbin.ini as the filter sliders do: once flushed to the disk (the
// end of a move, "SAVE") and once without waiting for the disk (each report
// during a move). Runs in the current folder, whose disk is the one measured.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/strings/string_list.h"

namespace {

constexpr const char* kFileName = "zerbin-save-bench.ini";

zerbin::TStringList settings_list() {
  zerbin::TStringList list;
  for (const char* line : {"samplefrequenz=48000", "LO_QRG=7074", "delay=0", "gain=1",
                           "cwu=500", "cwo=1000", "ssbu=300", "ssbo=2700"}) {
    list.Add(line);
  }
  return list;
}

void save(benchmark::State& state, bool flush_to_disk) {
  const zerbin::TStringList list = settings_list();
  for (auto _ : state) list.SaveToFile(kFileName, flush_to_disk);
  std::remove(kFileName);
}

void BM_SaveFlushedToDisk(benchmark::State& state) { save(state, true); }
void BM_SaveDuringAMove(benchmark::State& state) { save(state, false); }

BENCHMARK(BM_SaveFlushedToDisk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveDuringAMove)->Unit(benchmark::kMicrosecond);

}  // namespace
