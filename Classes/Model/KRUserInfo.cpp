#include "Classes/Model/KRUserInfo.h"

#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QJsonDocument>
#include <QStringList>

namespace {

QJsonValue text(const QString& value) { return value.isNull() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(value); }

QString readText(const fnd::KeyedUnarchiver& coder, const char* key) {
  const QJsonValue v = coder.decodeObjectForKey(QLatin1String(key));
  if (!v.isString()) {
    return {};
  }
  QString s = v.toString();
  if (s.isNull()) {
    s = QLatin1String("");
  }
  return s;
}

QString redacted(const QString& value) { return value.isNull() ? QStringLiteral("(null)") : QStringLiteral("***"); }

QString shown(const QString& value) { return value.isNull() ? QStringLiteral("(null)") : value; }

QString shown(const std::shared_ptr<KRModel>& value) {
  return value ? value->description().value_or(QStringLiteral("<%1>").arg(value->className()))
               : QStringLiteral("(null)");
}

fnd::UserDefaults& standardDefaults() { return *fnd::UserDefaults::standardUserDefaults(); }

// The widget's copy holds the tokens too: nobody but the owner may read it.
std::shared_ptr<fnd::UserDefaults> appGroupSuite() {
  return fnd::UserDefaults::suite(QLatin1String(KRUserInfo::kAppGroupSuiteName),
                                  fnd::FileManager::Protection::OwnerOnly);
}

}  // namespace

FND_DEFINE_MODEL(KRUserInfo, KRModel, FND_NO_FIELDS)

std::shared_ptr<KRUserInfo> KRUserInfo::shareInfo() {
  static const std::shared_ptr<KRUserInfo> info = std::make_shared<KRUserInfo>();
  return info;
}

QString KRUserInfo::getDocumentPath() { return fnd::Sandbox::documentsPath(); }

QString KRUserInfo::archivePath() {
  return QStringLiteral("%1/%2").arg(getDocumentPath(), QLatin1String(kArchiveFileName));
}

QString KRUserInfo::appGroupSuitePath() {
  const auto suite = appGroupSuite();
  return suite ? suite->filePath() : QString();
}

void KRUserInfo::encodeWithCoder(fnd::KeyedArchiver& coder) const {
  coder.encodeObject(me_, QStringLiteral("me"));
  coder.encodeObject(other_, QStringLiteral("other"));
  coder.encodeObject(lover_, QStringLiteral("lover"));
  coder.encodeObject(text(access_token_), QStringLiteral("access_token"));
  coder.encodeObject(text(refresh_token_), QStringLiteral("refresh_token"));
  coder.encodeObject(text(passcode_), QStringLiteral("passcode"));
  // The key stays for the readers of the format, but the password itself never reaches the disk.
  coder.encodeObject(QJsonValue(QJsonValue::Null), QStringLiteral("password"));
  coder.encodeObject(text(user_settings_), QStringLiteral("user_settings"));
  coder.encodeObject(text(lover_settings_), QStringLiteral("lover_settings"));
  coder.encodeObject(text(group_photo_), QStringLiteral("group_photo"));
  coder.encodeObject(text(declaration_), QStringLiteral("declaration"));
  coder.encodeObject(text(lover_city_), QStringLiteral("lover_city"));
  coder.encodeObject(text(lover_location_), QStringLiteral("lover_location"));
  coder.encodeObject(text(my_city_), QStringLiteral("my_city"));
  coder.encodeObject(text(my_location_), QStringLiteral("my_location"));
  coder.encodeObject(meWeather_, QStringLiteral("meWeather"));
  coder.encodeObject(otherWeather_, QStringLiteral("otherWeather"));
  coder.encodeObject(text(weatherLastUpdateTime_), QStringLiteral("weatherLastUpdateTime"));
  coder.encodeObject(text(device_token_), QStringLiteral("device_token"));
  coder.encodeObject(text(CID_), QStringLiteral("CID"));
  coder.encodeObject(push_user_id_, QStringLiteral("push_user_id"));
  coder.encodeObject(text(im_pwd_), QStringLiteral("im_pwd"));
  if (!pendingSignOuts_.isEmpty()) {
    coder.encodeObject(QString::fromUtf8(QJsonDocument(pendingSignOuts_).toJson(QJsonDocument::Compact)),
                       QStringLiteral("pending_sign_out"));
  }
}

