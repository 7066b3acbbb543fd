/*
 * Stores each fitted correction as one QSettings string of 2 * kIqCorrectionTaps numbers. Its key
 * is built from the sample rate and the LO's band, so every LO in one band shares a key. Loading
 * checks the count, form and size of every number, and on any fault returns nothing with a
 * readable reason rather than partly filled taps.
 */
#include "receiver/iq_correction_store.h"

#include <QStringList>
#include <cmath>

#include "receiver/amateur_bands.h"

namespace zerbin {

namespace {

QString key_of(std::int32_t rate, std::int32_t lo_khz) {
  QString band = QString::fromStdString(iq_correction_band(lo_khz));
  // Spaces are dropped from the band name, so "40 m" at 48000 Hz gives the key
  // iqCorrection/48000Hz/40m/taps.
  band.remove(QLatin1Char(' '));
  return QStringLiteral("iqCorrection/%1Hz/%2/taps").arg(rate).arg(band);
}

}  // namespace

std::unique_ptr<QSettings> open_iq_correction_settings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("zerbin"), QStringLiteral("zerbin"));
}

std::string iq_correction_band(std::int32_t lo_khz) {
  if (const AmateurBand* band = amateur_band_of(std::int64_t{lo_khz} * 1000)) {
    return std::string(band->name);
  }
  // Outside an amateur band, integer division truncates to whole MHz: 7150 kHz gives "7 MHz".
  return std::to_string(lo_khz / 1000) + " MHz";
}

std::optional<IqCorrectionTaps> load_iq_correction(const QSettings& settings, std::int32_t rate,
                                                   std::int32_t lo_khz, std::string& problem) {
  const QString key = key_of(rate, lo_khz);
  problem.clear();
  if (!settings.contains(key)) {
    problem = "no I/Q correction is stored for the " + iq_correction_band(lo_khz) + " band at " +
              std::to_string(rate) + " Hz (zerbin-iqcal --correct makes one)";
    return std::nullopt;
  }
  // re and im of each tap, in tap order.
  const QStringList words = settings.value(key).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  IqCorrectionTaps taps;
  // With a wrong word count ok starts false and the loop never runs; otherwise the loop stops at
  // the first bad tap.
  bool ok = words.size() == 2 * kIqCorrectionTaps;
  for (std::int32_t k = 0; ok && k < kIqCorrectionTaps; ++k) {
    bool ok_re = false, ok_im = false;
    taps.re[k] = words[2 * k].toDouble(&ok_re);
    taps.im[k] = words[2 * k + 1].toDouble(&ok_im);
    ok = ok_re && ok_im && std::isfinite(taps.re[k]) && std::isfinite(taps.im[k]) &&
         std::abs(taps.re[k]) < 10.0 && std::abs(taps.im[k]) < 10.0;
  }
  if (!ok) {
    problem = key.toStdString() + " in " + settings.fileName().toStdString() + " is not " +
              std::to_string(2 * kIqCorrectionTaps) +
              " numbers; run zerbin-iqcal --correct again";
    return std::nullopt;
  }
  return taps;
}

bool save_iq_correction(QSettings& settings, std::int32_t rate, std::int32_t lo_khz,
                        const IqCorrectionTaps& taps, std::string& problem) {
  QStringList words;
  for (std::int32_t k = 0; k < kIqCorrectionTaps; ++k) {
    // Seventeen significant digits write each double so that reading it back gives the same value.
    words << QString::number(taps.re[k], 'g', 17) << QString::number(taps.im[k], 'g', 17);
  }
  settings.setValue(key_of(rate, lo_khz), words.join(QLatin1Char(' ')));
  // sync writes the file now, so status() reports whether that write worked.
  settings.sync();
  if (settings.status() != QSettings::NoError) {
    problem = "cannot write " + settings.fileName().toStdString();
    return false;
  }
  problem.clear();
  return true;
}

}  // namespace zerbin
