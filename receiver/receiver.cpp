#include "receiver/receiver.h"

namespace zerbin {

Receiver::Receiver(ReceiverWindow& window, TAudioIn& AudioIn1, TAudioOut& AudioOut1)
    : window_(window), AudioIn1_(AudioIn1), AudioOut1_(AudioOut1) {
  AudioIn1_.OnBufferFilled = [this](std::uint8_t* Buffer, std::int32_t& Size) {
    return AudioIn1BufferFilled(Buffer, Size);
  };
  AudioOut1_.OnFillBuffer = [this](std::uint8_t* Buffer, std::int32_t& Size) {
    return AudioOut1FillBuffer(Buffer, Size);
  };
}

}  // namespace zerbin
