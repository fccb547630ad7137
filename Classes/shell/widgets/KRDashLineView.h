#pragma once

#include "Platform/UI/Views/View.h"

// A dashed hairline along the bottom of the view (3 points drawn, 2 left out) in the skin's flag colour, on a
// clear background.
class KRDashLineView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRDashLineView>;

  KRDashLineView() : KRDashLineView(ui::Rect()) {}
  explicit KRDashLineView(const ui::Rect& frame);

  void drawRect(const ui::Rect& rect) override;
};
