#include "platform/audio/input_switch.h"

#include "platform/audio/audio_thread.h"
#include "platform/audio/stream_format.h"
#include "platform/audio/wav_check.h"
#include "platform/audio/wav_file_audio_in.h"

namespace zerbin {

InputSwitch::InputSwitch(std::unique_ptr<TAudioIn> usual, std::function<void()> stop_usual)
    : usual_(std::move(usual)), stop_usual_(std::move(stop_usual)) {
  bind(*usual_);
}

// A recording's timer belongs to the thread it was made on: it is closed
// there too.
InputSwitch::~InputSwitch() {
  run_on(thread_, [this] { file_.reset(); });
}

bool InputSwitch::RunOn(AudioThread* thread) {
  if (!usual_->RunOn(thread)) return false;
  thread_ = thread;
  // A recording chosen for the start is made afresh where it will play
  // (it has not started yet).
  if (file_) {
    const std::string path = file_->path();
    file_.reset();
    run_on(thread_, [this, &path] { begin_with_file(path); });
  }
  return true;
}

void InputSwitch::bind(TAudioIn& component) {
  // Through this component's handlers as they are at each call, since they
  // are set (and wrapped, by a recording) after the switch is made.
  component.OnBufferFilled = [this](std::uint8_t* buffer, std::int32_t& size) {
    return OnBufferFilled ? OnBufferFilled(buffer, size) : true;
  };
  component.OnDeviceNotice = [this](const std::string& notice) {
    if (OnDeviceNotice) OnDeviceNotice(notice);
  };
}

void InputSwitch::hand_settings(TAudioIn& component) const {
  component.FrameRate = FrameRate;
  component.BufferSize = BufferSize;
  component.Stereo = Stereo;
  component.Quantization = Quantization;
  component.NumBuffers = NumBuffers;
  component.WaveDevice = WaveDevice;
  component.SetWakeUpsPerBuffer(wake_ups_);
}

void InputSwitch::begin_with_file(const std::string& path) {
  file_ = std::make_unique<WavFileAudioIn>(path);
  bind(*file_);
}

bool InputSwitch::Start() {
  TAudioIn& current = file_ ? static_cast<TAudioIn&>(*file_) : *usual_;
  hand_settings(current);
  if (&current == usual_.get()) return current.Start();  // on its own thread
  return run_on(thread_, [&current] { return current.Start(); });
}

std::int64_t InputSwitch::DelayFrames() {
  return file_ ? file_->DelayFrames() : usual_->DelayFrames();
}

void InputSwitch::SetWakeUpsPerBuffer(int count) {
  wake_ups_ = count;
  (file_ ? static_cast<TAudioIn&>(*file_) : *usual_).SetWakeUpsPerBuffer(count);
}

std::string InputSwitch::play_file(const std::string& path) {
  if (const std::string problem = check_iq_file(path, FrameRate); !problem.empty()) {
    return problem;
  }
  std::string problem;
  bool started = false;
  {
    AudioProblemListener listen([&problem](const std::string& text) { problem = text; });
    run_on(thread_, [&] {
      auto next = std::make_unique<WavFileAudioIn>(path);
      bind(*next);
      hand_settings(*next);
      started = next->Start();
      if (!started) return;
      // Only now is the input that was playing closed: a recording that
      // cannot be played costs nothing.
      if (file_) file_->Stop();
      else stop_usual_();
      file_ = std::move(next);
    });
  }
  if (!started) return problem.empty() ? "cannot play \"" + path + "\"" : problem;
  if (OnSwitched) OnSwitched();
  return {};
}

bool InputSwitch::back_to_usual() {
  if (!file_) return true;
  run_on(thread_, [this] { file_.reset(); });
  const bool running = Start();
  if (OnSwitched) OnSwitched();
  return running;
}

}  // namespace zerbin
