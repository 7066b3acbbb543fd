#include "ui/user_settings.h"

namespace zerbin {

std::unique_ptr<QSettings> open_user_settings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("zerbin"), QStringLiteral("zerbin"));
}

}  // namespace zerbin
