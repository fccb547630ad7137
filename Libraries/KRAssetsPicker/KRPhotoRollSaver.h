#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Photos/Asset.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Saves a picture into the saved photos and files it in the program's own album, handing back the new asset.
class KRPhotoRollSaver final {
 public:
  // The album every saved photo also goes into.
  static inline const QString kAlbumName = QStringLiteral("云笺集");

  // The asset, or null with the error, on the main run loop. No image is an error, never a success.
  using Completion =
      std::function<void(const std::shared_ptr<ui::Asset>& asset, const std::optional<fnd::Error>& error)>;
  static void saveImageToRoll(const ui::Image::Ptr& image, Completion completion);
};
