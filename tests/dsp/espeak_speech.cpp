/*
 * Runs the espeak-ng program found at build time to speak a text into a WAV file in a fresh
 * temporary folder, then reads the file and removes the folder. It returns mono speech resampled
 * to kAudioRate and scaled to a requested RMS. quoted keeps each argument one shell word, because
 * the whole command line goes through std::system.
 */
#include "tests/dsp/espeak_speech.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/dsp/listening_signals.h"
#include "tests/dsp/resample.h"
#include "tests/support/test_signals.h"

namespace zerbin::test {

namespace {

// Quoted for the shell: every ' closed, escaped and reopened.
std::string quoted(const std::string& s) {
  std::string q = "'";
  // Example: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::vector<double> espeak_speech(const std::string& text, const std::string& voice,
                                  int words_per_minute, double rms) {
  const std::string program = ZERBIN_ESPEAK_NG;
  if (program.empty()) {
    throw std::runtime_error("espeak-ng was not found when the tests were built: run "
                             "scripts/install-deps, then configure again");
  }
  std::string dir = (std::filesystem::temp_directory_path() / "zerbin-espeak-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in dir's own buffer, so afterwards dir names the folder it
  // created.
  if (!mkdtemp(dir.data())) throw std::runtime_error("cannot make a folder in " + dir);
  const std::string wav = dir + "/speech.wav";
  const std::string command = quoted(program) + " -v " + quoted(voice) + " -s " +
                              std::to_string(words_per_minute) + " -w " + quoted(wav) + " " +
                              quoted(text);
  const int status = std::system(command.c_str());
  WavContent c;
  try {
    if (status != 0) throw std::runtime_error("espeak-ng failed (" + std::to_string(status) + "): " + command);
    c = read_wav(wav);
  } catch (...) {
    std::filesystem::remove_all(dir);
    throw;
  }
  std::filesystem::remove_all(dir);
  if (c.channels != 1 || c.samples.empty()) throw std::runtime_error("espeak-ng gave no mono speech");
  std::vector<double> x = resample(to_double(c.samples), c.rate, kAudioRate);
  double sum = 0.0;
  for (double v : x) sum += v * v;
  // This is the RMS about zero, not about the mean. For example, a measured RMS of 0.1 and a
  // requested 2000 give a scale of 20000.
  const double scale = rms / std::sqrt(sum / static_cast<double>(x.size()));
  for (double& v : x) v *= scale;
  return x;
}

}  // namespace zerbin::test
