#include "Classes/shell/widgets/KRTextField.h"

namespace {
constexpr double kHorizontalInset = 10;
}

ui::Rect KRTextField::textRectForBounds(const ui::Rect& bounds) const { return bounds.insetBy(kHorizontalInset, 0); }

ui::Rect KRTextField::placeholderRectForBounds(const ui::Rect& bounds) const {
  return bounds.insetBy(kHorizontalInset, 0);
}

ui::Rect KRTextField::editingRectForBounds(const ui::Rect& bounds) const {
  return bounds.insetBy(kHorizontalInset, 0);
}
