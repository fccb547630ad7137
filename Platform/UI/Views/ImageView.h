#pragma once

#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/View.h"

#include <vector>

namespace ui {

// Shows an image placed by the content mode, or a highlighted image, or a frame animation. The animation
// follows the clock: the frame shown is the one for the time since startAnimating, so it needs no timer to
// be right whenever the view is drawn. An animated image (GIF frames) plays by itself.
class ImageView : public View {
 public:
  ImageView();
  explicit ImageView(const Rect& frame);
  explicit ImageView(Image::Ptr image);

  [[nodiscard]] const Image::Ptr& image() const { return image_; }
  void setImage(Image::Ptr image);
  [[nodiscard]] const Image::Ptr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(Image::Ptr image);
  [[nodiscard]] bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);

  [[nodiscard]] const std::vector<Image::Ptr>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<Image::Ptr> images);
  // 0 means one thirtieth of a second per frame.
  [[nodiscard]] double animationDuration() const;
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  // 0 repeats for ever.
  [[nodiscard]] int animationRepeatCount() const { return repeatCount_; }
  void setAnimationRepeatCount(int count) { repeatCount_ = count; }
  void startAnimating();
  void stopAnimating();
  [[nodiscard]] bool isAnimating() const;
  // The frame the animation shows now (0 when it is not running).
  [[nodiscard]] std::size_t currentAnimationFrameIndex() const;

  // The image's point size.
  [[nodiscard]] Size sizeThatFits(const Size& size) const override;
  void willDraw() override;

 private:
  [[nodiscard]] const std::vector<Image::Ptr>& activeFrames() const;
  [[nodiscard]] double activeDuration() const;
  void refreshContents();

  Image::Ptr image_;
  Image::Ptr highlightedImage_;
  bool highlighted_ = false;
  std::vector<Image::Ptr> animationImages_;
  double animationDuration_ = 0;
  int repeatCount_ = 0;
  bool animating_ = false;
  double animationStart_ = 0;
};

}  // namespace ui
