// The window from the keyboard: the Menu key and Shift+F10 open the
// spectrum's menu, Alt+letter reaches its submenus, switches toggle with
// the menu left open, Ctrl+Q closes the window without saving, F1 lists
// every key the window answers to, About names the version and licence.

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/toolkit/image_control.h"
#include "tests/ui/window_fixture.h"
#include "ui/spectrum_menu.h"
#include "ui/view_extras.h"

namespace zerbin::test {
namespace {

// One key press to try, with its modifiers; PrintTo gives googletest the case's name, so a failing
// case shows as MenuKey or ShiftF10 rather than as raw bytes.
struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
};

// The two presses that open the spectrum's menu; every MenuKeyTest test runs once for each of
// them.
const KeyCase kMenuKeys[] = {
    {"MenuKey", Qt::Key_Menu, Qt::NoModifier},
    {"ShiftF10", Qt::Key_F10, Qt::ShiftModifier},
};

class KeysTest : public WindowTest {
 protected:
  // Builds the window from the fixture's settings text, then shows and activates it; key clicks
  // act on the active window, so the test stops here if it never becomes active.
  void open_active() {
    open_window(settings_text().c_str());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  QMenu* menu() { return form->spectrumMenu().menu(); }
  void open_menu() {
    // Puts the pointer 50 pixels above and left of the window's corner, outside it, so where the
    // pointer was left earlier has no bearing on where the menu opens.
    QCursor::setPos(form->mapToGlobal(QPoint(-50, -50)));  // off the window
    QTest::keyClick(form.get(), Qt::Key_Menu);
    ASSERT_TRUE(menu()->isVisible());
  }
  // The top menu's item whose text, without its accelerator mark, is this.
  QAction* item(const QString& plain) {
    // Skips the '&' mark and anything after a tab, so "Q&uit\tCtrl+Q" compares as "Quit"; the copy
    // is needed because remove changes the string it works on. Returns nullptr when nothing
    // matches, which callers assert against.
    for (QAction* a : menu()->actions()) {
      if (QString(a->text()).remove('&').section('\t', 0, 0) == plain) return a;
    }
    return nullptr;
  }
  // Alt and the item's accelerator letter, sent to the open menu.
  void press_accelerator(QAction* action) {
    // mnemonic turns the letter after '&' into Alt plus that letter, so "&View" gives Alt+V; it is
    // empty for text with no mark. Only the key of the first combination is sent, and keyClick
    // adds Alt itself.
    const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
    ASSERT_FALSE(mnemonic.isEmpty()) << action->text().toStdString();
    QTest::keyClick(menu(), mnemonic[0].key(), Qt::AltModifier);
  }
  QMessageBox* box(const char* name) {
    // Searches only the window's direct children by object name, so the result is nullptr until
    // that box has been created.
    return form->findChild<QMessageBox*>(name, Qt::FindDirectChildrenOnly);
  }
};

class MenuKeyTest : public ::testing::WithParamInterface<KeyCase>, public KeysTest {};

// Pointer outside the window: the menu's top-left corner should land on the window's centre, in
// screen coordinates.
TEST_P(MenuKeyTest, OpensTheMenuAtTheWindowsCentreWhenThePointerIsElsewhere) {
  open_active();
  QCursor::setPos(form->mapToGlobal(QPoint(-50, -50)));
  QTest::keyClick(form.get(), GetParam().key, GetParam().modifiers);
  ASSERT_TRUE(menu()->isVisible());
  EXPECT_EQ(menu()->pos(), form->mapToGlobal(form->rect().center()));
}

TEST_P(MenuKeyTest, OpensTheMenuAtThePointerOnTheSpectrum) {
  open_active();
  // A point inside the spectrum picture; with the pointer there, the menu's top-left corner should
  // sit exactly at the pointer.
  const QPoint at = form->spektrum_->mapToGlobal(QPoint(40, 25));
  QCursor::setPos(at);
  QTest::keyClick(form.get(), GetParam().key, GetParam().modifiers);
  ASSERT_TRUE(menu()->isVisible());
  EXPECT_EQ(menu()->pos(), at);
}

// Each case is named after its name field, e.g.
// Keys/MenuKeyTest.OpensTheMenuAtThePointerOnTheSpectrum/ShiftF10.
INSTANTIATE_TEST_SUITE_P(Keys, MenuKeyTest, ::testing::ValuesIn(kMenuKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// Separators are skipped. Each remaining item needs a mark, and no two items may share one; the
// set ends up as large as the item count only if every letter is distinct.
TEST_F(KeysTest, EveryItemOfTheMenuHasAnAcceleratorOfItsOwn) {
  open_active();
  QSet<QKeySequence> seen;
  int items = 0;
  for (QAction* a : menu()->actions()) {
    if (a->isSeparator()) continue;
    ++items;
    const QKeySequence mnemonic = QKeySequence::mnemonic(a->text());
    EXPECT_FALSE(mnemonic.isEmpty()) << a->text().toStdString();
    EXPECT_FALSE(seen.contains(mnemonic)) << a->text().toStdString();
    seen.insert(mnemonic);
  }
  EXPECT_EQ(seen.size(), items);
}

// The menu is reopened for each title because both popups are hidden at the end of the pass.
// activePopupWidget being the submenu shows that the keyboard moved into it, not merely that it
// was drawn.
TEST_F(KeysTest, AltLetterOpensEachSubmenu) {
  open_active();
  for (const char* title : {"View", "Audio", "Trim"}) {
    SCOPED_TRACE(title);
    open_menu();
    QAction* action = item(title);
    ASSERT_NE(action, nullptr);
    ASSERT_NE(action->menu(), nullptr);
    press_accelerator(action);
    EXPECT_TRUE(action->menu()->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), action->menu());
    action->menu()->hide();
    menu()->hide();
  }
}

// How an item of an open submenu is chosen.
enum class Choose { enter, return_key, space, click };
// One way of choosing an item, named for the test output in the same way as KeyCase.
struct ChooseCase {
  const char* name;
  Choose how;
  friend void PrintTo(const ChooseCase& c, std::ostream* out) { *out << c.name; }
};

class SwitchTest : public ::testing::WithParamInterface<ChooseCase>, public KeysTest {
 protected:
  // Highlights the item first so Enter, Return and Space act on it; a click lands on the centre of
  // the item's rectangle in the submenu's own coordinates.
  void choose(QMenu* submenu, QAction* action) {
    submenu->setActiveAction(action);
    switch (GetParam().how) {
      case Choose::enter: QTest::keyClick(submenu, Qt::Key_Enter); break;
      case Choose::return_key: QTest::keyClick(submenu, Qt::Key_Return); break;
      case Choose::space: QTest::keyClick(submenu, Qt::Key_Space); break;
      case Choose::click:
        QTest::mouseClick(submenu, Qt::LeftButton, {}, submenu->actionGeometry(action).center());
        break;
    }
  }
};

TEST_P(SwitchTest, ACheckableExtraTogglesAndTheMenuStaysOpen) {
  open_active();
  open_menu();
  QAction* view_item = item("View");
  ASSERT_NE(view_item, nullptr);
  press_accelerator(view_item);
  QMenu* view = view_item->menu();
  ASSERT_TRUE(view->isVisible());
  // At least two entries are needed: the first starts checkable and off, so the first choice turns
  // it on.
  ASSERT_GE(view->actions().size(), 2);
  QAction* first = view->actions()[0];
  QAction* second = view->actions()[1];
  ASSERT_TRUE(first->isCheckable());
  ASSERT_FALSE(first->isChecked());
  // The height before any switch; the end of the test compares against it.
  const int height = form->height();

  // Two switches in one visit, then the first one off again.
  choose(view, first);
  EXPECT_TRUE(first->isChecked());
  EXPECT_TRUE(view->isVisible());
  EXPECT_TRUE(menu()->isVisible());
  // Choosing the second entry must also leave the submenu open, so a second switch can follow in
  // the same visit.
  choose(view, second);
  EXPECT_TRUE(second->isChecked());
  EXPECT_TRUE(view->isVisible());
  // Choosing the first entry again turns it off, so in the end only the second is on, and the
  // growth checked below follows from that.
  choose(view, first);
  EXPECT_FALSE(first->isChecked());
  EXPECT_TRUE(view->isVisible());
  EXPECT_TRUE(menu()->isVisible());
  // The switch reached the extras themselves: the window grew for them.
  QApplication::processEvents();
  EXPECT_GT(form->height(), height);
}

// Four ways of choosing, so SwitchTest runs once for each.
const ChooseCase kChoices[] = {{"Enter", Choose::enter},
                               {"Return", Choose::return_key},
                               {"Space", Choose::space},
                               {"Click", Choose::click}};
INSTANTIATE_TEST_SUITE_P(Ways, SwitchTest, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

// Help is a plain action: Return triggers it, the whole menu closes and the help box appears.
TEST_F(KeysTest, AnItemThatIsNotASwitchClosesTheMenu) {
  open_active();
  open_menu();
  QAction* help = item("Help");
  ASSERT_NE(help, nullptr);
  menu()->setActiveAction(help);
  QTest::keyClick(menu(), Qt::Key_Return);
  EXPECT_FALSE(menu()->isVisible());
  ASSERT_NE(box("help"), nullptr);
  EXPECT_TRUE(box("help")->isVisible());
}

// --- quit ------------------------------------------------------------------------

enum class Quit { ctrl_q, menu_item };
// Gives each quit case a readable name in failure messages.
void PrintTo(Quit q, std::ostream* out) { *out << (q == Quit::ctrl_q ? "Ctrl+Q" : "menu item"); }
class QuitTest : public ::testing::WithParamInterface<Quit>, public KeysTest {};

TEST_P(QuitTest, ClosesTheWindowAndWritesNothing) {
  open_active();
  // folder_ comes from the fixture; the second path is where the preferences file would be
  // written.
  const std::filesystem::path ini = folder_ / "zerbin.ini";
  const std::filesystem::path prefs = folder_ / "config" / "zerbin" / "zerbin.conf";
  // An hour back: any write at exit would move it.
  const auto stamp = std::filesystem::last_write_time(ini) - std::chrono::hours(1);
  std::filesystem::last_write_time(ini, stamp);
  const std::string bytes = read_file("zerbin.ini");
  // The preferences file may or may not exist beforehand; the test only requires that quitting
  // neither creates nor removes it.
  const bool had_prefs = std::filesystem::exists(prefs);

  if (GetParam() == Quit::ctrl_q) {
    QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
  } else {
    open_menu();
    QAction* quit = item("Quit");
    ASSERT_NE(quit, nullptr);
    press_accelerator(quit);
  }
  // Lets the close that the key or the item triggered finish before the checks.
  QApplication::processEvents();

  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(read_file("zerbin.ini"), bytes);
  EXPECT_EQ(std::filesystem::last_write_time(ini), stamp);
  EXPECT_EQ(std::filesystem::exists(prefs), had_prefs);
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitTest, ::testing::Values(Quit::ctrl_q, Quit::menu_item),
                         [](const auto& info) {
                           return std::string(info.param == Quit::ctrl_q ? "CtrlQ" : "MenuItem");
                         });

// --- help and about -------------------------------------------------------------

// Every key sequence a shortcut of the window answers to, as Qt writes it.
std::vector<QString> window_keys(const QWidget& form) {
  // Collects every key of every QShortcut anywhere under the window, in portable text such as
  // "Ctrl+Q". A shortcut with several keys adds each one, and duplicates stay.
  std::vector<QString> keys;
  for (const QShortcut* s : form.findChildren<QShortcut*>()) {
    for (const QKeySequence& k : s->keys()) keys.push_back(k.toString(QKeySequence::PortableText));
  }
  return keys;
}

// The key stands on its own in the text (not as a letter of a word).
bool names_key(const QString& text, const QString& key) {
  // The key must follow the start of a line, a space, ',', ';' or '(' and must precede the end of
  // a line, a space, ',', ';', ':' or ')'. escape makes the '+' in "Ctrl+F" literal. So "U"
  // matches in "U: up" but not inside "USB".
  const QRegularExpression alone(QStringLiteral(R"((^|[\s,;(])%1($|[\s,;:)]))")
                                     .arg(QRegularExpression::escape(key)),
                                 QRegularExpression::MultilineOption);
  return alone.match(text).hasMatch();
}

TEST_F(KeysTest, F1ListsEveryKeyAndGestureOfTheWindow) {
  open_active();
  QTest::keyClick(form.get(), Qt::Key_F1);
  QMessageBox* help = box("help");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  const QString text = help->text();
  const std::vector<QString> keys = window_keys(*form);
  // The tuning keys, the mode keys and the window's own.
  for (const char* k : {"U", "Ctrl+F", "Menu", "Shift+F10", "F1", "Ctrl+Q"}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << k;
  }
  for (const QString& k : keys) EXPECT_TRUE(names_key(text, k)) << k.toStdString();
  // Mouse gestures have no shortcut object, so they are checked as plain substrings.
  for (const char* gesture : {"Click or drag", "Wheel", "Double click", "Right click"}) {
    EXPECT_TRUE(text.contains(gesture)) << gesture;
  }
  // F1 again brings the same box forward rather than a second one.
  QTest::keyClick(form.get(), Qt::Key_F1);
  // The search here is recursive and by name, so a second help box anywhere would raise the count
  // above one.
  EXPECT_EQ(form->findChildren<QMessageBox*>("help").size(), 1);
}

TEST_F(KeysTest, TheReadmeTableNamesEveryKeyOfTheWindow) {
  open_active();
  // ZERBIN_README is a path given to the build. Each key must appear in bold there, e.g.
  // **Ctrl+Q**.
  QFile readme(QStringLiteral(ZERBIN_README));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(readme.readAll());
  for (const QString& k : window_keys(*form)) {
    EXPECT_TRUE(text.contains("**" + k + "**")) << k.toStdString();
  }
}

TEST_F(KeysTest, AboutNamesTheProgramVersionAndLicence) {
  open_active();
  open_menu();
  QAction* about = item("About zerbin");
  ASSERT_NE(about, nullptr);
  press_accelerator(about);
  QMessageBox* box_shown = box("about");
  ASSERT_NE(box_shown, nullptr);
  EXPECT_TRUE(box_shown->isVisible());
  // The literal and ZERBIN_VERSION join into one string at compile time, e.g. "zerbin " followed
  // by the version.
  EXPECT_TRUE(box_shown->text().contains(QStringLiteral("zerbin " ZERBIN_VERSION)))
      << box_shown->text().toStdString();
  EXPECT_TRUE(box_shown->text().contains("GPL-3.0-or-later"));
}

// --- accelerators chosen for any titles ---------------------------------------------

TEST(SpectrumMenuAccelerators, EachSubmenuTakesALetterNoOtherItemUses) {
  // A bare widget is enough for a standalone menu. The window item "&Help" is added before any
  // submenu, and the titles clash on A and H, with each other and with it; "42" has no letter at
  // all.
  QWidget picture;
  SpectrumMenu menu(&picture);
  menu.add_window_item("&Help");
  const QStringList titles = {"View", "Audio", "Aux", "Avail", "Help", "Hush", "42"};
  for (const QString& t : titles) menu.submenu(t);
  QSet<QKeySequence> seen;
  for (QAction* a : menu.menu()->actions()) {
    if (a->isSeparator()) continue;
    const QKeySequence mnemonic = QKeySequence::mnemonic(a->text());
    EXPECT_FALSE(mnemonic.isEmpty()) << a->text().toStdString();
    EXPECT_FALSE(seen.contains(mnemonic)) << a->text().toStdString();
    seen.insert(mnemonic);
  }
  // Found again by the plain title, above the window's item.
  for (const QString& t : titles) {
    QMenu* sub = menu.submenu(t);
    EXPECT_EQ(QString(sub->title()).remove('&'), t);
  }
  EXPECT_EQ(menu.menu()->actions().size(), titles.size() + 2);
  // The window item stays last even though every submenu was added after it.
  EXPECT_EQ(menu.menu()->actions().back()->text(), "&Help");
}

}  // namespace
}  // namespace zerbin::test
