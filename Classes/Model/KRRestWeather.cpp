#include "Classes/Model/KRRestWeather.h"

#include <QJsonArray>

FND_DEFINE_MODEL(KRRestWeather, KRRestfulModel, KRRestWeather_FIELDS)

namespace {

const QStringList& archivedKeys() {
  static const QStringList keys{QStringLiteral("province"),    QStringLiteral("temp"), QStringLiteral("citynamecn"),
                                QStringLiteral("conditionId"), QStringLiteral("aqi"),  QStringLiteral("icon")};
  return keys;
}

}  // namespace

KRRestWeather::KRRestWeather(const QJsonValue& dictionary) {
  const QJsonObject d = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), d);
  if (!aqi_) {
    aqi_ = std::make_shared<KRRestWeatherAqi>(QJsonValue(QJsonValue::Undefined));
  }
  alertInfos_.clear();
  if (d.contains(QLatin1StringView("alertInfo"))) {
    const QJsonArray alerts = d.value(QLatin1StringView("alert")).toArray();
    for (qsizetype i = 0; i < alerts.size(); ++i) {
      if (const QJsonValue e = alerts.at(i); e.isObject()) {
        alertInfos_.push_back(std::make_shared<KRRestWeatherAlertInfo>(e));
      }
    }
  }
}

QString KRRestWeather::weatherIconName() const { return icon().toString().toLower(); }

ui::Image::Ptr KRRestWeather::weatherIcon() const {
  const QString name = weatherIconName();
  return name.isEmpty() ? nullptr : ui::Image::named(name);
}

bool KRRestWeather::isVaild() const {
  return citynamecn().isString() && !citynamecn().toString().isEmpty() && !temp().isUndefined();
}

void KRRestWeather::encodeWithCoder(fnd::KeyedArchiver& coder) const {
  encodeDeclaredFields(coder, staticClassInfo(), archivedKeys());
}

void KRRestWeather::initWithCoder(fnd::KeyedUnarchiver& coder) {
  decodeDeclaredFields(coder, staticClassInfo(), archivedKeys());
}
