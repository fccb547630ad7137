#include "Platform/UI/Drawing/Image.h"

#include "Platform/Foundation/MemoryPressure.h"
#include "Platform/Foundation/Once.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Drawing/PixelBlit.h"
#include "Platform/UI/Views/Screen.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ui {

namespace {

// The common formats by their first bytes. Qt's guess loads every image plugin, with its libraries, to ask each
// whether it knows the bytes: the first picture of a start paid for all of them.
QByteArray knownFormat(const QByteArray& data) {
  if (data.startsWith("\x89PNG\r\n\x1a\n")) {
    return QByteArrayLiteral("png");
  }
  if (data.startsWith("\xff\xd8\xff")) {
    return QByteArrayLiteral("jpeg");
  }
  if (data.startsWith("GIF87a") || data.startsWith("GIF89a")) {
    return QByteArrayLiteral("gif");
  }
  return {};
}

std::mutex& cacheMutex() {
  static std::mutex m;
  return m;
}

QHash<QString, Image::Ptr>& namedCache() {
  static QHash<QString, Image::Ptr> cache;
  // Pictures a screen still shows stay with it; the rest are read again when next asked for.
  static fnd::Once relieving;
  relieving.call([] { fnd::MemoryPressure::addReliever(&Image::clearNamedCache); });
  return cache;
}

ImageOrientation fromQtTransformation(QImageIOHandler::Transformations t) {
  switch (int(t)) {
    case QImageIOHandler::TransformationMirror:
      return ImageOrientation::UpMirrored;
    case QImageIOHandler::TransformationRotate180:
      return ImageOrientation::Down;
    case QImageIOHandler::TransformationFlip:
      return ImageOrientation::DownMirrored;
    // EXIF 7 (transverse) and 5 (transpose): the phone calls them right- and left-mirrored.
    case QImageIOHandler::TransformationMirrorAndRotate90:
      return ImageOrientation::RightMirrored;
    case QImageIOHandler::TransformationRotate90:
      return ImageOrientation::Right;
    case QImageIOHandler::TransformationFlipAndRotate90:
      return ImageOrientation::LeftMirrored;
    case QImageIOHandler::TransformationRotate270:
      return ImageOrientation::Left;
    default:
      return ImageOrientation::Up;
  }
}

QImage premultiplied(QImage img) {
  // Opaque pixels (0xffRRGGBB) are premultiplied already: only the label changes, and no copy of the bitmap is made.
  if (img.format() == QImage::Format_RGB32 && img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied)) {
    return img;
  }
  if (img.format() != QImage::Format_ARGB32_Premultiplied) {
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  return img;
}

double scaleFromFileName(const QString& path) {
  static const QRegularExpression re(QStringLiteral("@([23])x(\\.[A-Za-z0-9]+)?$"));
  const QRegularExpressionMatch m = re.match(QFileInfo(path).fileName());
  return m.hasMatch() ? m.captured(1).toDouble() : 1.0;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    return {};
  }
  return f.readAll();
}

// Candidate files for a named image, best first: the screen's own density, then denser, then plain.
QStringList candidatePaths(const QString& name) {
  const QString root = fnd::Sandbox::resourcesPath();
  const QFileInfo info(name);
  const QString suffix = info.suffix().toLower();
  const bool hasExtension = suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
                            suffix == QLatin1String("jpeg") || suffix == QLatin1String("gif");
  const QString base = hasExtension ? name.left(name.size() - suffix.size() - 1) : name;
  const QStringList extensions =
      hasExtension ? QStringList{info.suffix()}
                   : QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
  const int screenScale = int(std::lround(Screen::mainScreen().scale()));
  QStringList densities;
  if (screenScale >= 3) {
    densities = {QStringLiteral("@3x"), QStringLiteral("@2x"), QString()};
  } else if (screenScale == 2) {
    densities = {QStringLiteral("@2x"), QStringLiteral("@3x"), QString()};
  } else {
    densities = {QString(), QStringLiteral("@2x"), QStringLiteral("@3x")};
  }
  QStringList out;
  for (const QString& density : densities) {
    for (const QString& ext : extensions) {
      out << QDir(root).filePath(base + density + QLatin1Char('.') + ext);
    }
  }
  return out;
}

}  // namespace

