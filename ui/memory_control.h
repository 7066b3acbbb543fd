#pragma once

// Memories (the spectrum menu's "Memories"): frequencies with a name and a
// mode in a list the user keeps, per user in QSettings. Add takes where the
// receiver is (the frequency zerbin names: in CW the station's when that
// is switched on); recall tunes there through the command interface (a
// radio that follows moves when the memory lies outside the band) and
// selects the mode as its button does. The list is renamed, pruned,
// imported from and exported to CSV (receiver/memory_list.h) in the
// "Memories..." window. "Show memories on the frequency scale" labels the
// memories inside the band on the scale. Until the user adds a memory or
// switches something here on, nothing of this shows.

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "receiver/memory_list.h"

class QAction;
class QDialog;
class QListWidget;
class QMenu;
class QPushButton;

namespace zerbin {

class ReceiverCommands;
class TForm1;

class MemoryControl : public QObject {
 public:
  MemoryControl(TForm1& form, ReceiverCommands& commands);

  const std::vector<Memory>& memories() const { return memories_; }

  // Each returns empty, or what is wrong for the user (nothing changes).
  std::string add(const std::string& name);
  std::string recall(std::size_t index);
  std::string rename(std::size_t index, const std::string& name);
  std::string remove(std::size_t index);
  // The file's memories go after those in the list; a faulty file adds
  // none.
  std::string import_csv(const QString& path);
  // The whole list; the file is replaced only once it is written whole.
  std::string export_csv(const QString& path) const;

  void show_on_scale(bool on);
  bool shown_on_scale() const { return on_scale_; }

  QMenu* menu() const { return menu_; }
  // The "Memories..." window (made on first use).
  QDialog* dialog();
  QListWidget* list() const { return list_; }
  QPushButton* recall_button() const { return recall_button_; }
  QPushButton* delete_button() const { return delete_button_; }

 private:
  void changed();  // stores the list, then the menu, the window and the scale follow
  void load();
  void fill_menu();
  void fill_list();
  void update_scale();
  void build_dialog();
  // The window's actions: ask (a name, a file), then run the operation,
  // showing what went wrong.
  void ask_add();
  void ask_rename();
  void ask_import();
  void ask_export();
  int selected() const;
  void report(const std::string& problem);

  TForm1& form_;
  ReceiverCommands& commands_;
  std::vector<Memory> memories_;
  bool on_scale_ = false;
  QMenu* menu_ = nullptr;
  QMenu* recall_menu_ = nullptr;
  QAction* on_scale_action_ = nullptr;
  QDialog* dialog_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* recall_button_ = nullptr;
  QPushButton* delete_button_ = nullptr;
};

}  // namespace zerbin
