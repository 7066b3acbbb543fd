// The window's size and place: kept only once the user switched
// "Remember size and place" on; otherwise every window opens at its own
// size, whatever an earlier one was.

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QTest>

#include "tests/ui/window_fixture.h"
#include "ui/user_settings.h"
#include "ui/spectrum_menu.h"

namespace zerbin::test {
namespace {

class PlaceTest : public WindowTest {
 protected:
  void open_shown() {
    form.reset();
    open_window(nullptr);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  QAction* remember() {
    for (QAction* a : form->spectrumMenu().menu()->actions()) {
      if (QString(a->text()).remove('&') == "Remember size and place") return a;
    }
    return nullptr;
  }
  // Moved and grown away from where a window opens by itself.
  void move_and_resize() {
    form->setGeometry(QRect(form->geometry().topLeft() + QPoint(37, 23),
                            form->size() + QSize(120, 80)));
    QApplication::processEvents();
  }
};

TEST_F(PlaceTest, OnTheNextWindowOpensWhereTheLastOneClosed) {
  write_file("zerbin.ini", settings_text());
  open_shown();
  ASSERT_NE(remember(), nullptr);
  EXPECT_FALSE(remember()->isChecked());
  remember()->trigger();
  move_and_resize();
  const QRect closed_at = form->geometry();
  form->close();

  open_shown();
  EXPECT_TRUE(remember()->isChecked());
  EXPECT_EQ(form->geometry(), closed_at);
}

TEST_F(PlaceTest, OffEveryWindowOpensAtItsOwnSize) {
  write_file("zerbin.ini", settings_text());
  open_shown();
  const QSize own = form->size();
  move_and_resize();
  form->close();
  // Nothing was kept.
  EXPECT_FALSE(open_user_settings()->contains("window/geometry"));
  open_shown();
  EXPECT_EQ(form->size(), own);

  // Kept, then switched off again: forgotten.
  remember()->trigger();
  move_and_resize();
  form->close();
  open_shown();
  ASSERT_NE(form->size(), own);
  remember()->trigger();
  EXPECT_FALSE(open_user_settings()->contains("window/geometry"));
  form->close();
  open_shown();
  EXPECT_FALSE(remember()->isChecked());
  EXPECT_EQ(form->size(), own);
}

TEST_F(PlaceTest, ASavedPlaceWithoutTheSwitchIsNotUsed) {
  write_file("zerbin.ini", settings_text());
  open_shown();
  const QSize own = form->size();
  move_and_resize();
  open_user_settings()->setValue("window/geometry", form->saveGeometry());
  form->close();
  open_shown();
  EXPECT_EQ(form->size(), own);
}

}  // namespace
}  // namespace zerbin::test
