#include "Classes/Model/KRRestPlugin.h"

#include "Classes/DB/rows/KRPlugin.h"

FND_DEFINE_MODEL(KRRestPlugin, KRRestfulModel, KRRestPlugin_FIELDS)

KRRestPlugin::KRRestPlugin(const QJsonValue& dictionary) {
  const QJsonObject d = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), d);
  setIs_new(d.contains(QLatin1StringView("new")) ? 1 : 0);
}

KRRestPlugin::KRRestPlugin(const KRPlugin& row) {
  setId(row.id());
  setIs_new(row.is_new());
  setTitle(row.title());
  setIcon(row.icon());
  setUrl(row.url());
}

std::shared_ptr<KRPlugin> KRRestPlugin::toDBModel() const {
  auto row = std::make_shared<KRPlugin>();
  row->setId(id());
  row->setIs_new(is_new());
  row->setTitle(title());
  row->setIcon(icon());
  row->setUrl(url());
  return row;
}
