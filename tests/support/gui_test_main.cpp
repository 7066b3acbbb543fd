// main() for tests with real widgets, which need an application object
// before the first test. Test discovery runs the executable outside CTest's
// environment, so fall back to the offscreen platform here as well: no
// display is ever needed. The program's own application object, so that a
// window with its sound devices on an audio thread works as in the program.
#include <gtest/gtest.h>

#include "platform/toolkit/whole_pixel_scaling.h"
#include "ui/window_application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  zerbin::use_whole_device_pixel_ratios();
  zerbin::WindowApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
