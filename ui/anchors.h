#pragma once

// Keeps child widgets at fixed distances from chosen edges of their parent
// when the parent is resized: a control anchored left and right stretches,
// one anchored right only follows the right edge, one aligned to the
// bottom spans the parent's width at its bottom.

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace zerbin {

enum Anchor : unsigned {
  kAnchorLeft = 1,
  kAnchorTop = 2,
  kAnchorRight = 4,
  kAnchorBottom = 8,
  kAnchorAll = kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom,
};

class Anchors : public QObject {
 public:
  explicit Anchors(QObject* parent = nullptr) : QObject(parent) {}

  // Records the child's distances to its parent's edges as they are now.
  void anchor(QWidget* child, unsigned edges);

  // The child keeps its height and sits at the parent's bottom, inset by
  // `inset` pixels on the left, right and bottom.
  void align_bottom(QWidget* child, int inset);

  // Keeps `pixels` more between an anchored child's bottom and its
  // parent's (room for what is placed below it); 0 restores the design.
  void reserve_below(QWidget* child, int pixels);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QWidget* child;
    unsigned edges;
    bool bottom_aligned;
    int inset;
    int reserved_below;
    QRect design;       // geometry when recorded
    QSize parent_size;  // parent's size when recorded
  };
  void place(const Entry& entry) const;
  void watch(QWidget* parent);

  std::vector<Entry> entries_;
  std::vector<QObject*> watched_;
};

}  // namespace zerbin
