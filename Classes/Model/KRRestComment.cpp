#include "Classes/Model/KRRestComment.h"

#include "Classes/DB/rows/KRComment.h"

FND_DEFINE_MODEL(KRRestComment, KRRestfulModel, KRRestComment_FIELDS)

KRRestComment::KRRestComment(const QJsonValue& dictionary) {
  const QJsonObject d = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), d);
  if (!d.contains(QLatin1StringView("type"))) {
    setType(1);
  }
}

KRRestComment::KRRestComment(const KRComment& row) {
  for (const fnd::FieldInfo& f : staticClassInfo().fields()) {
    f.set(*this, row.valueForKey(QString(f.name)));
  }
}

std::shared_ptr<KRComment> KRRestComment::toDBModel() const {
  auto row = std::make_shared<KRComment>();
  for (const fnd::FieldInfo& f : staticClassInfo().fields()) {
    row->setValueForKey(f.get(*this), QString(f.name));
  }
  return row;
}