void KRUserInfo::initWithCoder(fnd::KeyedUnarchiver& coder) {
  me_ = coder.decodeObjectOfClass<KRRestUser>(QStringLiteral("me"));
  other_ = coder.decodeObjectOfClass<KRRestUser>(QStringLiteral("other"));
  lover_ = coder.decodeObjectOfClass<KRRestLover>(QStringLiteral("lover"));
  access_token_ = readText(coder, "access_token");
  refresh_token_ = readText(coder, "refresh_token");
  passcode_ = readText(coder, "passcode");
  user_settings_ = readText(coder, "user_settings");
  lover_settings_ = readText(coder, "lover_settings");
  group_photo_ = readText(coder, "group_photo");
  declaration_ = readText(coder, "declaration");
  lover_city_ = readText(coder, "lover_city");
  lover_location_ = readText(coder, "lover_location");
  my_city_ = readText(coder, "my_city");
  my_location_ = readText(coder, "my_location");
  meWeather_ = coder.decodeObjectOfClass<KRRestWeather>(QStringLiteral("meWeather"));
  otherWeather_ = coder.decodeObjectOfClass<KRRestWeather>(QStringLiteral("otherWeather"));
  weatherLastUpdateTime_ = readText(coder, "weatherLastUpdateTime");
  device_token_ = readText(coder, "device_token");
  CID_ = readText(coder, "CID");
  const QJsonValue pushUser = coder.decodeObjectForKey(QStringLiteral("push_user_id"));
  push_user_id_ = pushUser.isNull() ? QJsonValue(QJsonValue::Undefined) : pushUser;
  im_pwd_ = readText(coder, "im_pwd");
  pendingSignOuts_ = QJsonDocument::fromJson(readText(coder, "pending_sign_out").toUtf8()).array();
}

bool KRUserInfo::archiveToDisk() {
  std::lock_guard lock(archiveMutex_);
  const QByteArray data = fnd::KeyedArchiver::archivedDataWithRootObject(*this);
  const bool copied = saveUserInfoByNSUserDefaultsWithData(data);
  // Written beside the archive and renamed over it, so a crash leaves the old archive or the new one.
  return fnd::FileManager::writeAtomically(archivePath(), data, fnd::FileManager::Protection::OwnerOnly) && copied;
}

bool KRUserInfo::unarchiveFromDisk() {
  std::lock_guard lock(archiveMutex_);
  const auto data = fnd::FileManager::contentsAtPath(archivePath());
  if (!data) {
    return false;
  }
  const auto restored = fnd::KeyedUnarchiver::unarchiveObjectWithData<KRUserInfo>(*data);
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
  pendingSignOuts_ = o.pendingSignOuts_;
}

bool KRUserInfo::saveUserInfoByNSUserDefaultsWithData(const std::optional<QByteArray>& data) {
  const auto suite = appGroupSuite();
  if (!suite) {
    return false;
  }
  if (data) {
    suite->setObject(*data, QLatin1String(kAppGroupKey));
  } else {
    suite->removeObjectForKey(QLatin1String(kAppGroupKey));
  }
  return suite->synchronize();
}

std::optional<QByteArray> KRUserInfo::appGroupData() {
  const auto suite = appGroupSuite();
  return suite ? suite->dataForKey(QLatin1String(kAppGroupKey)) : std::nullopt;
}

