/*
 * Turns an argv into options and positional names for a zerbin program through QCommandLineParser
 * while keeping each argument byte for byte. argument_text converts every argument to QString
 * before parsing, and argument_bytes converts every value handed back. All options and positionals
 * must be declared before parse, because the parser only accepts what was added; the accessors
 * then read the parser's state. help_text and usage_error build their text from the recorded specs
 * and ProgramInfo.
 */
#include "platform/cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/cli/program_exit.h"
#include "platform/cli/qt_gui_options.h"
#include "platform/errors/utf8_text.h"

namespace zerbin::cli {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A file name on Linux is bytes, not always UTF-8 ("caf\xe9.wav" from a
// Latin-1 system). The parser works on QString, so each byte of no valid
// UTF-8 sequence is carried as the lone surrogate U+DC80..U+DCFF, which no
// valid UTF-8 decodes to, and turned back into that byte: every argument
// reaches the program byte for byte.
QString argument_text(const std::string& bytes) {
  QString text;
  std::size_t pos = 0;
  // Each pass copies the longest run of valid sequences, then escapes one bad byte. ASCII is
  // always valid, so that byte is 0x80 or above and lands in U+DC80..U+DCFF. For example,
  // "caf\xe9" gives "caf" and then U+DCE9.
  while (pos < bytes.size()) {
    std::size_t run = 0;
    while (pos + run < bytes.size()) {
      const std::size_t length = valid_sequence_length(bytes, pos + run);
      if (length == 0) break;
      run += length;
    }
    text += QString::fromUtf8(bytes.data() + pos, static_cast<qsizetype>(run));
    pos += run;
    if (pos < bytes.size()) {
      text += QChar(static_cast<char16_t>(0xDC00 | static_cast<unsigned char>(bytes[pos])));
      ++pos;
    }
  }
  return text;
}

std::string argument_bytes(const QString& text) {
  std::string bytes;
  qsizetype run_start = 0;
  for (qsizetype k = 0; k < text.size(); ++k) {
    const char16_t unit = text[k].unicode();
    // A low surrogate right after a high one is half of a real character, not an escape; valid
    // UTF-8 never decodes to a lone one.
    const bool escaped_byte = unit >= 0xDC80 && unit <= 0xDCFF &&
                              (k == 0 || !text[k - 1].isHighSurrogate());
    if (!escaped_byte) continue;
    bytes += text.mid(run_start, k - run_start).toStdString();
    bytes += static_cast<char>(unit & 0xFF);
    run_start = k + 1;
  }
  return bytes + text.mid(run_start).toStdString();
}

// Wraps `text` to lines of at most `width` characters, each after `indent`
// spaces but the first.
std::string wrapped(const std::string& text, std::size_t indent, std::size_t width) {
  std::string out, line;
  std::size_t start = 0;
  // Breaks only at spaces, so a word longer than width keeps a line of its own. For example, at
  // width 10, "aaaa bbbb cccc" keeps "aaaa bbbb" (9 characters) and starts a new indented line for
  // "cccc", since 9 + 1 + 4 exceeds 10.
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return out + line;
}

}  // namespace

CommandLine::CommandLine(ProgramInfo info) : info_(std::move(info)) {
  // -platform and -V are both single-dash options: a word after one dash
  // is one option, as Qt itself reads its own options.
  parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // help and version are always specs_[0] and specs_[1]; help_text relies on this to move them to
  // the end of the list.
  option({"h", "help", "", "show this help and exit", ""});
  option({"V", "version", "", "show the version and licence and exit", ""});
}

CommandLine& CommandLine::option(const OptionSpec& spec) {
  QStringList names;
  if (!spec.short_name.empty()) names << q(spec.short_name);
  names << q(spec.long_name);
  QCommandLineOption option(names, q(spec.description), q(spec.value_name));
  // addOption refuses any name already taken, including a Qt option if accept_qt_gui_options ran
  // first.
  if (!parser_.addOption(option)) {
    std::fprintf(stderr, "%s: option -%s/--%s is declared twice\n", info_.name.c_str(),
                 spec.short_name.c_str(), spec.long_name.c_str());
    std::abort();
  }
  specs_.push_back(spec);
  return *this;
}

CommandLine& CommandLine::positional(const std::string& name, const std::string& description) {
  expected_.push_back({name, description});
  return *this;
}

CommandLine& CommandLine::accept_qt_gui_options() {
  // A Qt option whose name the program already declared is refused by addOption and not recorded,
  // so qt_arguments never forwards it.
  for (const QtGuiOption& qt : qt_gui_options()) {
    QCommandLineOption option(QString::fromLatin1(qt.name), QString(),
                              qt.takes_value ? QStringLiteral("value") : QString());
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    if (parser_.addOption(option)) qt_options_.push_back(qt);  // ours of the same name win
  }
  return *this;
}

int CommandLine::parse(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return parse(args);
}

int CommandLine::parse(const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& a : args) list << argument_text(a);
  // With no arguments at all, the declared name is used as argv[0], so argv0_ and qt_arguments
  // always have a program entry.
  if (list.isEmpty()) list << q(info_.name);
  argv0_ = argument_bytes(list.first());
  if (!parser_.parse(list)) return usage_error(parse_error_reason(list));
  // Help and version are checked before the positional count, so "--help" works without the file
  // names.
  if (parser_.isSet(QStringLiteral("help"))) {
    std::fputs(help_text().c_str(), stdout);
    return kExitOk;
  }
  if (parser_.isSet(QStringLiteral("version"))) {
    std::fputs(version_text(info_.name).c_str(), stdout);
    return kExitOk;
  }
  positionals_.clear();
  for (const QString& p : parser_.positionalArguments()) positionals_.push_back(argument_bytes(p));
  if (positionals_.size() != expected_.size()) {
    std::string names;
    for (const Positional& p : expected_) names += (names.empty() ? "" : " ") + p.name;
    // With none expected, positionals_ differs in size from zero and so has an element 0.
    // Otherwise the count is reported, for example "expected IN.wav OUT.wav, got 1 name".
    if (expected_.empty()) return usage_error("unexpected argument '" + positionals_[0] + "'");
    return usage_error("expected " + names + ", got " + std::to_string(positionals_.size()) +
                       " name" + (positionals_.size() == 1 ? "" : "s"));
  }
  return kRun;
}

