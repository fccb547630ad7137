#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <QUrl>

#include <memory>
#include <optional>

class OMRestTree;

#define OMRestGrove_FIELDS(F)                                                  \
  F(JSON, QJsonValue, id, setId, "id")                                         \
  F(JSON, QJsonValue, desc, setDesc, "desc")                                   \
  F(JSON, QJsonValue, today_post_count, setToday_post_count, "new_post_count") \
  F(JSON, QJsonValue, head_pic_host, setHead_pic_host, "head_pic_host")        \
  F(JSON, QJsonValue, head_pic_path, setHead_pic_path, "head_pic_path")        \
  F(JSON, QJsonValue, name, setName, "name")                                   \
  F(OBJECT, OMRestTree, latest_post, setLatest_post, "")

// A public board in which trees are planted.
class OMRestGrove final : public KRRestfulModel {
  FND_MODEL(OMRestGrove, OMRestGrove_FIELDS)

  OMRestGrove() = default;
  explicit OMRestGrove(const QJsonValue& dictionary);
  // Nothing for a value that is not an object.
  [[nodiscard]] static std::shared_ptr<OMRestGrove> initWithDictionary(const QJsonValue& dictionary);

  // The grove's picture; nothing while its host or key is missing (the placeholder stays).
  [[nodiscard]] std::optional<QUrl> getURL() const;
  // Picture name of the placeholder.
  [[nodiscard]] static QString defaultIcon() { return QStringLiteral("community_grove_icon_default"); }
};
