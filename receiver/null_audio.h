#pragma once

// Audio components that open no device: Start() does nothing and reports
// that no stream runs. The receiver is then fed by whoever holds it (the
// file demodulator, the tests) by calling its buffer handlers directly.

#include "platform/audio/audio_component.h"

namespace zerbin {

class NullAudioIn : public TAudioIn {
 public:
  bool Start() override { return false; }
};

class NullAudioOut : public TAudioOut {
 public:
  bool Start() override { return false; }
};

}  // namespace zerbin
