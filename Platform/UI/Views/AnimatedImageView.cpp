#include "Platform/UI/Views/AnimatedImageView.h"

#include <QFile>

namespace ui {

AnimatedImageView::AnimatedImageView(const Rect& frame) : ImageView(frame) {}

bool AnimatedImageView::setAnimatedImageData(const QByteArray& data) {
  stopAnimating();
  animated_ = Image::animatedImageWithData(data);
  if (!animated_) {
    setAnimationImages({});
    setImage(nullptr);
    return false;
  }
  setImage(firstFrame());
  if (animated_->images().size() > 1) {
    setAnimationImages(animated_->images());
    setAnimationDuration(animated_->duration());
    setAnimationRepeatCount(0);
    startAnimating();
  } else {
    setAnimationImages({});
  }
  return true;
}

bool AnimatedImageView::setAnimatedImageWithContentsOfFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return setAnimatedImageData(QByteArray());
  }
  return setAnimatedImageData(file.readAll());
}

std::size_t AnimatedImageView::frameCount() const {
  if (!animated_) {
    return 0;
  }
  return animated_->images().empty() ? 1 : animated_->images().size();
}

Image::Ptr AnimatedImageView::firstFrame() const {
  if (!animated_) {
    return nullptr;
  }
  return animated_->images().empty() ? animated_ : animated_->images().front();
}

Image::Ptr AnimatedImageView::firstFrameOfFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return nullptr;
  }
  auto image = Image::animatedImageWithData(file.readAll());
  if (!image) {
    return nullptr;
  }
  return image->images().empty() ? image : image->images().front();
}

}  // namespace ui
