#include "platform/cli/qt_gui_options.h"

namespace zerbin::cli {

const std::vector<QtGuiOption>& qt_gui_options() {
  // QGuiApplication, QApplication and the X11 (xcb) platform; Qt accepts
  // each with one dash or two, and a value after a space or '='.
  static const std::vector<QtGuiOption> options = {
      {"platform", true},      {"platformpluginpath", true}, {"platformtheme", true},
      {"plugin", true},        {"qwindowgeometry", true},    {"qwindowicon", true},
      {"qwindowtitle", true},  {"session", true},            {"display", true},
      {"geometry", true},      {"title", true},              {"icon", true},
      {"name", true},          {"style", true},              {"stylesheet", true},
      {"qmljsdebugger", true}, {"dialogs", true},            {"fontengine", true},
      {"reverse", false},      {"widgetcount", false},       {"testability", false},
      {"sync", false},         {"nograb", false},            {"dograb", false},
  };
  return options;
}

}  // namespace zerbin::cli
