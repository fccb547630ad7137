#pragma once

#include "Classes/Model/community/OMRestResource.h"

#include <memory>
#include <vector>

#define OMRestImage_FIELDS(F)                      \
  F(JSON, QJsonValue, height, setHeight, "height") \
  F(JSON, QJsonValue, width, setWidth, "width")    \
  F(JSON, QJsonValue, assetPath, setAssetPath, "assetPath")

// A community photo: the stored picture with its pixel size and, for a photo just picked, its library address.
class OMRestImage : public OMRestResource {
  FND_MODEL(OMRestImage, OMRestImage_FIELDS)

  OMRestImage() = default;
  explicit OMRestImage(const QJsonValue& dictionary);
  // Nothing for a value that is not an object.
  [[nodiscard]] static std::shared_ptr<OMRestImage> initWithDictionary(const QJsonValue& dictionary);

  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  void initWithCoder(fnd::KeyedUnarchiver& coder) override;

  // The photos of a tree or a bud: only an object "resource" holds any; kind 1 is that object itself, kind 2
  // its "images" array in order (elements that are not objects are skipped); other kinds hold none.
  [[nodiscard]] static std::vector<std::shared_ptr<OMRestImage>> photosOf(const QJsonValue& resource,
                                                                          const QJsonValue& resourceType);
  // Adds the picture keys for sending photos of that kind. False when a one-photo item has no photo with a key:
  // such an item cannot be sent at all.
  [[nodiscard]] static bool addPictureParams(const std::vector<std::shared_ptr<OMRestImage>>& photos,
                                             const QJsonValue& resourceType, QJsonObject& params);
};
