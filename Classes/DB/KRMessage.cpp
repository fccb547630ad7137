#include "Classes/DB/KRMessage.h"

const QStringList& KRMessage::columnNames() {
  static const QStringList names{QStringLiteral("id"),
                                 QStringLiteral("msg_to_content_id"),
                                 QStringLiteral("msg_to_content_type"),
                                 QStringLiteral("message_type"),
                                 QStringLiteral("message_id"),
                                 QStringLiteral("content"),
                                 QStringLiteral("subContent"),
                                 QStringLiteral("url"),
                                 QStringLiteral("create_timestamp"),
                                 QStringLiteral("expires"),
                                 QStringLiteral("is_read")};
  return names;
}

KRMessage::KRMessage(const QJsonObject& dictionary) {
  for (const QString& name : columnNames()) {
    if (dictionary.contains(name)) {
      setValue(dictionary.value(name), name);
    }
  }
}
