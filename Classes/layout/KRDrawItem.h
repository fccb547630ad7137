#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Geometry/Rect.h"
#include "Platform/UI/Text/DrawnText.h"

#include <QString>

#include <memory>
#include <optional>

class KRDrawItemTappable;

// One positioned piece of a laid-out card. Each item draws itself into the current drawing context; some take
// taps. Items are made once by the layouts and then only read, apart from their touch and position flags.
class KRDrawItem {
 public:
  using Ptr = std::shared_ptr<KRDrawItem>;

  KRDrawItem() = default;
  virtual ~KRDrawItem() = default;
  KRDrawItem(const KRDrawItem&) = delete;
  KRDrawItem& operator=(const KRDrawItem&) = delete;

  [[nodiscard]] bool handleTouch() const { return handleTouch_; }
  void setHandleTouch(bool on) { handleTouch_ = on; }
  [[nodiscard]] int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  [[nodiscard]] const QString& identifier() const { return identifier_; }
  void setIdentifier(const QString& identifier) { identifier_ = identifier; }
  [[nodiscard]] const std::optional<ui::Color>& bgColor() const { return bgColor_; }
  void setBgColor(std::optional<ui::Color> color) { bgColor_ = std::move(color); }

  [[nodiscard]] const ui::Rect& rect() const { return rect_; }
  // Hairlines thinner than half a point would vanish when drawn, so they are kept at half a point.
  virtual void setRect(const ui::Rect& rect);
  // Moves the item without the hairline rule (the size is already stored).
  void offsetBy(double dx, double dy) { rect_ = rect_.offsetBy(dx, dy); }

  virtual void draw() const;
  // The text the item draws, placed as draw() places it; none for items without text.
  [[nodiscard]] virtual std::optional<ui::DrawnText> drawnText() const { return std::nullopt; }
  // The tap side of an item that takes taps; null for the others. Hit testing asks only this.
  virtual KRDrawItemTappable* tappable() { return nullptr; }

 protected:
  void fillBackground() const;

 private:
  bool handleTouch_ = false;
  int tag_ = 0;
  QString identifier_;
  std::optional<ui::Color> bgColor_;
  ui::Rect rect_;
};
