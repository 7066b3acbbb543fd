#pragma once

// The receiver's input as one component that is either the usual one (the
// sound card) or an I/Q recording opened while the program runs. The
// receiver, the recordings and the notices are bound to this component
// once; switching hands its settings and events to the other one, so
// nothing else needs to know which is playing. Put on an audio thread
// (RunOn), the usual component goes there and every recording is opened,
// played and closed there too: the input's handlers always run on that
// thread, whichever component plays.

#include <functional>
#include <memory>
#include <string>

#include "platform/audio/audio_component.h"

namespace zerbin {

class WavFileAudioIn;

class InputSwitch : public TAudioIn {
 public:
  // `stop_usual` closes the usual component (TAudioIn has no Stop).
  InputSwitch(std::unique_ptr<TAudioIn> usual, std::function<void()> stop_usual);
  ~InputSwitch() override;
  InputSwitch(const InputSwitch&) = delete;
  InputSwitch& operator=(const InputSwitch&) = delete;

  // Before the first Start: begin with the recording at `path` instead of
  // the usual input (problems are reported by Start, as the file
  // component reports them).
  void begin_with_file(const std::string& path);

  // The usual component on `thread`, where it can run there (the result);
  // the recordings follow it.
  bool RunOn(AudioThread* thread) override;

  // Starts whichever component is current, with this one's settings.
  bool Start() override;
  std::int64_t DelayFrames() override;
  void SetWakeUpsPerBuffer(int count) override;

  TAudioIn& usual() { return *usual_; }
  // The recording playing instead of the usual input, or null.
  WavFileAudioIn* file() { return file_.get(); }

  // Plays the I/Q recording at `path` in place of the current input. On
  // success "" (the usual input is closed); otherwise the problem in one
  // line, and the input that was playing goes on.
  std::string play_file(const std::string& path);

  // Closes the recording and starts the usual input again; its result.
  bool back_to_usual();

  // Raised after every switch, either way.
  std::function<void()> OnSwitched;

 private:
  void bind(TAudioIn& component);
  void hand_settings(TAudioIn& component) const;

  std::unique_ptr<TAudioIn> usual_;
  std::function<void()> stop_usual_;
  std::unique_ptr<WavFileAudioIn> file_;
  AudioThread* thread_ = nullptr;  // where the recordings live; none: here
  int wake_ups_ = 1;
};

}  // namespace zerbin
