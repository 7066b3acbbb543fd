#pragma once

// Real synthetic speech for the listening tests: espeak-ng's voice, taken
// to 8000 Hz. Unlike the shaped noise and the vowels of listening_signals,
// it has consonants, fricatives, words run together and pauses of every
// length. espeak-ng is installed by scripts/install-deps; the build finds
// it (ZERBIN_ESPEAK_NG). The same text and voice give the same samples.

#include <string>
#include <vector>

namespace zerbin::test {

// `text` spoken by `voice` (an espeak-ng voice name, e.g. "en-us") at
// `words_per_minute`, at 8000 Hz, rms over the whole as given. Throws
// std::runtime_error with the reason when espeak-ng is missing or fails.
std::vector<double> espeak_speech(const std::string& text, const std::string& voice,
                                  int words_per_minute, double rms);

}  // namespace zerbin::test
