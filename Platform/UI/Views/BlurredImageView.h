#pragma once

#include "Platform/UI/Views/ImageView.h"

namespace ui {

// Shows a blurred copy of the image it is given (a box blur, three passes, of the radius in points).
class BlurredImageView : public ImageView {
 public:
  using Ptr = std::shared_ptr<BlurredImageView>;

  explicit BlurredImageView(const Rect& frame, double blurRadius = 10);

  [[nodiscard]] double blurRadius() const { return radius_; }
  void setBlurRadius(double radius);
  [[nodiscard]] const Image::Ptr& originalImage() const { return original_; }
  void setOriginalImage(Image::Ptr image);

  [[nodiscard]] static Image::Ptr blurredImage(const Image::Ptr& image, double radiusInPoints);

 private:
  Image::Ptr original_;
  double radius_;
};

}  // namespace ui
