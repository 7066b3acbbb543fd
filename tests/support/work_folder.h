#pragma once

// A private working folder for a test that starts the receiver: a fresh
// temporary folder, the current one while the object lives, holding the
// receiver's usual zerbin.ini (48000 Hz, 7074 kHz, the filters at their
// start values) and the per-user preferences, so that nothing of the
// user's own configuration is read or written.

#include <QString>
#include <QTemporaryDir>

namespace zerbin::test {

inline constexpr char kUsualSettings[] =
    "samplefrequenz=48000\r\nLO_QRG=7074\r\ndelay=0\r\ngain=1\r\n"
    "cwu=500\r\ncwo=1000\r\nssbu=300\r\nssbo=2700\r\n";

class WorkFolder {
 public:
  WorkFolder();
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // False when the folder could not be made (nothing else was done).
  bool valid() const { return dir_.isValid(); }
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  QString previous_;
};

}  // namespace zerbin::test