// Qt's reasons, in our words where we know them.
std::string CommandLine::parse_error_reason(const QStringList& args) const {
  const QStringList unknown = parser_.unknownOptionNames();
  if (!unknown.isEmpty()) {
    const QString name = unknown.first();
    // Quote the option as it was written.
    for (const QString& a : args) {
      // Only the part before any "=" is compared, so "--colour=red" is quoted as "--colour".
      const QString bare = a.section(QLatin1Char('='), 0, 0);
      if (bare == QLatin1String("-") + name || bare == QLatin1String("--") + name) {
        return "unknown option '" + argument_bytes(bare) + "'";
      }
    }
    return "unknown option '--" + name.toStdString() + "'";
  }
  const QString text = parser_.errorText();
  const QString missing = QStringLiteral("Missing value after '");
  // Reduces the parser's missing-value text to the name it quotes: the text between the prefix and
  // the next quote mark.
  if (text.startsWith(missing)) {
    const QString option = text.mid(missing.size()).section(QLatin1Char('\''), 0, 0);
    return option.toStdString() + " needs a value";
  }
  // Any other parser text is kept, but it loses its final full stop and gets a lowercase first
  // letter, so it reads well after "PROGRAM: " in usage_error.
  std::string reason = text.toStdString();
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
  return reason;
}

std::vector<std::string> CommandLine::qt_arguments() const {
  // Qt options follow in qt_gui_options order, not the order typed. Each value option is repeated
  // as "-name value" once per occurrence, whatever form was typed.
  std::vector<std::string> args{argv0_};
  for (const QtGuiOption& qt : qt_options_) {
    const QString name = QString::fromLatin1(qt.name);
    if (!parser_.optionNames().contains(name)) continue;
    if (!qt.takes_value) {
      args.push_back(std::string("-") + qt.name);
      continue;
    }
    for (const QString& value : parser_.values(name)) {
      args.push_back(std::string("-") + qt.name);
      args.push_back(argument_bytes(value));
    }
  }
  return args;
}

bool CommandLine::is_set(const std::string& long_name) const { return parser_.isSet(q(long_name)); }

std::optional<std::string> CommandLine::value(const std::string& long_name) const {
  const QStringList all = parser_.values(q(long_name));
  if (all.isEmpty()) return std::nullopt;
  return argument_bytes(all.last());
}

std::vector<std::string> CommandLine::values(const std::string& long_name) const {
  std::vector<std::string> out;
  for (const QString& v : parser_.values(q(long_name))) out.push_back(argument_bytes(v));
  return out;
}

int CommandLine::usage_error(const std::string& reason) const {
  std::fprintf(stderr, "%s: %s\nusage: %s %s\nTry '%s --help' for the options.\n",
               info_.name.c_str(), reason.c_str(), info_.name.c_str(), info_.synopsis.c_str(),
               info_.name.c_str());
  return kExitUsage;
}

std::string CommandLine::help_text() const {
  // Descriptions start at column kColumn and wrap within the 55 columns left up to kWidth.
  constexpr std::size_t kColumn = 24, kWidth = 79;
  std::string text = "usage: " + info_.name + " " + info_.synopsis + "\n\n";
  text += info_.description + "\n\nOptions:\n";
  // Ours first, then help and version.
  std::vector<OptionSpec> listed(specs_.begin() + 2, specs_.end());
  listed.push_back(specs_[0]);
  listed.push_back(specs_[1]);
  for (const OptionSpec& s : listed) {
    std::string head = "  " + (s.short_name.empty() ? "    " : "-" + s.short_name + ", ") +
                       "--" + s.long_name;
    if (!s.value_name.empty()) head += " " + s.value_name;
    std::string body = s.description;
    if (!s.default_text.empty()) body += " (default: " + s.default_text + ")";
    // A head too long to leave two spaces before kColumn goes on its own line, and the description
    // starts on the next. For example, a 23-character head breaks, since 23 + 2 exceeds 24.
    if (head.size() + 2 > kColumn) {
      text += head + "\n" + std::string(kColumn, ' ');
    } else {
      text += head + std::string(kColumn - head.size(), ' ');
    }
    text += wrapped(body, kColumn, kWidth - kColumn) + "\n";
  }
  if (!expected_.empty()) {
    text += "\nArguments:\n";
    for (const Positional& p : expected_) {
      std::string head = "  " + p.name;
      // A long positional name instead keeps its description on the same line, after two spaces.
      head += std::string(head.size() + 2 > kColumn ? 2 : kColumn - head.size(), ' ');
      text += head + wrapped(p.description, kColumn, kWidth - kColumn) + "\n";
    }
  }
  text += "\nExit status: 0 done, 1 failed while running, 2 wrong command line.\n";
  return text;
}

bool same_word(const std::string& given, const std::string& word) {
  // The four-iterator std::equal also requires equal lengths, so "us" does not match "usb". Bytes
  // go through unsigned char before tolower, as tolower requires for non-ASCII bytes.
  return std::equal(given.begin(), given.end(), word.begin(), word.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace zerbin::cli
