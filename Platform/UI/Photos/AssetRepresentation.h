#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Geometry/Size.h"
#include "Platform/UI/Photos/PhotoLibraryStore.h"

#include <QImage>
#include <QString>
#include <QVariantMap>

namespace ui {

// The stored file of an asset: its bytes, and its picture at full resolution or fitted to the screen.
class AssetRepresentation final {
 public:
  AssetRepresentation(AssetRecord record, QString path, fnd::URL url);

  [[nodiscard]] QString filename() const { return record_.file; }
  [[nodiscard]] const fnd::URL& url() const { return url_; }
  // Bytes of the file.
  [[nodiscard]] long long size() const;
  // The upright picture's pixels.
  [[nodiscard]] Size dimensions() const { return {double(record_.width), double(record_.height)}; }
  [[nodiscard]] ImageOrientation orientation() const { return record_.orientation; }
  [[nodiscard]] double scale() const { return 1; }
  // The bitmap as stored, not turned (orientation() says how to turn it); null for a video or an
  // unreadable file.
  [[nodiscard]] QImage fullResolutionImage() const;
  // The upright picture fitted inside the main screen's pixels (never enlarged), scale 1; null for a video.
  [[nodiscard]] Image::Ptr fullScreenImage() const;
  // Up to `length` bytes from `offset` into `buffer`; the count read. Reading past the end gives 0 without an
  // error; a file that cannot be read gives 0 and the error.
  long long getBytes(char* buffer, long long offset, long long length, fnd::Error* error) const;
  // For a photo: "Orientation" (the EXIF number), "PixelWidth" and "PixelHeight" (as stored).
  [[nodiscard]] QVariantMap metadata() const;

 private:
  AssetRecord record_;
  QString path_;
  fnd::URL url_;
};

}  // namespace ui
