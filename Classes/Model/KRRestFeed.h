#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <memory>

class KRRestNote;
class KRRestQuote;
class KRRestFavorite;

// What kind of record a feed item carries.
enum KRFeedContentType {
  KRFeedContentTypeNote = 1,
  KRFeedContentTypeAnniversary = 2,
  KRFeedContentTypeDating = 4,
  KRFeedContentTypeQuote = 100,
};

#define KRRestFeed_FIELDS(F)                                         \
  F(JSON, QJsonValue, id, setId, "id")                               \
  F(JSON, QJsonValue, content_id, setContent_id, "content_id")       \
  F(JSON, QJsonValue, content_type, setContent_type, "content_type") \
  F(OBJECT, KRRestfulModel, content, setContent, "content")          \
  F(JSON, QJsonValue, operation, setOperation, "operation")          \
  F(JSON, QJsonValue, last_update_timestamp, setLast_update_timestamp, "last_update_timestamp")

// One activity of the couple's feed: which record, what happened to it, and the record as the model of its kind.
class KRRestFeed final : public KRRestfulModel {
  FND_MODEL(KRRestFeed, KRRestFeed_FIELDS)

  KRRestFeed() = default;
  // The content's model is chosen by the integer value of "content_type"; unknown kinds get a KRRestUndefine.
  explicit KRRestFeed(const QJsonValue& dictionary);
  // Items made on the device wrap a copy of the record.
  [[nodiscard]] static std::shared_ptr<KRRestFeed> initWithNote(const KRRestNote& note);
  [[nodiscard]] static std::shared_ptr<KRRestFeed> initWithQuote(const KRRestQuote& quote);
  [[nodiscard]] static std::shared_ptr<KRRestFeed> initWithFavorite(const KRRestFavorite& favorite);
};
