/*
 * Uses the system locale's decimal point, or "." when that text is empty.
 */
#include <QLocale>
#include <QString>

#include "platform/numtext/numtext.h"

namespace zerbin {

std::string decimal_separator() {
  const std::string separator = QLocale::system().decimalPoint().toStdString();
  return separator.empty() ? "." : separator;
}

}  // namespace zerbin
