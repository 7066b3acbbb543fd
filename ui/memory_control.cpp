/*
 * Keeps the user's list of memories in memories_. The constructor loads it from the "memories"
 * array in user settings, and changed() rewrites that array whole after every edit. The public
 * operations add, recall, rename, remove, import_csv and export_csv return an empty string on
 * success, otherwise a message. The menu entries and the dialog, which is built only on first use,
 * call them and pass the message to report. changed() is the one path that stores the list and
 * then rebuilds the Recall submenu, the dialog's list and the scale labels, so every edit to
 * memories_ has to end in it.
 */
#include "ui/memory_control.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/numtext/numtext.h"
#include "receiver/front_end.h"
#include "receiver/receiver_commands.h"
#include "receiver/station_frequency.h"
#include "ui/cw_station_display.h"
#include "ui/device_menu.h"
#include "ui/frequency_scale.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/tuning_input.h"
#include "ui/user_settings.h"
#include "ui/view_extras.h"

namespace zerbin {

namespace {

constexpr const char* kListKey = "memories";
constexpr const char* kOnScaleKey = "memories_view/on_scale";

// One line per memory: the name, a dash, the frequency in kHz (hz / 1000, so 7074000 Hz becomes
// 7074.0) with the user's decimal separator, then the mode in upper case.
QString memory_text(const Memory& m) {
  QString mode = QString::fromUtf8(mode_name(m.mode).data(), mode_name(m.mode).size()).toUpper();
  return QString::fromStdString(m.name) + QStringLiteral(" \u2014 ") +
         QString::fromStdString(frequency_text(static_cast<double>(m.hz) / 1000.0,
                                               decimal_separator())) +
         QStringLiteral(" kHz ") + mode;
}

// Wraps a path in single quotes for the messages below.
std::string path_text(const QString& path) {
  return (QStringLiteral("'") + path + QStringLiteral("'")).toStdString();
}

}  // namespace

MemoryControl::MemoryControl(TForm1& form, ReceiverCommands& commands)
    : QObject(&form), form_(form), commands_(commands) {
  // The list is loaded first because fill_menu and update_scale below read memories_.
  load();
  on_scale_ = read_flag(*open_user_settings(), kOnScaleKey, false);

  menu_ = form_.spectrumMenu().submenu(QStringLiteral("Memories"));
  connect(menu_->addAction(QStringLiteral("Memories...")), &QAction::triggered, this, [this] {
    dialog()->show();
    dialog()->raise();
  });
  connect(menu_->addAction(QStringLiteral("Add a memory here...")), &QAction::triggered, this,
          [this] { ask_add(); });
  recall_menu_ = menu_->addMenu(QStringLiteral("Recall"));
  on_scale_action_ = menu_->addAction(QStringLiteral("Show memories on the frequency scale"));
  on_scale_action_->setCheckable(true);
  on_scale_action_->setChecked(on_scale_);
  connect(on_scale_action_, &QAction::triggered, this, [this](bool on) { show_on_scale(on); });
  fill_menu();
  update_scale();
}

void MemoryControl::load() {
  const auto settings = open_user_settings();
  // beginReadArray returns the stored count; each entry is validated again through make_memory.
  const int count = settings->beginReadArray(kListKey);
  for (int i = 0; i < count; ++i) {
    settings->setArrayIndex(i);
    std::string error;
    const auto m = make_memory(settings->value("name").toString().toStdString(),
                               settings->value("frequency_hz").toString().toStdString(),
                               settings->value("mode").toString().toStdString(), error);
    // An invalid entry is skipped and named on stderr by its 1-based number. It stays in the
    // settings until the next changed() rewrites the array.
    if (m) {
      memories_.push_back(*m);
    } else {
      // Edited by hand: named, left out, the rest kept.
      std::fprintf(stderr, "zerbin: memory %d in %s is left out: %s\n", i + 1,
                   qPrintable(settings->fileName()), error.c_str());
    }
  }
  settings->endArray();
}

void MemoryControl::changed() {
  const auto settings = open_user_settings();
  // Removing the whole array first means no entries from a longer earlier list are left behind the
  // new count.
  settings->remove(kListKey);
  settings->beginWriteArray(kListKey, static_cast<int>(memories_.size()));
  for (std::size_t i = 0; i < memories_.size(); ++i) {
    settings->setArrayIndex(static_cast<int>(i));
    settings->setValue("name", QString::fromStdString(memories_[i].name));
    settings->setValue("frequency_hz", QString::number(memories_[i].hz));
    settings->setValue("mode", QString::fromUtf8(mode_name(memories_[i].mode).data(),
                                                 mode_name(memories_[i].mode).size()));
  }
  settings->endArray();
  // The views are rebuilt only after the store, so they show what was written.
  fill_menu();
  fill_list();
  update_scale();
}

std::string MemoryControl::add(const std::string& name) {
  const ReceiverStatus now = commands_.status();
  if (!now.started) return "the receiver has not started";
  std::string error;
  // The frequency is the one zerbin names now, passed as text; make_memory applies the same checks
  // to a new name as load applies to stored ones.
  const auto m = make_memory(name, std::to_string(named_frequency_now(form_)),
                             mode_name(now.mode), error);
  // On failure memories_ is untouched and nothing is stored.
  if (!m) return "This memory cannot be kept: " + error + ".";
  memories_.push_back(*m);
  changed();
  return {};
}

std::string MemoryControl::recall(std::size_t index) {
  if (index >= memories_.size()) return "There is no such memory.";
  const Memory& m = memories_[index];
  const ReceiverStatus now = commands_.status();
  // The dial that puts the memory's frequency where zerbin names it in the
  // memory's mode (the pitch does not change with the mode).
  const std::int64_t dial =
      m.hz - (cw_station_switched_on() ? station_offset_hz(m.mode, now.cw_low, now.cw_high) : 0);
  FrontEnd* radio = form_.tuningInput().front_end();
  // The receiver is tried first; the radio is asked only when the receiver cannot tune there.
  // Unlike LeftOff, there is no retry.
  if (!commands_.tune_frequency(dial) && !(radio != nullptr && radio->drive_to(dial))) {
    return "The memory \"" + m.name + "\" lies outside the band the LO gives, and no radio "
           "that follows is connected to move it.";
  }
  // The mode is set after tuning, so a refused mode leaves the new frequency in place.
  if (!commands_.set_mode(m.mode)) {
    return "The memory \"" + m.name + "\" is tuned, but its mode (" +
           std::string(mode_name(m.mode)) + ") is switched off.";
  }
  return {};
}

std::string MemoryControl::rename(std::size_t index, const std::string& name) {
  if (index >= memories_.size()) return "There is no such memory.";
  std::string error;
  // Rebuilt with the same frequency and mode, so only the name can change. A rejected name keeps
  // the old entry.
  const auto m = make_memory(name, std::to_string(memories_[index].hz),
                             mode_name(memories_[index].mode), error);
  if (!m) return "The memory keeps its name: " + error + ".";
  memories_[index] = *m;
  changed();
  return {};
}

std::string MemoryControl::remove(std::size_t index) {
  if (index >= memories_.size()) return "There is no such memory.";
  // The index was checked above, so the erase is always in range.
  memories_.erase(memories_.begin() + static_cast<std::ptrdiff_t>(index));
  changed();
  return {};
}

std::string MemoryControl::import_csv(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return "Cannot read " + path_text(path) + ": " + file.errorString().toStdString() + ".";
  }
  // One byte past the limit is enough to know the file is too large.
  const QByteArray bytes = file.read(static_cast<qint64>(kMaxMemoryFile) + 1);
  if (file.error() != QFileDevice::NoError) {
    return "Cannot read " + path_text(path) + ": " + file.errorString().toStdString() + ".";
  }
  std::vector<Memory> read;
  std::string error;
  // Parsed into a separate vector, so a file that fails adds nothing to the list.
  if (!memories_from_csv(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                         read, error)) {
    return "No memory was imported from " + path_text(path) + ": " + error + ".";
  }
  // Appended after the existing memories with no check for duplicates.
  memories_.insert(memories_.end(), read.begin(), read.end());
  changed();
  return {};
}

