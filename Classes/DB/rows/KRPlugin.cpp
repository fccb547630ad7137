/*
 * Fills a plugin row from four named JSON keys; is_new and extension are not among them.
 */
#include "Classes/DB/rows/KRPlugin.h"

FND_DEFINE_MODEL(KRPlugin, KRDBModel, KRPlugin_FIELDS)

KRPlugin::KRPlugin(const QJsonValue& value) : KRDBModel(value) {
  const QJsonObject dictionary = value.toObject();
  for (const char* key : {"id", "title", "icon", "url"}) {
    const QString name = QString::fromLatin1(key);
    if (dictionary.contains(name)) {
      setValueForKey(dictionary.value(name), name);
    }
  }
  // Checked after the copy, because it depends on the title just taken in.
  if (title().toString() == QStringLiteral("云笺集书")) {
    setIs_new(0);
  }
}
