#pragma once

// The keys of zerbin.ini, spelled as they are written.

namespace zerbin {

inline constexpr const char* kKeySampleRate = "samplefrequenz";
inline constexpr const char* kKeyLoQrg = "LO_QRG";
inline constexpr const char* kKeyDelay = "delay";
inline constexpr const char* kKeyGain = "gain";
inline constexpr const char* kKeyCwLower = "cwu";
inline constexpr const char* kKeyCwUpper = "cwo";
inline constexpr const char* kKeySsbLower = "ssbu";
inline constexpr const char* kKeySsbUpper = "ssbo";

}  // namespace zerbin
