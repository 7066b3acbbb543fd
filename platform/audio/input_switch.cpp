#include "platform/audio/input_switch.h"

#include "platform/audio/stream_format.h"
#include "platform/audio/wav_check.h"
#include "platform/audio/wav_file_audio_in.h"

namespace zerbin {

InputSwitch::InputSwitch(std::unique_ptr<TAudioIn> usual, std::function<void()> stop_usual)
    : usual_(std::move(usual)), stop_usual_(std::move(stop_usual)) {
  bind(*usual_);
}

InputSwitch::~InputSwitch() = default;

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
  return current.Start();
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
  auto next = std::make_unique<WavFileAudioIn>(path);
  bind(*next);
  hand_settings(*next);
  std::string problem;
  bool started = false;
  {
    AudioProblemListener listen([&problem](const std::string& text) { problem = text; });
    started = next->Start();
  }
  if (!started) return problem.empty() ? "cannot play \"" + path + "\"" : problem;
  // Only now is the input that was playing closed: a recording that
  // cannot be played costs nothing.
  if (file_) file_->Stop();
  else stop_usual_();
  file_ = std::move(next);
  if (OnSwitched) OnSwitched();
  return {};
}

bool InputSwitch::back_to_usual() {
  if (!file_) return true;
  file_->Stop();
  file_.reset();
  const bool running = Start();
  if (OnSwitched) OnSwitched();
  return running;
}

}  // namespace zerbin
