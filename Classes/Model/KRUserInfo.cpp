#include "Classes/Model/KRUserInfo.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Sandbox.h"

#include <QCborMap>
#include <QCborValue>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>

namespace {

const QString kClassKey = QStringLiteral("$class");
const QString kClassName = QStringLiteral("KRUserInfo");

// Secrets are written owner-only, like everything in the account archive.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool writeOwnerOnly(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Written beside the target and renamed over it, so a crash leaves the old archive or the new one.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  file.setPermissions(kOwnerOnly);
  if (file.write(data) != data.size()) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    return false;
  }
  return QFile::setPermissions(path, kOwnerOnly);
}

QCborValue text(const QString& value) { return value.isNull() ? QCborValue(QCborValue::Null) : QCborValue(value); }

QCborValue object(const std::optional<QJsonObject>& value) {
  return value ? QCborValue(QCborMap::fromJsonObject(*value)) : QCborValue(QCborValue::Null);
}

QString readText(const QCborMap& map, const char* key) {
  const QCborValue v = map.value(QLatin1String(key));
  if (!v.isString()) {
    return {};
  }
  QString s = v.toString();
  if (s.isNull()) {
    s = QLatin1String("");
  }
  return s;
}

std::optional<QJsonObject> readObject(const QCborMap& map, const char* key) {
  const QCborValue v = map.value(QLatin1String(key));
  if (!v.isMap()) {
    return std::nullopt;
  }
  return v.toMap().toJsonObject();
}

QSettings& standardDefaults() {
  static QSettings settings(fnd::Sandbox::libraryPath() + QStringLiteral("/Preferences/standard.ini"),
                            QSettings::IniFormat);
  return settings;
}

QString redacted(const QString& value) { return value.isNull() ? QStringLiteral("(null)") : QStringLiteral("***"); }

QString shown(const QString& value) { return value.isNull() ? QStringLiteral("(null)") : value; }

QString shown(const std::optional<QJsonObject>& value) {
  return value ? QString::fromUtf8(QJsonDocument(*value).toJson(QJsonDocument::Compact)) : QStringLiteral("(null)");
}

}  // namespace

std::shared_ptr<KRUserInfo> KRUserInfo::shareInfo() {
  static const std::shared_ptr<KRUserInfo> info = std::make_shared<KRUserInfo>();
  return info;
}

QString KRUserInfo::getDocumentPath() { return fnd::Sandbox::documentsPath(); }

QString KRUserInfo::archivePath() {
  return QStringLiteral("%1/%2").arg(getDocumentPath(), QLatin1String(kArchiveFileName));
}

QString KRUserInfo::appGroupSuitePath() {
  return fnd::Sandbox::libraryPath() + QStringLiteral("/Preferences/") + QLatin1String(kAppGroupSuiteName) +
         QStringLiteral(".suite");
}

QByteArray KRUserInfo::encodedArchive() const {
  QCborMap map;
  map.insert(kClassKey, kClassName);
  map.insert(QStringLiteral("me"), object(me_));
  map.insert(QStringLiteral("other"), object(other_));
  map.insert(QStringLiteral("lover"), object(lover_));
  map.insert(QStringLiteral("access_token"), text(access_token_));
  map.insert(QStringLiteral("refresh_token"), text(refresh_token_));
  map.insert(QStringLiteral("passcode"), text(passcode_));
  // The key stays for the readers of the format, but the password itself never reaches the disk.
  map.insert(QStringLiteral("password"), QCborValue(QCborValue::Null));
  map.insert(QStringLiteral("user_settings"), text(user_settings_));
  map.insert(QStringLiteral("lover_settings"), text(lover_settings_));
  map.insert(QStringLiteral("group_photo"), text(group_photo_));
  map.insert(QStringLiteral("declaration"), text(declaration_));
  map.insert(QStringLiteral("lover_city"), text(lover_city_));
  map.insert(QStringLiteral("lover_location"), text(lover_location_));
  map.insert(QStringLiteral("my_city"), text(my_city_));
  map.insert(QStringLiteral("my_location"), text(my_location_));
  map.insert(QStringLiteral("meWeather"), object(meWeather_));
  map.insert(QStringLiteral("otherWeather"), object(otherWeather_));
  map.insert(QStringLiteral("weatherLastUpdateTime"), text(weatherLastUpdateTime_));
  map.insert(QStringLiteral("device_token"), text(device_token_));
  map.insert(QStringLiteral("CID"), text(CID_));
  map.insert(QStringLiteral("push_user_id"),
             push_user_id_.isUndefined() ? QCborValue(QCborValue::Null) : QCborValue::fromJsonValue(push_user_id_));
  map.insert(QStringLiteral("im_pwd"), text(im_pwd_));
  return QCborValue(map).toCbor();
}

