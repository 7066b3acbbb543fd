// main() for tests with real widgets, which need an application object
// before the first test. Test discovery runs the executable outside CTest's
// environment, so fall back to the offscreen platform here as well: no
// display is ever needed.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/toolkit/whole_pixel_scaling.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  zerbin::use_whole_device_pixel_ratios();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