std::string MemoryControl::export_csv(const QString& path) const {
  const std::string text = memories_to_csv(memories_);
  // Written beside the file, then renamed over it: a failure leaves what
  // was there.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    return "The memories were not exported to " + path_text(path) + ": " +
           file.errorString().toStdString() + ".";
  }
  return {};
}

void MemoryControl::show_on_scale(bool on) {
  on_scale_ = on;
  open_user_settings()->setValue(kOnScaleKey, on);
  on_scale_action_->setChecked(on);
  // The labels stand on the scale: it comes with them.
  if (on) form_.viewExtras().set(ViewExtras::kScale, true);
  update_scale();
}

void MemoryControl::update_scale() {
  std::vector<ScaleMark> marks;
  if (on_scale_) {
    // Every memory is handed to the scale as its frequency in Hz and its name.
    for (const Memory& m : memories_) marks.push_back({m.hz, QString::fromStdString(m.name)});
  }
  // Left alone while there is nothing to show and nothing was shown.
  FrequencyScale* scale = form_.viewExtras().scale();
  // Skips set_marks when both the new and the shown marks are empty.
  if (!marks.empty() || !scale->marks().empty()) scale->set_marks(std::move(marks));
}

void MemoryControl::fill_menu() {
  // Each action captures its index i. That index stays correct because the menu is rebuilt after
  // every change.
  recall_menu_->clear();
  for (std::size_t i = 0; i < memories_.size(); ++i) {
    QAction* action = recall_menu_->addAction(memory_text(memories_[i]));
    connect(action, &QAction::triggered, this, [this, i] { report(recall(i)); });
  }
  // Recall is greyed out while the list is empty.
  recall_menu_->setEnabled(!memories_.empty());
}

