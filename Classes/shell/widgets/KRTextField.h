#pragma once

#include "Platform/UI/Input/TextField.h"

// A text field whose text, placeholder and editing area sit 10 points in from the left and right edges.
class KRTextField : public ui::TextField {
 public:
  using Ptr = std::shared_ptr<KRTextField>;
  using ui::TextField::TextField;

  [[nodiscard]] ui::Rect textRectForBounds(const ui::Rect& bounds) const override;
  [[nodiscard]] ui::Rect placeholderRectForBounds(const ui::Rect& bounds) const override;
  [[nodiscard]] ui::Rect editingRectForBounds(const ui::Rect& bounds) const override;
};