bool KRUserInfo::clear() {
  // A sign-out ends the passcode lock's count of wrong entries (the lock keeps it under this key), so the next
  // sign-in of this account starts with every try.
  if (me_) {
    const QString id = me_->id().toVariant().toString();
    standardDefaults().removeObjectForKey(QStringLiteral("kPasscodeFailedAttempts.%1").arg(id));
    standardDefaults().synchronize();
  }
  const QJsonArray pending = pendingSignOuts_;
  copyArchivedFieldsFrom(KRUserInfo());
  pendingSignOuts_ = pending;
  return archiveToDisk();
}

bool KRUserInfo::isValidity() const {
  return !access_token_.isNull() && me_ != nullptr && other_ != nullptr && lover_ != nullptr;
}

bool KRUserInfo::shouldBeLocked() const {
  if (passcode_.isNull() || !isValidity()) {
    return false;
  }
  return passcode_.size() == 4;
}

int KRUserInfo::gender() const {
  if (!me_ || me_->gender().isUndefined() || me_->gender().isNull()) {
    return 1;
  }
  return fnd::integerValueOf(me_->gender()) == 1 ? 1 : 2;
}

QString KRUserInfo::email() const { return me_ ? me_->email().toString() : QString(); }

int KRUserInfo::loveDay() const {
  const QString since = lover_ ? lover_->fell_in_love_date().toString() : QString();
  const int today = NSDate_Extension::dateToDateNumber(fnd::Date::now());
  // A couple that has not set its day yet (or a date that does not read) counts from today, as the date screen
  // starts on today: never from 1970.
  if (!NSDate_Extension::dateFromDateString(since)) return 1;
  return today - NSDate_Extension::dateNumberFromDateString(since) + 1;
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
  const QString nick = me_ ? me_->nickname().toString() : QString();
  if (!nick.isEmpty()) {
    return nick;
  }
  return gender() == 1 ? QStringLiteral("他") : QStringLiteral("她");
}

QString KRUserInfo::otherNickname() const {
  const QString nick = other_ ? other_->nickname().toString() : QString();
  if (!nick.isEmpty()) {
    return nick;
  }
  return gender() == 2 ? QStringLiteral("他") : QStringLiteral("她");
}

QString KRUserInfo::defaultHeadImage() const {
  return gender() == 2 ? QStringLiteral("common_pic_girlhead") : QStringLiteral("common_pic_boyhead");
}

std::optional<QString> KRUserInfo::description() const {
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
        << QStringLiteral("pending_sign_out: ") +
               (pendingSignOuts_.isEmpty() ? QStringLiteral("(null)") : QStringLiteral("***"))
        << QStringLiteral("sessionStatus: ") + QString::number(static_cast<int>(sessionStatus_));
  return QStringLiteral("<KRUserInfo>{") + lines.join(QStringLiteral("; ")) + QLatin1Char('}');
}

bool KRUserInfo::quoteEnable() const { return standardDefaults().boolForKey(QStringLiteral("kQuoteSwitch")); }

void KRUserInfo::setQuoteEnable(bool v) {
  standardDefaults().setBool(v, QStringLiteral("kQuoteSwitch"));
  standardDefaults().synchronize();
}

bool KRUserInfo::soundEffectEnable() const {
  return standardDefaults().boolForKey(QStringLiteral("kSoundEffectSwitch"));
}

void KRUserInfo::setSoundEffectEnable(bool v) {
  standardDefaults().setBool(v, QStringLiteral("kSoundEffectSwitch"));
  standardDefaults().synchronize();
}

long long KRUserInfo::sunshineBoyEnable() const {
  return standardDefaults().integerForKey(QStringLiteral("kSunshineBoySwitch"));
}

void KRUserInfo::setSunshineBoyEnable(long long v) {
  standardDefaults().setInteger(v, QStringLiteral("kSunshineBoySwitch"));
  standardDefaults().synchronize();
}

QString KRUserInfo::backgroundURL() const {
  return standardDefaults().stringForKey(QStringLiteral("kBackgroundURL")).value_or(QString());
}

void KRUserInfo::setBackgroundURL(const QString& v) {
  standardDefaults().setString(v, QStringLiteral("kBackgroundURL"));
  standardDefaults().synchronize();
}
