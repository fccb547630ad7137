#include "Classes/Model/KRRestQuote.h"

#include "Classes/DB/rows/KRQuote.h"
#include "Classes/Model/KRRestFeed.h"

FND_DEFINE_MODEL(KRRestQuote, KRRestfulModel, KRRestQuote_FIELDS)

KRRestQuote::KRRestQuote(const QJsonValue& dictionary) { readDeclaredFields(staticClassInfo(), dictionary.toObject()); }

KRRestQuote::KRRestQuote(const KRQuote& row) {
  setId(row.id());
  setDate(row.date());
  setContent(row.content());
}
