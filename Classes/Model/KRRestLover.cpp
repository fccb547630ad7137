#include "Classes/Model/KRRestLover.h"

FND_DEFINE_MODEL(KRRestLover, KRRestfulModel, KRRestLover_FIELDS)

KRRestLover::KRRestLover(const QJsonValue& dictionary) { readDeclaredFields(staticClassInfo(), dictionary.toObject()); }

void KRRestLover::encodeWithCoder(fnd::KeyedArchiver& coder) const { encodeDeclaredFields(coder, staticClassInfo()); }

void KRRestLover::initWithCoder(fnd::KeyedUnarchiver& coder) { decodeDeclaredFields(coder, staticClassInfo()); }
