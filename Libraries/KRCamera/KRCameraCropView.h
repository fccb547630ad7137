#pragma once

#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// Something that holds the crop window.
class KRCameraCropRect {
 public:
  virtual ~KRCameraCropRect() = default;
  [[nodiscard]] virtual ui::Rect cropRect() const = 0;
  virtual void setCropRect(const ui::Rect& rect) = 0;
};

// The crop overlay: a dark veil over its whole area with a clear window of the crop size in its centre, edged
// by a faint white line. The window is kept in the coordinates of the overlay's superview.
class KRCameraCropView final : public ui::View, public KRCameraCropRect {
 public:
  [[nodiscard]] static std::shared_ptr<KRCameraCropView> create(const ui::Rect& frame);
  explicit KRCameraCropView(const ui::Rect& frame);

  [[nodiscard]] ui::Rect cropRect() const override { return cropRect_; }
  // Only the size counts: the window is centred in the overlay.
  void setCropRect(const ui::Rect& rect) override;
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  [[nodiscard]] int veilDrawings() const { return veilDrawings_; }

 private:
  std::shared_ptr<ui::ImageView> imageView_;
  ui::Rect cropRect_;
  int veilDrawings_ = 0;
};