std::shared_ptr<KRUserInfo> KRUserInfo::decodeArchive(const QByteArray& data) {
  QCborParserError error{};
  const QCborValue root = QCborValue::fromCbor(data, &error);
  if (error.error != QCborError::NoError || !root.isMap()) {
    return nullptr;
  }
  const QCborMap map = root.toMap();
  if (map.value(kClassKey).toString() != kClassName) {
    return nullptr;
  }
  auto info = std::make_shared<KRUserInfo>();
  info->me_ = readObject(map, "me");
  info->other_ = readObject(map, "other");
  info->lover_ = readObject(map, "lover");
  info->access_token_ = readText(map, "access_token");
  info->refresh_token_ = readText(map, "refresh_token");
  info->passcode_ = readText(map, "passcode");
  info->user_settings_ = readText(map, "user_settings");
  info->lover_settings_ = readText(map, "lover_settings");
  info->group_photo_ = readText(map, "group_photo");
  info->declaration_ = readText(map, "declaration");
  info->lover_city_ = readText(map, "lover_city");
  info->lover_location_ = readText(map, "lover_location");
  info->my_city_ = readText(map, "my_city");
  info->my_location_ = readText(map, "my_location");
  info->meWeather_ = readObject(map, "meWeather");
  info->otherWeather_ = readObject(map, "otherWeather");
  info->weatherLastUpdateTime_ = readText(map, "weatherLastUpdateTime");
  info->device_token_ = readText(map, "device_token");
  info->CID_ = readText(map, "CID");
  const QCborValue pushUser = map.value(QStringLiteral("push_user_id"));
  info->push_user_id_ =
      pushUser.isNull() || pushUser.isUndefined() ? QJsonValue(QJsonValue::Undefined) : pushUser.toJsonValue();
  info->im_pwd_ = readText(map, "im_pwd");
  return info;
}

bool KRUserInfo::archiveToDisk() {
  std::lock_guard lock(archiveMutex_);
  const QByteArray data = encodedArchive();
  saveUserInfoByNSUserDefaultsWithData(data);
  return writeOwnerOnly(archivePath(), data);
}

bool KRUserInfo::unarchiveFromDisk() {
  std::lock_guard lock(archiveMutex_);
  QFile file(archivePath());
  if (!file.open(QIODevice::ReadOnly)) {
    return false;
  }
  const auto restored = decodeArchive(file.readAll());
  if (!restored) {
    return false;
  }
  copyArchivedFieldsFrom(*restored);
  return true;
}

void KRUserInfo::copyArchivedFieldsFrom(const KRUserInfo& o) {
  me_ = o.me_;
  other_ = o.other_;
  lover_ = o.lover_;
  access_token_ = o.access_token_;
  refresh_token_ = o.refresh_token_;
  passcode_ = o.passcode_;
  password_ = o.password_;
  user_settings_ = o.user_settings_;
  lover_settings_ = o.lover_settings_;
  group_photo_ = o.group_photo_;
  declaration_ = o.declaration_;
  lover_city_ = o.lover_city_;
  lover_location_ = o.lover_location_;
  my_city_ = o.my_city_;
  my_location_ = o.my_location_;
  meWeather_ = o.meWeather_;
  otherWeather_ = o.otherWeather_;
  weatherLastUpdateTime_ = o.weatherLastUpdateTime_;
  device_token_ = o.device_token_;
  CID_ = o.CID_;
  push_user_id_ = o.push_user_id_;
  im_pwd_ = o.im_pwd_;
}

void KRUserInfo::saveUserInfoByNSUserDefaultsWithData(const std::optional<QByteArray>& data) {
  // The suite is one map of key to bytes, shared with the widget.
  const QString path = appGroupSuitePath();
  QCborMap suite;
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly)) {
    const QCborValue root = QCborValue::fromCbor(existing.readAll());
    if (root.isMap()) {
      suite = root.toMap();
    }
  }
  if (data) {
    suite.insert(QLatin1String(kAppGroupKey), *data);
  } else {
    suite.remove(QLatin1String(kAppGroupKey));
  }
  writeOwnerOnly(path, QCborValue(suite).toCbor());
}

std::optional<QByteArray> KRUserInfo::appGroupData() {
  QFile file(appGroupSuitePath());
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  const QCborValue value = QCborValue::fromCbor(file.readAll()).toMap().value(QLatin1String(kAppGroupKey));
  if (!value.isByteArray()) {
    return std::nullopt;
  }
  return value.toByteArray();
}

void KRUserInfo::clear() {
  copyArchivedFieldsFrom(KRUserInfo());
  archiveToDisk();
}

bool KRUserInfo::isValidity() const {
  return !access_token_.isNull() && me_.has_value() && other_.has_value() && lover_.has_value();
}

bool KRUserInfo::shouldBeLocked() const {
  if (passcode_.isNull() || !isValidity()) {
    return false;
  }
  return passcode_.size() == 4;
}

int KRUserInfo::gender() const {
  if (!me_ || !me_->contains(QStringLiteral("gender")) || me_->value(QStringLiteral("gender")).isNull()) {
    return 1;
  }
  const QJsonValue g = me_->value(QStringLiteral("gender"));
  const long long value = g.isString() ? g.toString().toLongLong() : g.toInteger();
  return value == 1 ? 1 : 2;
}

