#pragma once

#include "Platform/UI/Controls/Button.h"

#include <memory>

// A custom button that takes touches up to 35 points beyond each of its edges, for small controls that are
// hard to hit.
class ExtendedHitButton : public ui::Button {
 public:
  using Ptr = std::shared_ptr<ExtendedHitButton>;

  ExtendedHitButton() : ui::Button(ui::ButtonType::Custom) {}
  [[nodiscard]] static Ptr extendedHitButton();

  [[nodiscard]] bool pointInside(const ui::Point& p, const ui::Event* event) const override;
};
