#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <QUrl>

#include <optional>

#define OMRestResource_FIELDS(F)             \
  F(JSON, QJsonValue, id, setId, "id")       \
  F(JSON, QJsonValue, host, setHost, "host") \
  F(JSON, QJsonValue, path, setPath, "path") \
  F(JSON, QJsonValue, localPath, setLocalPath, "localPath")

// A community picture on the cloud object store (host and key), or a local file waiting for its upload.
class OMRestResource : public KRRestfulModel {
  FND_MODEL(OMRestResource, OMRestResource_FIELDS)

  OMRestResource() = default;
  // A value that is not an object gives a record with every field nil.
  explicit OMRestResource(const QJsonValue& dictionary);

  // "http://host/path" once both are known.
  [[nodiscard]] std::optional<QUrl> getURL() const;
  // Each key only when its field is set.
  [[nodiscard]] QJsonObject toDictionary() const override;

  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  void initWithCoder(fnd::KeyedUnarchiver& coder) override;
};