Image::Image(QImage bitmap, double scale, ImageOrientation orientation)
    : bitmap_(premultiplied(std::move(bitmap))), scale_(scale > 0 ? scale : 1), orientation_(orientation) {}

Image::Ptr Image::make(QImage bitmap, double scale, ImageOrientation orientation) {
  if (bitmap.isNull()) {
    return nullptr;
  }
  return std::make_shared<Image>(std::move(bitmap), scale, orientation);
}

Image::Ptr Image::named(const QString& name) {
  if (name.isEmpty()) {
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(cacheMutex());
    if (auto it = namedCache().constFind(name); it != namedCache().constEnd()) {
      return it.value();
    }
  }
  for (const QString& path : candidatePaths(name)) {
    if (!QFileInfo::exists(path)) {
      continue;
    }
    Ptr img = imageWithData(readFile(path), scaleFromFileName(path));
    if (img) {
      std::lock_guard<std::mutex> lock(cacheMutex());
      namedCache().insert(name, img);
      return img;
    }
  }
  return nullptr;
}

void Image::clearNamedCache() {
  std::lock_guard<std::mutex> lock(cacheMutex());
  namedCache().clear();
}

Image::Ptr Image::imageWithContentsOfFile(const QString& path) {
  if (scaleFromFileName(path) == 1.0) {
    // A denser variant next to the file wins on a dense screen, as on the phone.
    const QFileInfo info(path);
    const int screenScale = int(std::lround(Screen::mainScreen().scale()));
    if (screenScale > 1 && !info.suffix().isEmpty()) {
      const QString dense =
          info.dir().filePath(info.completeBaseName() + QStringLiteral("@%1x.").arg(screenScale) + info.suffix());
      if (QFileInfo::exists(dense)) {
        return imageWithData(readFile(dense), screenScale);
      }
    }
  }
  return imageWithData(readFile(path), scaleFromFileName(path));
}

Image::Ptr Image::imageWithData(const QByteArray& data, double scale) {
  if (data.isEmpty()) {
    return nullptr;
  }
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  const QByteArray format = knownFormat(data);
  QImageReader reader(&buffer, format);
  // With a known format only its own reader is asked; guessing would load every plugin to ask it.
  reader.setAutoDetectImageFormat(format.isEmpty());
  reader.setAutoTransform(false);
  QImage img = reader.read();
  if (img.isNull()) {
    return nullptr;
  }
  return make(std::move(img), scale, fromQtTransformation(reader.transformation()));
}

Image::Ptr Image::animatedImageWithData(const QByteArray& data, double scale) {
  if (data.isEmpty()) {
    return nullptr;
  }
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  std::vector<Ptr> frames;
  double duration = 0;
  while (reader.canRead()) {
    QImage frame = reader.read();
    if (frame.isNull()) {
      break;
    }
    int delayMs = reader.nextImageDelay();
    // Frames without a usable delay play at ten per second, as browsers and the phone do.
    if (delayMs < 11) {
      delayMs = 100;
    }
    duration += delayMs / 1000.0;
    frames.push_back(make(std::move(frame), scale, fromQtTransformation(reader.transformation())));
  }
  if (frames.empty()) {
    return nullptr;
  }
  if (frames.size() == 1) {
    return frames.front();
  }
  return animatedImageWithImages(std::move(frames), duration);
}

Image::Ptr Image::animatedImageWithImages(std::vector<Ptr> images, double duration) {
  std::erase(images, nullptr);
  if (images.empty()) {
    return nullptr;
  }
  auto img =
      std::make_shared<Image>(images.front()->cgImage(), images.front()->scale(), images.front()->imageOrientation());
  img->frames_ = std::move(images);
  img->duration_ = duration;
  return img;
}