QString KRUserInfo::email() const { return me_ ? me_->value(QStringLiteral("email")).toString() : QString(); }

int KRUserInfo::loveDay() const {
  if (!lover_) {
    return 0;
  }
  const QDate start =
      QDate::fromString(lover_->value(QStringLiteral("fell_in_love_date")).toString().left(10), Qt::ISODate);
  if (!start.isValid()) {
    return 0;
  }
  const QDate today = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(fnd::Clock::now())).date();
  return static_cast<int>(start.daysTo(today)) + 1;
}

std::optional<QString> KRUserInfo::group_photo_path() const {
  if (group_photo_.isNull()) {
    return std::nullopt;
  }
  const QJsonDocument doc = QJsonDocument::fromJson(group_photo_.toUtf8());
  if (!doc.isObject()) {
    return std::nullopt;
  }
  const QJsonObject photo = doc.object();
  return QStringLiteral("http://%1/%2")
      .arg(photo.value(QStringLiteral("host")).toString(), photo.value(QStringLiteral("path")).toString());
}

QString KRUserInfo::meNickname() const {
  const QString nick = me_ ? me_->value(QStringLiteral("nickname")).toString() : QString();
  if (!nick.isEmpty()) {
    return nick;
  }
  return gender() == 1 ? QStringLiteral("他") : QStringLiteral("她");
}

QString KRUserInfo::otherNickname() const {
  const QString nick = other_ ? other_->value(QStringLiteral("nickname")).toString() : QString();
  if (!nick.isEmpty()) {
    return nick;
  }
  return gender() == 2 ? QStringLiteral("他") : QStringLiteral("她");
}

QString KRUserInfo::defaultHeadImage() const {
  return gender() == 2 ? QStringLiteral("common_pic_girlhead") : QStringLiteral("common_pic_boyhead");
}

QString KRUserInfo::description() const {
  QStringList lines;
  lines << QStringLiteral("me: ") + shown(me_) << QStringLiteral("other: ") + shown(other_)
        << QStringLiteral("lover: ") + shown(lover_) << QStringLiteral("access_token: ") + redacted(access_token_)
        << QStringLiteral("refresh_token: ") + redacted(refresh_token_)
        << QStringLiteral("passcode: ") + redacted(passcode_) << QStringLiteral("password: ") + redacted(password_)
        << QStringLiteral("user_settings: ") + shown(user_settings_)
        << QStringLiteral("lover_settings: ") + shown(lover_settings_)
        << QStringLiteral("group_photo: ") + shown(group_photo_)
        << QStringLiteral("declaration: ") + shown(declaration_) << QStringLiteral("im_pwd: ") + redacted(im_pwd_)
        << QStringLiteral("lover_city: ") + shown(lover_city_)
        << QStringLiteral("lover_location: ") + shown(lover_location_) << QStringLiteral("my_city: ") + shown(my_city_)
        << QStringLiteral("my_location: ") + shown(my_location_) << QStringLiteral("meWeather: ") + shown(meWeather_)
        << QStringLiteral("otherWeather: ") + shown(otherWeather_)
        << QStringLiteral("weatherLastUpdateTime: ") + shown(weatherLastUpdateTime_)
        << QStringLiteral("device_token: ") + shown(device_token_) << QStringLiteral("CID: ") + shown(CID_)
        << QStringLiteral("push_user_id: ") +
               (push_user_id_.isUndefined() ? QStringLiteral("(null)") : push_user_id_.toVariant().toString())
        << QStringLiteral("sessionStatus: ") + QString::number(static_cast<int>(sessionStatus_));
  return QStringLiteral("<KRUserInfo>{") + lines.join(QStringLiteral("; ")) + QLatin1Char('}');
}

bool KRUserInfo::quoteEnable() const { return standardDefaults().value(QStringLiteral("kQuoteSwitch")).toBool(); }

void KRUserInfo::setQuoteEnable(bool v) {
  standardDefaults().setValue(QStringLiteral("kQuoteSwitch"), v);
  standardDefaults().sync();
}

bool KRUserInfo::soundEffectEnable() const {
  return standardDefaults().value(QStringLiteral("kSoundEffectSwitch")).toBool();
}

void KRUserInfo::setSoundEffectEnable(bool v) {
  standardDefaults().setValue(QStringLiteral("kSoundEffectSwitch"), v);
  standardDefaults().sync();
}

long long KRUserInfo::sunshineBoyEnable() const {
  return standardDefaults().value(QStringLiteral("kSunshineBoySwitch")).toLongLong();
}

void KRUserInfo::setSunshineBoyEnable(long long v) {
  standardDefaults().setValue(QStringLiteral("kSunshineBoySwitch"), v);
  standardDefaults().sync();
}

QString KRUserInfo::backgroundURL() const {
  return standardDefaults().value(QStringLiteral("kBackgroundURL")).toString();
}

void KRUserInfo::setBackgroundURL(const QString& v) {
  standardDefaults().setValue(QStringLiteral("kBackgroundURL"), v);
  standardDefaults().sync();
}
