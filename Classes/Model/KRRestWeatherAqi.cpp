#include "Classes/Model/KRRestWeatherAqi.h"

FND_DEFINE_MODEL(KRRestWeatherAqi, KRRestfulModel, KRRestWeatherAqi_FIELDS)

KRRestWeatherAqi::KRRestWeatherAqi(const QJsonValue& dictionary) {
  readDeclaredFields(staticClassInfo(), dictionary.toObject());
}

void KRRestWeatherAqi::encodeWithCoder(fnd::KeyedArchiver& coder) const {
  encodeDeclaredFields(coder, staticClassInfo());
}

void KRRestWeatherAqi::initWithCoder(fnd::KeyedUnarchiver& coder) { decodeDeclaredFields(coder, staticClassInfo()); }