Image::Ptr Image::imageWithColor(const Color& color, const Size& size) {
  ImageContext ctx(size, false, 1);
  ctx.context().setFillColor(color);
  ctx.context().fillRect({0, 0, size.width, size.height});
  return ctx.image();
}

Size Image::size() const {
  const double w = bitmap_.width() / scale_;
  const double h = bitmap_.height() / scale_;
  switch (orientation_) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
      return {h, w};
    default:
      return {w, h};
  }
}

const QImage& Image::uprightBitmap() const {
  if (orientation_ == ImageOrientation::Up) {
    return bitmap_;
  }
  std::call_once(uprightOnce_, [this] {
    QTransform rot;
    switch (orientation_) {
      case ImageOrientation::Up:
        upright_ = bitmap_;
        return;
      case ImageOrientation::Down:
        upright_ = bitmap_.transformed(rot.rotate(180));
        return;
      case ImageOrientation::Left:
        upright_ = bitmap_.transformed(rot.rotate(270));
        return;
      case ImageOrientation::Right:
        upright_ = bitmap_.transformed(rot.rotate(90));
        return;
      case ImageOrientation::UpMirrored:
        upright_ = bitmap_.mirrored(true, false);
        return;
      case ImageOrientation::DownMirrored:
        upright_ = bitmap_.mirrored(false, true);
        return;
      case ImageOrientation::LeftMirrored:
        upright_ = bitmap_.transformed(rot.rotate(90)).mirrored(true, false);
        return;
      case ImageOrientation::RightMirrored:
        upright_ = bitmap_.transformed(rot.rotate(90)).mirrored(false, true);
        return;
    }
  });
  return upright_;
}

Image::Ptr Image::uprightImage() const {
  if (orientation_ == ImageOrientation::Up) {
    return shared_from_this();
  }
  auto img = std::make_shared<Image>(uprightBitmap(), scale_, ImageOrientation::Up);
  img->capInsets_ = capInsets_;
  img->resizingMode_ = resizingMode_;
  return img;
}

Image::Ptr Image::resizableImageWithCapInsets(const EdgeInsets& insets, ImageResizingMode mode) const {
  auto img = std::make_shared<Image>(bitmap_, scale_, orientation_);
  img->capInsets_ = insets;
  img->resizingMode_ = mode;
  img->frames_ = frames_;
  img->duration_ = duration_;
  return img;
}

Image::Ptr Image::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const {
  const Size s = size();
  const double right = leftCapWidth > 0 ? std::max(0.0, s.width - leftCapWidth - 1) : 0;
  const double bottom = topCapHeight > 0 ? std::max(0.0, s.height - topCapHeight - 1) : 0;
  return resizableImageWithCapInsets({double(topCapHeight), double(leftCapWidth), bottom, right},
                                     ImageResizingMode::Stretch);
}

Image::Ptr Image::imageByCroppingToRect(const QRect& pixels) const {
  const QImage& up = uprightBitmap();
  const QRect area = pixels.intersected(up.rect());
  if (area.isEmpty()) {
    return nullptr;
  }
  return make(up.copy(area), scale_);
}

Image::Ptr Image::imageWithTintColor(const Color& color) const {
  const Size s = size();
  ImageContext ctx(s, false, scale_);
  ctx.context().setFillColor(color);
  ctx.context().fillRect({0, 0, s.width, s.height});
  ctx.context().setBlendMode(BlendMode::DestinationIn);
  paint(ctx.context().painter(), {0, 0, s.width, s.height});
  return ctx.image();
}

QByteArray Image::jpegData(double quality) const {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(std::clamp(int(std::lround(quality * 100)), 0, 100));
  if (!writer.write(uprightBitmap().convertToFormat(QImage::Format_RGB32))) {
    return {};
  }
  return out;
}

