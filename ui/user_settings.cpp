/*
 * Opens the user's preferences store and reads typed values from it with checks. Each reader
 * returns the fallback silently when the key is absent. It returns the stored value when that
 * value passes its check. Otherwise it reports through say_not_used before returning the fallback.
 */
#include "ui/user_settings.h"

#include <QVariant>
#include <cmath>
#include <cstdio>

namespace zerbin {

namespace {

void say_not_used(const QSettings& settings, const QString& key, const QString& value,
                  const QString& wanted, const QString& fallback) {
  std::fprintf(stderr, "zerbin: %s=%s in %s is not %s; using %s\n", qPrintable(key),
               qPrintable(value), qPrintable(settings.fileName()), qPrintable(wanted),
               qPrintable(fallback));
}

}  // namespace

std::unique_ptr<QSettings> open_user_settings() {
  // Native format, per user, with organisation and application both named zerbin. Every call makes
  // a fresh object over the same store, owned by the caller.
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("zerbin"), QStringLiteral("zerbin"));
}

double read_number(const QSettings& settings, const QString& key, double fallback, double min,
                   double max) {
  if (!settings.contains(key)) return fallback;
  const QVariant value = settings.value(key);
  bool ok = false;
  const double number = value.toDouble(&ok);
  // The bounds are inclusive. "inf" and "nan" convert but fail the finite test, and with min 0 and
  // max 1 a stored 1.5 gives the fallback.
  if (ok && std::isfinite(number) && number >= min && number <= max) return number;
  say_not_used(settings, key, value.toString(),
               QStringLiteral("a number from %1 to %2").arg(min).arg(max),
               QString::number(fallback));
  return fallback;
}

bool read_flag(const QSettings& settings, const QString& key, bool fallback) {
  if (!settings.contains(key)) return fallback;
  const QVariant value = settings.value(key);
  // A value stored as a real bool is taken as it is. Text is trimmed and lowered, so " TRUE "
  // counts as true while "yes" does not count at all.
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  const QString text = value.toString().trimmed().toLower();
  if (text == QLatin1String("true") || text == QLatin1String("1")) return true;
  if (text == QLatin1String("false") || text == QLatin1String("0")) return false;
  say_not_used(settings, key, value.toString(), QStringLiteral("true or false"),
               fallback ? QStringLiteral("true") : QStringLiteral("false"));
  return fallback;
}

QString read_choice(const QSettings& settings, const QString& key, const QStringList& choices,
                    const QString& fallback) {
  if (!settings.contains(key)) return fallback;
  const QString text = settings.value(key).toString();
  // The match is exact: there is no trimming and case counts.
  if (choices.contains(text)) return text;
  say_not_used(settings, key, text, QStringLiteral("one of ") + choices.join(QStringLiteral(", ")),
               fallback);
  return fallback;
}

}  // namespace zerbin
