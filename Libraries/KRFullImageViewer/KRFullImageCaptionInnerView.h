/*
 * Declares the drawing half of a scrolling caption: parentView must be set before setCaption,
 * which sizes or positions the text against it.
 */
#pragma once

#include "Classes/layout/KRLayoutInfo.h"

#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// Draws a caption laid out by the card layout engine.
class KRFullImageCaptionInnerView final : public ui::View, public ui::DrawsText {
 public:
  static constexpr double kFontSize = 12;
  static constexpr int kBottomLines = 4;

  using ui::View::View;
  // Weak because the scroll view already owns this view as a subview.
  std::weak_ptr<ui::ScrollView> parentView;

  [[nodiscard]] const std::shared_ptr<KRLayoutInfo>& info() const { return info_; }
  void setCaption(const QString& caption);
  void drawRect(const ui::Rect& rect) override;
  [[nodiscard]] std::vector<ui::DrawnText> drawnTexts() override;

 private:
  std::shared_ptr<KRLayoutInfo> info_;
};