QByteArray Image::pngData() const {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (!uprightBitmap().save(&buffer, "png")) {
    return {};
  }
  return out;
}

void Image::paint(QPainter& painter, const Rect& dest) const {
  const QImage& src = uprightBitmap();
  if (src.isNull() || dest.isEmpty()) {
    return;
  }
  if (isResizable()) {
    paintNinePatch(painter, dest.standardized(), src);
    return;
  }
  PixelBlit::drawImage(painter, dest.standardized().toQt(), src);
}

void Image::paintNinePatch(QPainter& painter, const Rect& dest, const QImage& src) const {
  // Caps keep their size; when the target is smaller than both caps together they shrink in proportion.
  const EdgeInsets& in = capInsets_;
  const double capW = in.left + in.right;
  const double capH = in.top + in.bottom;
  const double fx = capW > dest.width() && capW > 0 ? dest.width() / capW : 1.0;
  const double fy = capH > dest.height() && capH > 0 ? dest.height() / capH : 1.0;
  double dx[4] = {dest.minX(), dest.minX() + in.left * fx, dest.maxX() - in.right * fx, dest.maxX()};
  double dy[4] = {dest.minY(), dest.minY() + in.top * fy, dest.maxY() - in.bottom * fy, dest.maxY()};
  // Neighbouring parts meet on a device pixel's edge: where one ends inside a pixel, both cover only part of it
  // and the pixel shows a seam lighter than either.
  const QTransform device = painter.combinedTransform();
  if (device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0) {
    const auto snap = [](double v, double m, double t, double lo, double hi) {
      return std::clamp((std::round(v * m + t) - t) / m, lo, hi);
    };
    for (int i : {1, 2}) {
      dx[i] = snap(dx[i], device.m11(), device.dx(), dx[0], dx[3]);
      dy[i] = snap(dy[i], device.m22(), device.dy(), dy[0], dy[3]);
    }
  }
  const int pw = src.width();
  const int ph = src.height();
  const int sx[4] = {0, std::clamp(int(std::lround(in.left * scale_)), 0, pw),
                     std::clamp(pw - int(std::lround(in.right * scale_)), 0, pw), pw};
  const int sy[4] = {0, std::clamp(int(std::lround(in.top * scale_)), 0, ph),
                     std::clamp(ph - int(std::lround(in.bottom * scale_)), 0, ph), ph};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const QRectF target(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
      const QRect source(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
      if (target.width() <= 0 || target.height() <= 0 || source.width() <= 0 || source.height() <= 0) {
        continue;
      }
      const bool stretched = row == 1 || col == 1;
      const bool tile = stretched && resizingMode_ == ImageResizingMode::Tile;
      if (!tile) {
        painter.drawImage(target, src, source);
        continue;
      }
      // Tiled parts repeat at the image's own density from the part's top-left corner.
      QBrush brush(src.copy(source));
      QTransform t;
      t.translate(target.x(), target.y());
      t.scale(1.0 / scale_, 1.0 / scale_);
      brush.setTransform(t);
      painter.fillRect(target, brush);
    }
  }
}

void Image::drawInRect(const Rect& dest) const {
  if (DrawingContext* ctx = DrawingContext::current()) {
    paint(ctx->painter(), dest);
  }
}

void Image::drawInRect(const Rect& dest, BlendMode blendMode, double alpha) const {
  DrawingContext* ctx = DrawingContext::current();
  if (ctx == nullptr) {
    return;
  }
  ctx->saveGState();
  ctx->setBlendMode(blendMode);
  ctx->setAlpha(ctx->alpha() * alpha);
  paint(ctx->painter(), dest);
  ctx->restoreGState();
}

void Image::drawAtPoint(const Point& origin) const {
  const Size s = size();
  drawInRect({origin, s});
}

}  // namespace ui
