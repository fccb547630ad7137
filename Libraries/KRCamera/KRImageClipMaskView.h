#pragma once

#include "Platform/UI/Views/View.h"

#include <memory>

// Darkens what lies outside a centred square window: bands above and below it, and a thin grey frame around
// it. It takes no touches, so the picture under it can be moved.
class KRImageClipMaskView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRImageClipMaskView>;

  KRImageClipMaskView(const ui::Rect& frame, double clipHeight) : KRImageClipMaskView(frame, clipHeight, 0.7) {}

  [[nodiscard]] double clipHeight() const { return clipHeight_; }
  [[nodiscard]] double bandAlpha() const { return bandAlpha_; }
  void drawRect(const ui::Rect& rect) override;

 protected:
  KRImageClipMaskView(const ui::Rect& frame, double clipHeight, double bandAlpha);

 private:
  double clipHeight_;
  double bandAlpha_;
};

// The same window with lighter bands.
class ImageClipMaskView : public KRImageClipMaskView {
 public:
  ImageClipMaskView(const ui::Rect& frame, double clipHeight) : KRImageClipMaskView(frame, clipHeight, 0.3) {}
};
