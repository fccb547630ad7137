#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <QUrl>

#include <memory>
#include <optional>

#define OMRestBanner_FIELDS(F)                                 \
  F(JSON, QJsonValue, image_host, setImage_host, "image_host") \
  F(JSON, QJsonValue, image_path, setImage_path, "image_path") \
  F(JSON, QJsonValue, post_id, setPost_id, "")                 \
  F(JSON, QJsonValue, jump_url, setJump_url, "url")

// One picture of the groves page's carousel; it opens a link or a tree.
class OMRestBanner final : public KRRestfulModel {
  FND_MODEL(OMRestBanner, OMRestBanner_FIELDS)

  OMRestBanner() = default;
  explicit OMRestBanner(const QJsonValue& dictionary);
  [[nodiscard]] static std::shared_ptr<OMRestBanner> initWithDictionary(const QJsonValue& dictionary);

  // Nothing while the host or the path is missing (the placeholder stays).
  [[nodiscard]] std::optional<QUrl> getURL() const;
};
