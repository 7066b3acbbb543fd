#pragma once

// The main window on a settings file of the test's own, in a fresh working
// folder, with audio components that open no device. Errors the window
// would show in a message box are collected instead. The user's own
// preferences (QSettings) live in the folder's "config" subfolder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ui/tform1.h"

namespace zerbin::test {

// name=value lines of a complete settings file, CR LF endings.
std::string settings_text(int rate = 48000, int cwu = 500, int cwo = 1000,
                          const std::string& extra = "");

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes zerbin.ini (unless text is null) and creates the window.
  void open_window(const char* settings);
  // Input buffers through the receiver's own input handler: a steady
  // carrier at `hz` from the band's centre (I cos, Q sin: a positive
  // frequency) of `amplitude`, plus a little deterministic hiss if asked.
  void feed_carrier(double hz, double amplitude, int buffers, bool hiss = false);
  static void write_file(const std::string& name, const std::string& bytes);
  static std::string read_file(const std::string& name);

  std::unique_ptr<TForm1> form;
  std::vector<std::string> errors;
  ReceiverState& state() { return form->receiver().state; }

 private:
  std::filesystem::path previous_;

 protected:
  std::filesystem::path folder_;
};

}  // namespace zerbin::test
