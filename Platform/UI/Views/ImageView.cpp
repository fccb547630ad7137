#include "Platform/UI/Views/ImageView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Views/FrameScheduler.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Past a step's start by a hair, so the clock's rounding shows the new picture at that frame.
constexpr double kFrameSlack = 1e-6;
}  // namespace

ImageView::ImageView() : ImageView(Rect{}) {}

ImageView::ImageView(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

ImageView::ImageView(Image::Ptr image) : ImageView(Rect{}) {
  if (image) {
    setFrame({0, 0, image->size().width, image->size().height});
  }
  setImage(std::move(image));
}

void ImageView::setImage(Image::Ptr image) {
  image_ = std::move(image);
  // An animated image plays as soon as it is shown.
  if (image_ && !image_->images().empty() && animationImages_.empty()) {
    animating_ = true;
    animationStart_ = fnd::Clock::now();
  }
  refreshContents();
}

void ImageView::setHighlightedImage(Image::Ptr image) {
  highlightedImage_ = std::move(image);
  refreshContents();
}

void ImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  refreshContents();
}

void ImageView::setAnimationImages(std::vector<Image::Ptr> images) {
  std::erase(images, nullptr);
  animationImages_ = std::move(images);
  if (animationImages_.empty()) {
    animating_ = image_ && !image_->images().empty();
  }
  refreshContents();
}

const std::vector<Image::Ptr>& ImageView::activeFrames() const {
  if (!animationImages_.empty()) {
    return animationImages_;
  }
  static const std::vector<Image::Ptr> none;
  return image_ ? image_->images() : none;
}

double ImageView::animationDuration() const {
  if (animationDuration_ > 0) {
    return animationDuration_;
  }
  return double(animationImages_.size()) / 30.0;
}

double ImageView::activeDuration() const {
  if (!animationImages_.empty()) {
    return animationDuration();
  }
  return image_ ? image_->duration() : 0;
}

void ImageView::startAnimating() {
  if (activeFrames().empty()) {
    return;
  }
  animating_ = true;
  animationStart_ = fnd::Clock::now();
  refreshContents();
}

void ImageView::stopAnimating() {
  animating_ = false;
  refreshContents();
}

bool ImageView::isAnimating() const {
  if (!animating_ || activeFrames().empty()) {
    return false;
  }
  // Animated images loop for ever; the repeat count is for frame animations.
  if (repeatCount_ <= 0 || animationImages_.empty()) {
    return true;
  }
  const double total = activeDuration() * repeatCount_;
  return fnd::Clock::now() - animationStart_ < total;
}

std::size_t ImageView::currentAnimationFrameIndex() const {
  const auto& frames = activeFrames();
  if (!isAnimating() || frames.empty()) {
    return 0;
  }
  const double duration = activeDuration();
  if (duration <= 0) {
    return 0;
  }
  const double elapsed = std::max(0.0, fnd::Clock::now() - animationStart_);
  const double cycle = std::fmod(elapsed, duration);
  const auto index = std::size_t(std::floor(cycle / duration * double(frames.size())));
  return std::min(index, frames.size() - 1);
}

void ImageView::refreshContents() {
  Image::Ptr shown;
  if (isAnimating()) {
    shown = activeFrames()[currentAnimationFrameIndex()];
  } else if (highlighted_ && highlightedImage_) {
    shown = highlightedImage_;
  } else {
    shown = image_;
  }
  if (shown != layer()->contents()) {
    layer()->setContents(shown);
  }
}

void ImageView::willDraw() {
  if (animating_) {
    refreshContents();
    if (!isAnimating()) {
      animating_ = false;
      refreshContents();
      return;
    }
    // The next picture's frame, asked for while this one is on the screen.
    const double step = activeDuration() / double(activeFrames().size());
    if (step > 0) {
      const double elapsed = std::max(0.0, fnd::Clock::now() - animationStart_);
      FrameScheduler::setNeedsFrameAt(animationStart_ + (std::floor(elapsed / step) + 1) * step + kFrameSlack);
    }
  }
}

Size ImageView::sizeThatFits(const Size&) const { return image_ ? image_->size() : Size{}; }

}  // namespace ui
