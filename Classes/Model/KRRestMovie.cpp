#include "Classes/Model/KRRestMovie.h"

FND_DEFINE_MODEL(KRRestMovie, KRRestfulModel, KRRestMovie_FIELDS)

KRRestMovie::KRRestMovie(const QJsonValue& dictionary) { readDeclaredFields(staticClassInfo(), dictionary.toObject()); }
