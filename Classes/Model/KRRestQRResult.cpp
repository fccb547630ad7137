#include "Classes/Model/KRRestQRResult.h"

FND_DEFINE_MODEL(KRRestQRResult, KRRestfulModel, KRRestQRResult_FIELDS)

KRRestQRResult::KRRestQRResult(const QJsonValue& dictionary) {
  const QJsonObject d = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), d);
  const qint64 kind = fnd::integerValueOf(d.value(QLatin1StringView("res_type")));
  setRes_type(kind == 3 || kind == 4 ? int(kind) : 0);
}
