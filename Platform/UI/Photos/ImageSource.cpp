#include "Platform/UI/Photos/ImageSource.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

Image::Ptr ImageSource::thumbnail(QIODevice& device, unsigned maxPixelSize) {
  if (maxPixelSize == 0) {
    return nullptr;
  }
  QImageReader reader(&device);
  // The scaled size is asked in the stored orientation; the turn comes after the decode.
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (!stored.isValid() || stored.isEmpty()) {
    return nullptr;
  }
  const int longer = std::max(stored.width(), stored.height());
  if (std::cmp_greater(longer, maxPixelSize)) {
    const double f = double(maxPixelSize) / longer;
    reader.setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * f))),
                               std::max(1, int(std::lround(stored.height() * f)))));
  }
  QImage img = reader.read();
  if (img.isNull()) {
    return nullptr;
  }
  return Image::make(std::move(img), 1.0);
}

int ImageSource::exifOrientation(ImageOrientation orientation) {
  switch (orientation) {
    case ImageOrientation::Up:
      return 1;
    case ImageOrientation::UpMirrored:
      return 2;
    case ImageOrientation::Down:
      return 3;
    case ImageOrientation::DownMirrored:
      return 4;
    case ImageOrientation::LeftMirrored:
      return 5;
    case ImageOrientation::Right:
      return 6;
    case ImageOrientation::RightMirrored:
      return 7;
    case ImageOrientation::Left:
      return 8;
  }
  return 1;
}

QByteArray ImageSource::jpegData(const QImage& bitmap, ImageOrientation orientation, double quality) {
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(int(std::lround(quality * 100)), 0, 100));
    // Qt's writer keeps no orientation of its own, so the tag is added by hand below.
    if (bitmap.isNull() || !writer.write(bitmap.convertToFormat(QImage::Format_RGB32))) {
      return {};
    }
  }
  // An APP1 segment right after the start marker: "Exif\0\0", then a big-endian TIFF header with one
  // directory holding the single orientation entry (type SHORT, count 1).
  QByteArray tiff;
  auto u16 = [&tiff](unsigned v) {
    tiff.append(char((v >> 8) & 0xFF));
    tiff.append(char(v & 0xFF));
  };
  auto u32 = [&u16](unsigned v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  };
  tiff.append("MM", 2);
  u16(42);
  u32(8);       // first directory right after the header
  u16(1);       // one entry
  u16(0x0112);  // Orientation
  u16(3);
  u32(1);
  u16(unsigned(exifOrientation(orientation)));
  u16(0);  // the value's padding to four bytes
  u32(0);  // no further directory
  QByteArray segment = QByteArray("Exif\0\0", 6) + tiff;
  const int length = int(segment.size()) + 2;
  QByteArray app1;
  app1.append(char(0xFF));
  app1.append(char(0xE1));
  app1.append(char((length >> 8) & 0xFF));
  app1.append(char(length & 0xFF));
  app1 += segment;
  return jpeg.left(2) + app1 + jpeg.mid(2);
}

}  // namespace ui
