#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

#define KRRestResource_FIELDS(F)                                           \
  F(JSON, QJsonValue, host, setHost, "host")                               \
  F(JSON, QJsonValue, id, setId, "id")                                     \
  F(JSON, QJsonValue, path, setPath, "path")                               \
  F(JSON, QJsonValue, desc, setDesc, "description")                        \
  F(JSON, QJsonValue, localPath, setLocalPath, "localPath")                \
  F(JSON, QJsonValue, note_id, setNote_id, "")                             \
  F(JSON, QJsonValue, event_happen_datetime, setEvent_happen_datetime, "") \
  F(JSON, QJsonValue, comments_count, setComments_count, "")

// One medium of a note or a date plan: a file on the cloud object store (host and path), or a local file not
// uploaded yet.
class KRRestResource : public KRRestfulModel {
  FND_MODEL(KRRestResource, KRRestResource_FIELDS)

  KRRestResource() = default;
  explicit KRRestResource(const QJsonValue& dictionary);
  // The same from a node of a JSON tree.
  explicit KRRestResource(const fnd::JsonNode& dictionary);

  // "http://host/path" once both are known.
  [[nodiscard]] std::optional<QUrl> getURL() const;
  // The stored form: each key only when its value is not nil.
  [[nodiscard]] QJsonObject toDictionary() const override;

  // The members of the stored form, key and value, nil values included (the form leaves them out); a kind adds
  // its own to its base's. A kind whose stored form is made otherwise overrides toDictionary and answers false.
  using StoredMembers = std::vector<std::pair<QLatin1StringView, QJsonValue>>;
  virtual bool storedMembers(StoredMembers& out) const;
};

// Text of a value for an address: texts as they are, numbers in decimal; anything else has none.
[[nodiscard]] std::optional<QString> KRAddressPart(const QJsonValue& value);
