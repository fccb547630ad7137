#pragma once

#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Drawing/ImageOrientation.h"

#include <QByteArray>
#include <QImage>

class QIODevice;

namespace ui {

// Encoded pictures read and written without decoding more than needed: a thumbnail decoded straight to a
// bounded size, and JPEG text that carries its orientation the way a camera writes it.
class ImageSource final {
 public:
  // The first image of the data `device` reads, decoded so that its longer side is at most maxPixelSize
  // pixels (never enlarged) and turned upright by its EXIF orientation; scale 1. Null when there is no
  // picture to read or maxPixelSize is 0.
  [[nodiscard]] static Image::Ptr thumbnail(QIODevice& device, unsigned maxPixelSize);

  // The bitmap as JPEG at quality 0–1, stored as given, with an EXIF orientation tag telling readers how to
  // stand it upright.
  [[nodiscard]] static QByteArray jpegData(const QImage& bitmap, ImageOrientation orientation, double quality);

  // The EXIF number of an orientation (Up is 1, Right 6, LeftMirrored 5 ...).
  [[nodiscard]] static int exifOrientation(ImageOrientation orientation);
};

}  // namespace ui
