// What the user reads on standard error when start-up fails: the window's
// message box keeps its short text; this line names the settings file, the
// folder it was looked for in, and what to do.

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "platform/errors/utf8_text.h"
#include "platform/numtext/numtext.h"
#include "receiver/receiver.h"
#include "receiver/settings_keys.h"

namespace zerbin {

namespace {

std::string working_folder() {
  char folder[PATH_MAX];
  return getcwd(folder, sizeof folder) != nullptr ? folder : ".";
}

}  // namespace

std::string Receiver::startup_failure_hint(const std::string& error) const {
  const std::string folder = working_folder();
  const std::string file = folder + (folder == "/" ? "" : "/") + kSettingsFileName;
  if (startup_key_ != nullptr && settings) {
    const std::string key = startup_key_;
    const std::string value = settings->Values(key);
    if (value.empty()) {
      return key + " has no value in " + file + " (no line " + key +
             "=..., or an empty one): add the line, as zerbin-launcher's zerbin.ini has it";
    }
    const std::string wanted =
        key == kKeyGain ? std::string("a decimal number written with '") +
                              decimal_separator() + "' (this locale's decimal separator)"
                        : "a whole number";
    return key + "=" + quoted_excerpt(value) + " in " + file + " is not " + wanted +
           ": correct that line";
  }
  struct stat info {};
  if (stat(kSettingsFileName, &info) != 0 && errno == ENOENT) {
    return "no " + std::string(kSettingsFileName) + " in " + folder +
           ": start zerbin-launcher, or make run in zerbin's source folder, or copy a " +
           kSettingsFileName + " into " + folder;
  }
  if (access(kSettingsFileName, R_OK) != 0) {
    return file + " cannot be read (" + std::strerror(errno) +
           "): give yourself read access (chmod u+r " + file + ")";
  }
  return file + " cannot be used (" + error + "): put a zerbin.ini there as zerbin-launcher makes it";
}

}  // namespace zerbin
