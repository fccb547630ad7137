#include "Classes/shell/helpers/UIImage+Asset.h"

#include "Platform/Foundation/Console.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Photos/ImageSource.h"

#include <QIODevice>

#include <memory>

namespace UIImage_Asset {

namespace {

// Hands the decoder the representation's bytes on demand, so a large photo is never read whole for a
// thumbnail. It keeps the representation as long as it lives.
class RepresentationDevice final : public QIODevice {
 public:
  explicit RepresentationDevice(std::shared_ptr<ui::AssetRepresentation> rep) : rep_(std::move(rep)) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  [[nodiscard]] bool isSequential() const override { return false; }
  [[nodiscard]] qint64 size() const override { return rep_->size(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    fnd::Error error;
    const qint64 got = rep_->getBytes(data, pos(), maxSize, &error);
    if (got == 0 && !error.domain.isEmpty()) {
      fnd::Console::log(QStringLiteral("thumbnailForAsset:maxPixelSize: got an error reading an asset: "
                                       "Error Domain=%1 Code=%2 \"%3\"")
                            .arg(error.domain)
                            .arg(error.code)
                            .arg(error.localizedDescription()));
    }
    return got;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::shared_ptr<ui::AssetRepresentation> rep_;
};

}  // namespace

ui::Image::Ptr imageForAsset(const ui::Asset& asset, unsigned maxPixelSize) {
  auto rep = asset.defaultRepresentation();
  if (!rep || asset.type() != ui::AssetType::Photo) {
    return nullptr;
  }
  RepresentationDevice device(std::move(rep));
  return ui::ImageSource::thumbnail(device, maxPixelSize);
}

}  // namespace UIImage_Asset
