/*
 * Reads community users and their counts from JSON and derives what screens show from them: the
 * joined name, the owner icon and the hashed id. Both models use their field tables for JSON
 * reading and for archiving alike, so a table change affects stored archives as well as parsing.
 */
#include "Classes/Model/community/OMRestUser.h"

#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/NSString+Encryption.h"
#include "Classes/shell/helpers/NSString+Extension.h"

#include <QStringBuilder>

FND_DEFINE_MODEL(OMRestUser, KRRestfulModel, OMRestUser_FIELDS)
FND_DEFINE_MODEL(OMRestStatInfo, KRRestfulModel, OMRestStatInfo_FIELDS)

namespace {

// A half that is null, missing or a number becomes an empty text, so fullUsername never fails.
QString half(const QJsonValue& value) { return value.isString() ? value.toString() : QString(); }

}  // namespace

OMRestUser::OMRestUser(const QJsonValue& dictionary) {
  readDeclaredFields(staticClassInfo(), dictionary.toObject());
  // Any avatar that is not an object is dropped here, so later code has just two cases, an object
  // or undefined.
  if (!avatar_.isObject()) {
    avatar_ = QJsonValue::Undefined;
  }
}

QString OMRestUser::fullUsername() const { return half(prefix()) % QChar(u'·') % half(suffix()); }

bool OMRestUser::isMale() const { return fnd::integerValueOf(gender()) == 1; }

ui::Image::Ptr OMRestUser::ownerIcon() const {
  return ui::Image::named(isMale() ? QStringLiteral("community_post_host_boy")
                                   : QStringLiteral("community_post_host_girl"));
}

std::pair<QJsonValue, QJsonValue> OMRestUser::avatarPathAndHost() const {
  // Checked again because setAvatar or an archive can supply a value that did not pass through the
  // constructor.
  if (!avatar().isObject()) {
    return {QJsonValue::Undefined, QJsonValue::Undefined};
  }
  const QJsonObject object = avatar().toObject();
  return {object.value(QLatin1StringView("path")), object.value(QLatin1StringView("host"))};
}

QString OMRestUser::hashID() const {
  const QString id = NSString_Extension::decimalID(this->id()).value_or(QString());
  const QString salt = KRAppConfiguration::string(QStringLiteral("community_service"), QStringLiteral("user_id_salt"));
  // The salt is hashed first and its digest appended to the id. Changing the order, the salt or
  // the id's decimal form would give every user a different hash.
  return NSString_Encryption::sha1(id + NSString_Encryption::sha1(salt));
}

void OMRestUser::encodeWithCoder(fnd::KeyedArchiver& coder) const { encodeDeclaredFields(coder, staticClassInfo()); }

void OMRestUser::initWithCoder(fnd::KeyedUnarchiver& coder) { decodeDeclaredFields(coder, staticClassInfo()); }

OMRestStatInfo::OMRestStatInfo(const QJsonObject& dictionary) { readDeclaredFields(staticClassInfo(), dictionary); }

std::shared_ptr<OMRestStatInfo> OMRestStatInfo::fromJSON(const QJsonValue& value) {
  return value.isObject() ? std::make_shared<OMRestStatInfo>(value.toObject()) : nullptr;
}

void OMRestStatInfo::encodeWithCoder(fnd::KeyedArchiver& coder) const {
  encodeDeclaredFields(coder, staticClassInfo());
}

void OMRestStatInfo::initWithCoder(fnd::KeyedUnarchiver& coder) { decodeDeclaredFields(coder, staticClassInfo()); }
