#pragma once

// Whether a recording (WAV, RF64, FLAC, ... as libsndfile reads them) can
// feed an input stream: 16-, 24- or 32-bit PCM or float samples (see
// sound_file.h for how they become 16-bit), the stream's channels at the
// stream's rate, holding at least one frame.

#include <cstdint>
#include <string>

namespace zerbin {

// Empty when the file will do; otherwise a message for the user naming the
// file and what is wrong with it. `what` names the kind of recording in
// the message ("I/Q file", "WAV file").
std::string check_wav_input(const std::string& path, std::int32_t rate,
                            int channels, const std::string& what);

// An I/Q recording for the receiver: stereo (I left, Q right) at `rate`. Empty when fine, else the message.
std::string check_iq_file(const std::string& path, std::int32_t rate);

}  // namespace zerbin
