#include "Classes/Model/KRRestMessage.h"

#include "Classes/DB/rows/KRMessage.h"
#include "Classes/Model/KRRestNote.h"

FND_DEFINE_MODEL(KRRestMessage, KRRestfulModel, KRRestMessage_FIELDS)

KRRestMessage::KRRestMessage(const QJsonValue& dictionary) {
  const QJsonObject d = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), d);
  if (!d.contains(QLatin1StringView("url"))) {
    setUrl(QString());
  }
  setIs_read(0);
  const qint64 kind = fnd::integerValueOf(message_type());
  const auto target = d.constFind(QLatin1StringView("msg_to_content"));
  if (kind == KRMessageTypeReply && target != d.constEnd()) {
    const KRRestNote note(*target);
    setMsg_to_content_id(note.id());
    setMsg_to_content_type(note.resource_type());
    setSubContent(note.text());
  } else if (kind == KRMessageTypeActivation) {
    setUrl(d.value(QLatin1StringView("content")));
    setMsg_to_content_id(0);
    setMsg_to_content_type(0);
    setSubContent(QString());
    setContent(QStringLiteral("激活账号"));
  }
}

KRRestMessage::KRRestMessage(const KRMessage& row) {
  for (const fnd::FieldInfo& f : staticClassInfo().fields()) {
    f.set(*this, row.valueForKey(QString(f.name)));
  }
}

std::shared_ptr<KRMessage> KRRestMessage::toDBModel() const {
  auto row = std::make_shared<KRMessage>();
  for (const fnd::FieldInfo& f : staticClassInfo().fields()) {
    row->setValueForKey(f.get(*this), QString(f.name));
  }
  return row;
}
