#include "Classes/Model/KRRestShowOff.h"

FND_DEFINE_MODEL(KRRestShowOff, KRRestfulModel, KRRestShowOff_FIELDS)

KRRestShowOff::KRRestShowOff(const QJsonValue& dictionary) {
  readDeclaredFields(staticClassInfo(), dictionary.toObject());
  // A null count would crash the integer readers of the page.
  for (const fnd::FieldInfo& f : staticClassInfo().fields()) {
    const QJsonValue v = std::get<QJsonValue>(f.get(*this));
    if (v.isUndefined() || v.isNull()) {
      f.set(*this, QJsonValue(0));
    }
  }
}
