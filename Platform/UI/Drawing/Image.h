#pragma once

#include "Platform/UI/Drawing/BlendMode.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Geometry/EdgeInsets.h"
#include "Platform/UI/Drawing/ImageOrientation.h"
#include "Platform/UI/Geometry/Rect.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class QPainter;

namespace ui {

// An immutable picture: a bitmap with its pixel density (scale) and orientation, optional cap insets for
// stretching, and optional frames for an animation. Sizes are in points, orientation applied.
class Image final : public std::enable_shared_from_this<Image> {
 public:
  using Ptr = std::shared_ptr<const Image>;

  [[nodiscard]] static Ptr make(QImage bitmap, double scale = 1.0, ImageOrientation orientation = ImageOrientation::Up);
  // An application image from the resources folder: "name", "name.png", "dir/name.jpg". The variant for the
  // screen's scale ("@2x", "@3x") is preferred. Cached until clearNamedCache().
  [[nodiscard]] static Ptr named(const QString& name);
  static void clearNamedCache();
  // The scale comes from an "@2x"/"@3x" suffix of the file name.
  [[nodiscard]] static Ptr imageWithContentsOfFile(const QString& path);
  // PNG, JPEG, GIF (first frame), BMP, TIFF, ICO; an EXIF orientation becomes the image's orientation.
  [[nodiscard]] static Ptr imageWithData(const QByteArray& data, double scale = 1.0);
  // All frames of an animated GIF, with their summed delay as the duration; a still image gives one frame.
  [[nodiscard]] static Ptr animatedImageWithData(const QByteArray& data, double scale = 1.0);
  [[nodiscard]] static Ptr animatedImageWithImages(std::vector<Ptr> images, double duration);
  // A plain image of one colour, scale 1.
  [[nodiscard]] static Ptr imageWithColor(const Color& color, const Size& size = {1, 1});

  [[nodiscard]] Size size() const;
  [[nodiscard]] double scale() const { return scale_; }
  [[nodiscard]] ImageOrientation imageOrientation() const { return orientation_; }
  // The stored bitmap, without orientation or scale applied.
  [[nodiscard]] const QImage& cgImage() const { return bitmap_; }
  // The bitmap turned upright.
  [[nodiscard]] const QImage& uprightBitmap() const;
  // An upright copy with orientation Up and the same scale (itself when already upright).
  [[nodiscard]] Ptr uprightImage() const;

  [[nodiscard]] const EdgeInsets& capInsets() const { return capInsets_; }
  [[nodiscard]] ImageResizingMode resizingMode() const { return resizingMode_; }
  [[nodiscard]] bool isResizable() const { return !capInsets_.isZero(); }
  [[nodiscard]] Ptr resizableImageWithCapInsets(const EdgeInsets& insets,
                                                ImageResizingMode mode = ImageResizingMode::Tile) const;
  // The older form: the cap sizes leave a one-pixel stretched middle.
  [[nodiscard]] Ptr stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;

  [[nodiscard]] const std::vector<Ptr>& images() const { return frames_; }
  [[nodiscard]] double duration() const { return duration_; }

  // A part of the upright image, in its pixels (clipped to the image); same scale, orientation up.
  [[nodiscard]] Ptr imageByCroppingToRect(const QRect& pixels) const;

  // The shape of the image filled with a colour (the colour takes the image's alpha).
  [[nodiscard]] Ptr imageWithTintColor(const Color& color) const;

  // Encoded upright; quality 0–1.
  [[nodiscard]] QByteArray jpegData(double quality) const;
  [[nodiscard]] QByteArray pngData() const;

  // Draws into `dest` (points) of the painter: orientation applied, caps kept at their size when resizable.
  void paint(QPainter& painter, const Rect& dest) const;
  // The same into the current drawing context.
  void drawInRect(const Rect& dest) const;
  void drawInRect(const Rect& dest, BlendMode blendMode, double alpha) const;
  void drawAtPoint(const Point& origin) const;

  Image(QImage bitmap, double scale, ImageOrientation orientation);

 private:
  void paintNinePatch(QPainter& painter, const Rect& dest, const QImage& src) const;

  QImage bitmap_;
  double scale_ = 1;
  ImageOrientation orientation_ = ImageOrientation::Up;
  EdgeInsets capInsets_;
  ImageResizingMode resizingMode_ = ImageResizingMode::Tile;
  std::vector<Ptr> frames_;
  double duration_ = 0;
  mutable std::once_flag uprightOnce_;
  mutable QImage upright_;
};

}  // namespace ui
