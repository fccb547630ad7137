#pragma once

#include <memory>

class KRModelCellDelegate;

// What an item that takes taps carries besides its drawing: its highlight while touched, the row it was tapped
// in (stamped by the content view just before the screen hears of it), and the screen event a tap raises. Only
// these items hand themselves to the screen, so only they keep the weak reference to themselves that takes: the
// many text runs of a card are made and freed without it.
class KRDrawItemTappable : public std::enable_shared_from_this<KRDrawItemTappable> {
 public:
  [[nodiscard]] bool isHighlight() const { return isHighlight_; }
  void setIsHighlight(bool on) { isHighlight_ = on; }
  [[nodiscard]] int section() const { return section_; }
  void setSection(int section) { section_ = section; }
  [[nodiscard]] int row() const { return row_; }
  void setRow(int row) { row_ = row; }
  [[nodiscard]] int index() const { return index_; }
  void setIndex(int index) { index_ = index; }

  // Tells the screen of a tap that ended on the item; answers whether the screen took it.
  virtual bool sendTap(KRModelCellDelegate& delegate) = 0;

 protected:
  KRDrawItemTappable() = default;
  ~KRDrawItemTappable() = default;

 private:
  bool isHighlight_ = false;
  int section_ = 0;
  int row_ = 0;
  int index_ = 0;
};
