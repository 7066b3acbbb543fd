#pragma once

// Names and folder of the recordings made from the window.

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace zerbin {

// "zerbin_2026-12-17_05-07-12Z_7074.000kHz_iq.wav": the start (UTC), the
// receive frequency, and what is recorded ("iq" or "audio"). The point is
// always '.', whatever the locale, so names sort and read alike everywhere.
QString recording_file_name(const QDateTime& start_utc, std::int64_t receive_hz,
                            const QString& kind);

// The folder the user picked ("recording/folder"), else the music folder's
// "zerbin" (~/Music/zerbin).
QString recording_folder();
void set_recording_folder(const QString& folder);

// "01:02:03" for a duration in seconds (hours shown only when there are).
QString elapsed_text(std::int64_t seconds);

}  // namespace zerbin
