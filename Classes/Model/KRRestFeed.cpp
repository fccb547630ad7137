#include "Classes/Model/KRRestFeed.h"

#include "Classes/Model/KRRestDating.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestQuote.h"
#include "Classes/Model/KRRestUndefine.h"

FND_DEFINE_MODEL(KRRestFeed, KRRestfulModel, KRRestFeed_FIELDS)

namespace {

std::shared_ptr<KRRestfulModel> contentOf(qint64 kind, const QJsonValue& value) {
  switch (kind) {
    case KRFeedContentTypeNote:
      return std::make_shared<KRRestNote>(value);
    case KRFeedContentTypeAnniversary:
      return std::make_shared<KRRestFavorite>(value);
    case KRFeedContentTypeDating:
      return std::make_shared<KRRestDating>(value);
    case KRFeedContentTypeQuote:
      return std::make_shared<KRRestQuote>(value);
    default:
      return std::make_shared<KRRestUndefine>(value);
  }
}

}  // namespace

KRRestFeed::KRRestFeed(const QJsonValue& dictionary) {
  const QJsonObject d = dictionary.toObject();
  setId(d.value(QLatin1StringView("id")));
  setContent_id(d.value(QLatin1StringView("content_id")));
  setContent_type(d.value(QLatin1StringView("content_type")));
  setContent(contentOf(fnd::integerValueOf(content_type()), d.value(QLatin1StringView("content"))));
  setOperation(d.value(QLatin1StringView("operation")));
  setLast_update_timestamp(d.value(QLatin1StringView("last_update_timestamp")));
}

std::shared_ptr<KRRestFeed> KRRestFeed::initWithNote(const KRRestNote& note) {
  auto feed = std::make_shared<KRRestFeed>();
  feed->setId(0);
  feed->setContent_id(note.id());
  feed->setContent_type(KRFeedContentTypeNote);
  feed->setContent(note.copy());
  feed->setLast_update_timestamp(note.last_update_timestamp());
  feed->setOperation(1);
  return feed;
}

std::shared_ptr<KRRestFeed> KRRestFeed::initWithQuote(const KRRestQuote& quote) {
  auto feed = std::make_shared<KRRestFeed>();
  feed->setId(0);
  feed->setContent_id(quote.id());
  feed->setContent_type(KRFeedContentTypeQuote);
  feed->setContent(quote.copy());
  return feed;
}

std::shared_ptr<KRRestFeed> KRRestFeed::initWithFavorite(const KRRestFavorite& favorite) {
  auto feed = std::make_shared<KRRestFeed>();
  feed->setId(0);
  feed->setContent_id(favorite.id());
  feed->setContent_type(KRFeedContentTypeAnniversary);
  feed->setContent(favorite.copy());
  feed->setLast_update_timestamp(favorite.last_update_timestamp());
  return feed;
}
