#pragma once

// The options QApplication takes from the command line itself (its
// documented ones: -platform, -style, -geometry, ...). A window program
// accepts them so that they reach Qt, and rejects only what neither Qt nor
// the program knows.

#include <string>
#include <vector>

namespace zerbin::cli {

struct QtGuiOption {
  const char* name;  // without dashes
  bool takes_value;
};

const std::vector<QtGuiOption>& qt_gui_options();

}  // namespace zerbin::cli
