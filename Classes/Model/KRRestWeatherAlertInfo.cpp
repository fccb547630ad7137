#include "Classes/Model/KRRestWeatherAlertInfo.h"

FND_DEFINE_MODEL(KRRestWeatherAlertInfo, KRRestfulModel, KRRestWeatherAlertInfo_FIELDS)

KRRestWeatherAlertInfo::KRRestWeatherAlertInfo(const QJsonValue& dictionary) {
  readDeclaredFields(staticClassInfo(), dictionary.toObject());
}
