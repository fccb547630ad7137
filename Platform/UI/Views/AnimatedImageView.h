#pragma once

#include "Platform/UI/Views/ImageView.h"

#include <QByteArray>
#include <QString>

namespace ui {

// Plays an animated GIF (or shows a still image) from a file or data, frame by frame on the clock; while
// stopped it shows the first frame.
class AnimatedImageView : public ImageView {
 public:
  using Ptr = std::shared_ptr<AnimatedImageView>;

  explicit AnimatedImageView(const Rect& frame);

  // Returns whether the data held a picture; the animation starts when it has several frames.
  bool setAnimatedImageData(const QByteArray& data);
  bool setAnimatedImageWithContentsOfFile(const QString& path);
  [[nodiscard]] const Image::Ptr& animatedImage() const { return animated_; }
  [[nodiscard]] std::size_t frameCount() const;
  [[nodiscard]] Image::Ptr firstFrame() const;
  // The first frame of a file, for lists that show stills.
  [[nodiscard]] static Image::Ptr firstFrameOfFile(const QString& path);

 private:
  Image::Ptr animated_;
};

}  // namespace ui
