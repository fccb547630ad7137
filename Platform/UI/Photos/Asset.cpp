#include "Platform/UI/Photos/Asset.h"

#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Photos/ImageSource.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

const QString kScheme = QStringLiteral("assets-library");

}  // namespace

Asset::Asset(std::shared_ptr<PhotoLibraryStore> store, AssetRecord record)
    : store_(std::move(store)), record_(std::move(record)), url_(urlOf(record_)) {}

fnd::URL Asset::urlOf(const AssetRecord& record) {
  const QString ext = QFileInfo(record.file).suffix().toUpper();
  // The store admits only plain names and UUID ids, so the text is always a URL.
  return *fnd::URL::URLWithString(
      QStringLiteral("%1://asset/asset.%2?id=%3&ext=%2").arg(kScheme, ext, record.id));
}

std::optional<QString> Asset::idFromURL(const fnd::URL& url) {
  static const QRegularExpression path(QStringLiteral("^/asset\\.([A-Za-z0-9]{1,5})$"));
  static const QRegularExpression uuid(
      QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  if (url.scheme() != kScheme || url.host() != u"asset") {
    return std::nullopt;
  }
  const auto pathMatch = path.match(url.path());
  if (!pathMatch.hasMatch()) {
    return std::nullopt;
  }
  std::optional<QString> id;
  std::optional<QString> ext;
  for (const auto& item : url.queryItems()) {
    if (item.name == u"id" && !id) {
      id = item.value.value_or(QString());
    } else if (item.name == u"ext" && !ext) {
      ext = item.value.value_or(QString());
    } else {
      return std::nullopt;
    }
  }
  if (!id || !ext || !uuid.match(*id).hasMatch() || ext->compare(pathMatch.captured(1), Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  return id;
}

std::shared_ptr<AssetRepresentation> Asset::defaultRepresentation() const {
  const auto path = store_->checkedPath(record_);
  if (!path) {
    return nullptr;
  }
  return std::make_shared<AssetRepresentation>(record_, *path, url_);
}

Image::Ptr Asset::aspectRatioThumbnail() const {
  const auto path = record_.type == AssetType::Photo ? store_->checkedPath(record_) : std::nullopt;
  QFile file(path.value_or(QString()));
  if (!path || !file.open(QIODevice::ReadOnly)) {
    return nullptr;
  }
  return ImageSource::thumbnail(file, kAspectRatioThumbnailPixels);
}

Image::Ptr Asset::thumbnail() const {
  const auto path = record_.type == AssetType::Photo ? store_->checkedPath(record_) : std::nullopt;
  QFile file(path.value_or(QString()));
  if (!path || !file.open(QIODevice::ReadOnly) || record_.width <= 0 || record_.height <= 0) {
    return nullptr;
  }
  // Decoded just large enough for the shorter side to fill the square, then cut around the centre.
  const double longer = std::max(record_.width, record_.height);
  const double shorter = std::min(record_.width, record_.height);
  const auto decoded = ImageSource::thumbnail(file, unsigned(std::ceil(kThumbnailPixels * longer / shorter)));
  if (!decoded) {
    return nullptr;
  }
  const QImage& bitmap = decoded->cgImage();
  const int side = std::min(bitmap.width(), bitmap.height());
  QImage square = bitmap.copy((bitmap.width() - side) / 2, (bitmap.height() - side) / 2, side, side);
  if (side != int(kThumbnailPixels)) {
    square = square.scaled(int(kThumbnailPixels), int(kThumbnailPixels), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
  }
  return Image::make(std::move(square), 1.0);
}

}  // namespace ui
