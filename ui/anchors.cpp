/*
 * Each registration copies the child's geometry and its parent's size into an entry, and installs
 * this object as that parent's event filter, once per parent. Every resize of a watched parent
 * then re-places each entry whose child belongs to it. Positions are worked out from the recorded
 * design, not from the child's current geometry, so repeated resizes do not pile up error.
 * align_bottom places its child at once; anchor waits for the next resize.
 */
#include "ui/anchors.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace zerbin {

void Anchors::anchor(QWidget* child, unsigned edges) {
  QWidget* parent = child->parentWidget();
  // The distances come from this moment's geometry, so the child must already sit at its design
  // place and must have a parent.
  entries_.push_back({child, edges, false, 0, 0, child->geometry(), parent->size()});
  watch(parent);
}

void Anchors::align_bottom(QWidget* child, int inset) {
  QWidget* parent = child->parentWidget();
  entries_.push_back({child, 0, true, inset, 0, child->geometry(), parent->size()});
  watch(parent);
  place(entries_.back());
}

void Anchors::reserve_below(QWidget* child, int pixels) {
  for (Entry& e : entries_) {
    if (e.child == child) {
      e.reserved_below = pixels;
      place(e);
    }
  }
}

void Anchors::watch(QWidget* parent) {
  if (std::find(watched_.begin(), watched_.end(), parent) == watched_.end()) {
    watched_.push_back(parent);
    parent->installEventFilter(this);
  }
}

void Anchors::place(const Entry& e) const {
  const QSize now = e.child->parentWidget()->size();
  if (e.bottom_aligned) {
    const int h = e.design.height();
    e.child->setGeometry(e.inset, now.height() - e.inset - h,
                         now.width() - 2 * e.inset, h);
    return;
  }
  // QRect::right() is left + width - 1, hence the - 1. With a parent 800 wide and a child at 10 of
  // width 100, right() is 109 and the gap 690; widened to 1000, a right-anchored child moves to
  // 1000 - 690 - 100 = 210.
  const int right_gap = e.parent_size.width() - e.design.right() - 1;
  const int bottom_gap = e.parent_size.height() - e.design.bottom() - 1 + e.reserved_below;
  QRect r = e.design;
  if ((e.edges & kAnchorLeft) && (e.edges & kAnchorRight)) {
    r.setWidth(std::max(0, now.width() - right_gap - r.left()));
  } else if (e.edges & kAnchorRight) {
    r.moveLeft(now.width() - right_gap - r.width());
  }
  if ((e.edges & kAnchorTop) && (e.edges & kAnchorBottom)) {
    r.setHeight(std::max(0, now.height() - bottom_gap - r.top()));
  } else if (e.edges & kAnchorBottom) {
    r.moveTop(now.height() - bottom_gap - r.height());
  }
  e.child->setGeometry(r);
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    for (const Entry& e : entries_) {
      if (e.child->parentWidget() == watched) place(e);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zerbin