QDialog* MemoryControl::dialog() {
  // The dialog and its widgets exist only after the first call; list_ and the buttons are null
  // until then.
  if (dialog_ == nullptr) build_dialog();
  return dialog_;
}

void MemoryControl::build_dialog() {
  dialog_ = new QDialog(&form_);
  dialog_->setWindowTitle(QStringLiteral("Memories"));
  auto* layout = new QHBoxLayout(dialog_);
  list_ = new QListWidget(dialog_);
  list_->setMinimumWidth(320);
  layout->addWidget(list_);
  auto* buttons = new QVBoxLayout;
  layout->addLayout(buttons);
  // Helper that adds a button running a member function; Recall and Delete are made by hand
  // because they need the selected row.
  const auto button = [&](const QString& text, void (MemoryControl::*run)()) {
    auto* b = new QPushButton(text, dialog_);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, run] { (this->*run)(); });
    return b;
  };
  recall_button_ = new QPushButton(QStringLiteral("&Recall"), dialog_);
  buttons->addWidget(recall_button_);
  connect(recall_button_, &QPushButton::clicked, this, [this] {
    if (selected() >= 0) report(recall(static_cast<std::size_t>(selected())));
  });
  // Activating an item, for example by double-click or Enter, clicks Recall.
  connect(list_, &QListWidget::itemActivated, recall_button_, &QPushButton::click);
  button(QStringLiteral("&Add here..."), &MemoryControl::ask_add);
  button(QStringLiteral("Re&name..."), &MemoryControl::ask_rename);
  delete_button_ = new QPushButton(QStringLiteral("&Delete"), dialog_);
  buttons->addWidget(delete_button_);
  connect(delete_button_, &QPushButton::clicked, this, [this] {
    if (selected() >= 0) report(remove(static_cast<std::size_t>(selected())));
  });
  button(QStringLiteral("&Import CSV..."), &MemoryControl::ask_import);
  button(QStringLiteral("&Export CSV..."), &MemoryControl::ask_export);
  buttons->addStretch();
  auto* close = new QPushButton(QStringLiteral("Close"), dialog_);
  buttons->addWidget(close);
  connect(close, &QPushButton::clicked, dialog_, &QDialog::close);
  fill_list();
}

void MemoryControl::fill_list() {
  // Nothing to fill before the dialog is built.
  if (list_ == nullptr) return;
  const int row = list_->currentRow();
  list_->clear();
  for (const Memory& m : memories_) list_->addItem(memory_text(m));
  // Keeps the selected row, clamped to the last one. For example, row 4 with three memories left
  // selects row 2; an empty list gives -1, which clears the selection.
  list_->setCurrentRow(std::min(row, list_->count() - 1));
}

// -1 when the dialog is not built or no row is selected.
int MemoryControl::selected() const { return list_ != nullptr ? list_->currentRow() : -1; }

void MemoryControl::report(const std::string& problem) {
  // The message goes over the dialog while it is showing, otherwise over the main window.
  if (!problem.empty()) show_device_problem(dialog_ != nullptr && dialog_->isVisible()
                                                ? static_cast<QWidget*>(dialog_)
                                                : &form_,
                                            problem);
}

void MemoryControl::ask_add() {
  bool ok = false;
  const QString name = QInputDialog::getText(
      dialog_ != nullptr && dialog_->isVisible() ? static_cast<QWidget*>(dialog_) : &form_,
      QStringLiteral("Memories"), QStringLiteral("Name of the memory:"), QLineEdit::Normal,
      QString(), &ok);
  // Cancelling leaves ok false, so nothing is added.
  if (ok) report(add(name.toStdString()));
}

void MemoryControl::ask_rename() {
  const int row = selected();
  // No selection: no question is asked.
  if (row < 0) return;
  bool ok = false;
  const QString name = QInputDialog::getText(
      dialog_, QStringLiteral("Memories"), QStringLiteral("New name:"), QLineEdit::Normal,
      QString::fromStdString(memories_[static_cast<std::size_t>(row)].name), &ok);
  if (ok) report(rename(static_cast<std::size_t>(row), name.toStdString()));
}

void MemoryControl::ask_import() {
  const QString path = QFileDialog::getOpenFileName(
      dialog_, QStringLiteral("Import memories"), QString(),
      QStringLiteral("CSV files (*.csv);;All files (*)"));
  // An empty path means the file dialog was cancelled.
  if (!path.isEmpty()) report(import_csv(path));
}

void MemoryControl::ask_export() {
  const QString path = QFileDialog::getSaveFileName(
      dialog_, QStringLiteral("Export memories"), QStringLiteral("zerbin-memories.csv"),
      QStringLiteral("CSV files (*.csv);;All files (*)"));
  if (!path.isEmpty()) report(export_csv(path));
}

}  // namespace zerbin
