/*
 * Builds recording file names, keeps the recording folder in user settings under
 * "recording/folder" with a music-folder default, and formats elapsed seconds for the recording
 * indicator.
 */
#include "ui/recording_names.h"

#include <QDir>
#include <QStandardPaths>

#include "ui/user_settings.h"

namespace zerbin {

namespace {
constexpr const char* kFolderKey = "recording/folder";
}

QString recording_file_name(const QDateTime& start_utc, std::int64_t receive_hz,
                            const QString& kind) {
  // QString::number ignores the locale and always gives three decimals: 7074000 Hz becomes
  // "7074.000".
  const QString khz = QString::number(static_cast<double>(receive_hz) / 1000.0, 'f', 3);
  return QStringLiteral("zerbin_%1_%2kHz_%3.wav")
      .arg(start_utc.toUTC().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss'Z'")), khz, kind);
}

QString recording_folder() {
  const QString chosen = open_user_settings()->value(kFolderKey).toString();
  // An empty stored value counts as unset, so the default is worked out again on every call and
  // never saved.
  if (!chosen.isEmpty()) return chosen;
  QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  if (music.isEmpty()) music = QDir::homePath() + QStringLiteral("/Music");
  return music + QStringLiteral("/zerbin");
}

void set_recording_folder(const QString& folder) {
  open_user_settings()->setValue(kFolderKey, folder);
}

QString elapsed_text(std::int64_t seconds) {
  // 3725 s gives h = 1, m = 2, s = 5, shown as "1:02:05"; 65 s gives "01:05".
  const std::int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  const auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QChar('0')); };
  return (h > 0 ? QString::number(h) + ":" : QString()) + two(m) + ":" + two(s);
}

}  // namespace zerbin
