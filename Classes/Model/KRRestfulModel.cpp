#include "Classes/Model/KRRestfulModel.h"

FND_DEFINE_MODEL(KRRestfulModel, KRModel, FND_NO_FIELDS)

KRRestfulModel::KRRestfulModel(const QJsonValue&) {}

QJsonObject KRRestfulModel::toDictionary() const { return {}; }
