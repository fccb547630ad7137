#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <QUrl>

#include <optional>

#define KRRestAvatar_FIELDS(F)                     \
  F(JSON, QJsonValue, height, setHeight, "height") \
  F(JSON, QJsonValue, host, setHost, "host")       \
  F(JSON, QJsonValue, id, setId, "id")             \
  F(JSON, QJsonValue, path, setPath, "path")       \
  F(JSON, QJsonValue, width, setWidth, "width")

// A head image on the cloud object store.
class KRRestAvatar final : public KRRestfulModel {
  FND_MODEL(KRRestAvatar, KRRestAvatar_FIELDS)

  KRRestAvatar() = default;
  explicit KRRestAvatar(const QJsonValue& dictionary);

  // "http://host/path" when both are known.
  [[nodiscard]] std::optional<QUrl> getURL() const;

  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  void initWithCoder(fnd::KeyedUnarchiver& coder) override;
};
