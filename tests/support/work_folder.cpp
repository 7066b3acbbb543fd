/*
 * Gives a test a fresh temporary current folder and per-user settings path, writes the usual
 * zerbin.ini there, and returns to the previous folder on destruction.
 */
#include "tests/support/work_folder.h"

#include <QDir>
#include <QSettings>
#include <fstream>

namespace zerbin::test {

WorkFolder::WorkFolder() : previous_(QDir::currentPath()) {
  if (!dir_.isValid()) return;
  QDir::setCurrent(dir_.path());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("config"));
  std::ofstream("zerbin.ini", std::ios::binary) << kUsualSettings;
}

WorkFolder::~WorkFolder() { QDir::setCurrent(previous_); }

}  // namespace zerbin::test
