#include "tests/ui/window_fixture.h"

#include <QSettings>
#include <fstream>
#include <random>
#include <sstream>

#include "receiver/null_audio.h"

namespace zerbin::test {

std::string settings_text(int rate, int cwu, int cwo, const std::string& extra) {
  std::ostringstream s;
  s << "samplefrequenz=" << rate << "\r\nLO_QRG=7074\r\ndelay=0\r\ngain=1\r\n"
    << "cwu=" << cwu << "\r\ncwo=" << cwo << "\r\nssbu=300\r\nssbo=2700\r\n"
    << extra;
  return s.str();
}

void WindowTest::SetUp() {
  previous_ = std::filesystem::current_path();
  std::random_device seed;
  folder_ = std::filesystem::temp_directory_path() /
            ("zerbin-ui-" + std::to_string(seed()));
  std::filesystem::create_directories(folder_);
  std::filesystem::current_path(folder_);
  // The user's preferences go to the test's folder, never ~/.config.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString((folder_ / "config").string()));
}

void WindowTest::TearDown() {
  form.reset();
  std::filesystem::current_path(previous_);
  std::filesystem::remove_all(folder_);
}

void WindowTest::open_window(const char* settings) {
  if (settings != nullptr) write_file("zerbin.ini", settings);
  form = std::make_unique<TForm1>(std::make_unique<NullAudioIn>(),
                                  std::make_unique<NullAudioOut>(),
                                  [this](const std::string& text) { errors.push_back(text); });
}

void WindowTest::write_file(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string WindowTest::read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zerbin::test
