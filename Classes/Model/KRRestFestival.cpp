#include "Classes/Model/KRRestFestival.h"

FND_DEFINE_MODEL(KRRestFestival, KRRestfulModel, KRRestFestival_FIELDS)

KRRestFestival::KRRestFestival(const QJsonValue& dictionary) {
  readDeclaredFields(staticClassInfo(), dictionary.toObject());
}
