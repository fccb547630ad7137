#include "Classes/DB/KRPlugin.h"

const QStringList& KRPlugin::columnNames() {
  static const QStringList names{QStringLiteral("id"),   QStringLiteral("is_new"), QStringLiteral("title"),
                                 QStringLiteral("icon"), QStringLiteral("url"),    QStringLiteral("extension")};
  return names;
}

KRPlugin::KRPlugin(const QJsonObject& dictionary) {
  for (const char* key : {"id", "title", "icon", "url"}) {
    const QString name = QString::fromLatin1(key);
    if (dictionary.contains(name)) {
      setValue(dictionary.value(name), name);
    }
  }
  if (title().toString() == QStringLiteral("云笺集书")) {
    setIs_new(0);
  }
}
