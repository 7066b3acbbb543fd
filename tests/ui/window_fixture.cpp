/*
 * Implements WindowTest and its settings text: SetUp gives each test a fresh temporary working
 * folder, with the user's QSettings pointed into it, and TearDown destroys the window before it
 * returns to the previous folder and deletes that one. open_window writes zerbin.ini and builds
 * TForm1 on null audio with a callback that appends each error to errors. feed_carrier builds
 * interleaved 16-bit I/Q buffers and passes them to the receiver's input handler.
 */
#include "tests/ui/window_fixture.h"

#include <QSettings>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>

#include "receiver/null_audio.h"

namespace zerbin::test {

std::string settings_text(int rate, int cwu, int cwo, const std::string& extra) {
  std::ostringstream s;
  // Keys in this fixed order with CR LF endings; extra is appended after ssbo.
  s << "samplefrequenz=" << rate << "\r\nLO_QRG=7074\r\ndelay=0\r\ngain=1\r\n"
    << "cwu=" << cwu << "\r\ncwo=" << cwo << "\r\nssbu=300\r\nssbo=2700\r\n"
    << extra;
  return s.str();
}

void WindowTest::SetUp() {
  previous_ = std::filesystem::current_path();
  std::random_device seed;
  // A random number in the name gives each test its own folder under the temporary directory.
  folder_ = std::filesystem::temp_directory_path() /
            ("zerbin-ui-" + std::to_string(seed()));
  std::filesystem::create_directories(folder_);
  std::filesystem::current_path(folder_);
  // The user's preferences go to the test's folder, never ~/.config.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString((folder_ / "config").string()));
}

void WindowTest::TearDown() {
  // The window is destroyed while its folder still exists and is still the working folder.
  form.reset();
  std::filesystem::current_path(previous_);
  std::filesystem::remove_all(folder_);
}

void WindowTest::open_window(const char* settings) {
  // A null settings text leaves no zerbin.ini, the case of a missing settings file.
  if (settings != nullptr) write_file("zerbin.ini", settings);
  form = std::make_unique<TForm1>(std::make_unique<NullAudioIn>(),
                                  std::make_unique<NullAudioOut>(),
                                  [this](const std::string& text) { errors.push_back(text); });
}

void WindowTest::feed_carrier(double hz, double amplitude, int buffers, bool hiss) {
  const int rate = state().sample_rate;
  // An eighth of a second per buffer: 6000 frames of 4 bytes (two 16-bit channels) at 48000 Hz.
  const int frames = rate / 8;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(frames) * 4);
  // The fixed seed makes the hiss the same on every call; the generator advances for every sample
  // even without hiss.
  std::uint32_t noise = 12345;
  for (int b = 0; b < buffers; ++b) {
    for (int n = 0; n < frames; ++n) {
      // The sample index runs on across buffers, so the phase carries on from one buffer to the
      // next.
      const double t = 2.0 * M_PI * hz * (static_cast<double>(b) * frames + n) / rate;
      for (int channel = 0; channel < 2; ++channel) {
        noise = noise * 1664525u + 1013904223u;
        // The generator's top 8 bits minus 128 give hiss from -128 to 127.
        const double extra = hiss ? static_cast<double>(noise >> 24) - 128.0 : 0.0;
        const double value = amplitude * (channel == 0 ? std::cos(t) : std::sin(t)) + extra;
        const auto v = static_cast<std::int16_t>(std::lround(value));
        bytes[4 * n + 2 * channel] = static_cast<std::uint8_t>(v & 0xff);
        bytes[4 * n + 2 * channel + 1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
      }
    }
    std::int32_t size = static_cast<std::int32_t>(bytes.size());
    form->receiver().AudioIn1BufferFilled(bytes.data(), size);
  }
}

void WindowTest::write_file(const std::string& name, const std::string& bytes) {
  // Binary mode writes the CR LF line endings as they are.
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string WindowTest::read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zerbin::test
