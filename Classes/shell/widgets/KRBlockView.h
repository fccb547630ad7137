#pragma once

#include "Platform/UI/Views/View.h"

#include <memory>

class KRDropDown;

// The clear full-window layer behind an open drop-down menu: a touch that starts outside the menu closes it.
// Touches inside the menu but off its rows reach it through the responder chain and are ignored.
class KRBlockView final : public ui::View {
 public:
  explicit KRBlockView(const ui::Rect& frame) : ui::View(frame) {}

  [[nodiscard]] std::shared_ptr<KRDropDown> toShow() const { return toShow_.lock(); }
  void setToShow(std::weak_ptr<KRDropDown> menu) { toShow_ = std::move(menu); }

  void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;

 private:
  std::weak_ptr<KRDropDown> toShow_;
};
