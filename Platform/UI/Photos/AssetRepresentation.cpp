#include "Platform/UI/Photos/AssetRepresentation.h"

#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Photos/ImageSource.h"
#include "Platform/UI/Views/Screen.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace ui {

AssetRepresentation::AssetRepresentation(AssetRecord record, QString path, fnd::URL url)
    : record_(std::move(record)), path_(std::move(path)), url_(std::move(url)) {}

long long AssetRepresentation::size() const { return QFileInfo(path_).size(); }

QImage AssetRepresentation::fullResolutionImage() const {
  if (record_.type != AssetType::Photo) {
    return {};
  }
  QImageReader reader(path_);
  reader.setAutoTransform(false);
  return reader.read();
}

Image::Ptr AssetRepresentation::fullScreenImage() const {
  QFile file(path_);
  if (record_.type != AssetType::Photo || record_.width <= 0 || record_.height <= 0 ||
      !file.open(QIODevice::ReadOnly)) {
    return nullptr;
  }
  const Screen& screen = Screen::mainScreen();
  const double fit = std::min({1.0, screen.bounds().width() * screen.scale() / record_.width,
                               screen.bounds().height() * screen.scale() / record_.height});
  const double longer = std::max(record_.width, record_.height) * fit;
  return ImageSource::thumbnail(file, unsigned(std::max(1.0, std::floor(longer))));
}

long long AssetRepresentation::getBytes(char* buffer, long long offset, long long length, fnd::Error* error) const {
  QFile file(path_);
  if (offset < 0 || length < 0 || !file.open(QIODevice::ReadOnly) || !file.seek(offset)) {
    if (error != nullptr) {
      *error = fnd::Error{AssetsLibrary::kErrorDomain, AssetsLibrary::kUnknownError,
                          {{fnd::kLocalizedDescriptionKey, QStringLiteral("the asset's data could not be read")}}};
    }
    return 0;
  }
  const qint64 read = file.read(buffer, length);
  return std::max<qint64>(read, 0);
}

QVariantMap AssetRepresentation::metadata() const {
  if (record_.type != AssetType::Photo) {
    return {};
  }
  const QSize stored = QImageReader(path_).size();
  return {{QStringLiteral("Orientation"), ImageSource::exifOrientation(record_.orientation)},
          {QStringLiteral("PixelWidth"), stored.width()},
          {QStringLiteral("PixelHeight"), stored.height()}};
}

}  // namespace ui
