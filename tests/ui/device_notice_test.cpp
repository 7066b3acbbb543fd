// The window's word while a sound device is away: notices raised by the
// audio components (from another thread, as an audio thread would) reach
// the label over the spectrum through the window's event loop.

#include <QApplication>
#include <QLabel>
#include <thread>

#include "tests/ui/window_fixture.h"
#include "ui/device_notice.h"

namespace zerbin::test {
namespace {

const std::string kOutLost = "Sound output lost \u2014 reconnecting\u2026";
const std::string kInLost = "Sound input lost \u2014 reconnecting\u2026";

struct Notice {
  bool output;  // else the input
  std::string text;
};

struct NoticeCase {
  const char* name;
  std::vector<Notice> notices;
  QString shown;  // "" : hidden
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class DeviceNoticeTest : public ::testing::WithParamInterface<NoticeCase>, public WindowTest {};

TEST_P(DeviceNoticeTest, ShowsWhatIsAwayUntilItIsBack) {
  open_window(settings_text().c_str());
  DeviceNotice notice(*form);
  EXPECT_FALSE(notice.label()->isVisibleTo(form.get()));
  std::thread audio([&] {
    for (const Notice& n : GetParam().notices) {
      TAudioComponent& c = n.output ? static_cast<TAudioComponent&>(*form->AudioOut1)
                                    : static_cast<TAudioComponent&>(*form->AudioIn1);
      c.OnDeviceNotice(n.text);
    }
  });
  audio.join();
  QApplication::processEvents();
  EXPECT_EQ(notice.label()->isVisibleTo(form.get()), !GetParam().shown.isEmpty());
  if (!GetParam().shown.isEmpty()) EXPECT_EQ(notice.label()->text(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Notices, DeviceNoticeTest,
    ::testing::Values(
        NoticeCase{"OutputLost", {{true, kOutLost}}, QString::fromStdString(kOutLost)},
        NoticeCase{"OutputBack", {{true, kOutLost}, {true, ""}}, ""},
        NoticeCase{"BothLost",
                   {{true, kOutLost}, {false, kInLost}},
                   QString::fromStdString(kInLost + "\n" + kOutLost)},
        NoticeCase{"InputBackOutputStillAway",
                   {{true, kOutLost}, {false, kInLost}, {false, ""}},
                   QString::fromStdString(kOutLost)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zerbin::test
