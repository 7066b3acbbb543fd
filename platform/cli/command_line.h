#pragma once

// One command line of a zerbin program, read by Qt's QCommandLineParser:
// --opt=value and --opt value, short forms (-m usb), "-" as a file name
// (standard input or output), "--" before file names that start with a
// dash, --help/-h and --version/-V. The help lists every option with its
// default. Usage errors say what is wrong, show the synopsis and give exit
// status 2.
//
// A program declares its options once, then parses:
//
//   CommandLine line({"zerbin-demod", "[OPTION]... IN.wav OUT.wav", "Demodulates ..."});
//   line.option({"m", "mode", "MODE", "usb, lsb or cw ...", "lsb"});
//   line.positional("IN.wav", "the I/Q recording; - reads standard input");
//   if (const int status = line.parse(argc, argv); status != CommandLine::kRun) return status;
//   std::string mode = line.value("mode");

#include <QCommandLineParser>
#include <optional>
#include <string>
#include <vector>

#include "platform/cli/qt_gui_options.h"

namespace zerbin::cli {

struct ProgramInfo {
  std::string name;         // "zerbin-demod"
  std::string synopsis;     // what follows the name on the usage line
  std::string description;  // a few lines for --help
};

struct OptionSpec {
  std::string short_name;    // "m", or empty
  std::string long_name;     // "mode"
  std::string value_name;    // "MODE"; empty for a switch
  std::string description;   // one sentence, may wrap
  std::string default_text;  // shown as "(default: ...)"; empty: none shown
};

class CommandLine {
 public:
  static constexpr int kRun = -1;

  explicit CommandLine(ProgramInfo info);

  // Adds an option. A name used twice is a programming error: it aborts
  // with a message, so that two additions that clash are seen at once.
  CommandLine& option(const OptionSpec& spec);
  // A required file name (or other word) after the options, in order.
  CommandLine& positional(const std::string& name, const std::string& description);
  // Lets Qt's own window options (-platform offscreen, -style ...) through
  // for QApplication to take; they are not listed in the help.
  CommandLine& accept_qt_gui_options();

  // Reads argv. --help and --version print on standard output and give
  // kExitOk; a usage error prints on standard error and gives kExitUsage;
  // otherwise kRun.
  int parse(int argc, char** argv);
  int parse(const std::vector<std::string>& args);  // args[0] is the program

  bool is_set(const std::string& long_name) const;
  // The last value given, or nothing.
  std::optional<std::string> value(const std::string& long_name) const;
  std::vector<std::string> values(const std::string& long_name) const;
  const std::vector<std::string>& positionals() const { return positionals_; }
  // The program name and the Qt window options given, each as Qt reads it
  // ("-platform", "offscreen"), whichever way it was written: the argv for
  // QApplication.
  std::vector<std::string> qt_arguments() const;

  // "PROGRAM: reason", the usage line and where to find help, on standard
  // error; returns kExitUsage.
  int usage_error(const std::string& reason) const;
  std::string help_text() const;
  const std::string& program() const { return info_.name; }

 private:
  struct Positional {
    std::string name;
    std::string description;
  };
  std::string parse_error_reason(const QStringList& args) const;

  ProgramInfo info_;
  QCommandLineParser parser_;
  std::vector<OptionSpec> specs_;
  std::vector<Positional> expected_;
  std::vector<std::string> positionals_;
  std::string argv0_;
  std::vector<QtGuiOption> qt_options_;  // those let through to Qt
};

// A mode-like word compared without regard to case: "USB" == "usb".
bool same_word(const std::string& given, const std::string& word);

// Whether the name stands for standard input or output.
inline bool is_stdio(const std::string& path) { return path == "-"; }

}  // namespace zerbin::cli
