/*
 * Builds a bud from the service's JSON and turns one back into the parameters for sending it.
 * Plain fields are read first, because the steps after them use the type and id just read: the
 * author, the photos and the sub-buds are then built from their own keys. The floor label, its
 * colour and the image count are worked out from those fields on each call, so they follow later
 * changes.
 */
#include "Classes/Model/community/OMRestBud.h"

#include <QJsonArray>

FND_DEFINE_MODEL(OMRestBud, KRRestfulModel, OMRestBud_FIELDS)

OMRestBud::OMRestBud(const QJsonValue& dictionary) {
  const QJsonObject object = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), object);
  setUser(OMRestAuthorOf(object.value(QLatin1StringView("user"))));
  // Needs resource_type already read: it decides whether "resource" is itself the photo or holds
  // an "images" list.
  setResource(OMRestImage::photosOf(object.value(QLatin1StringView("resource")), resource_type()));
  const QJsonValue subs = object.value(QLatin1StringView("sub_comments"));
  if (subs.isArray()) {
    std::vector<std::shared_ptr<OMRestSubBud>> list;
    for (const QJsonValue& element : subs.toArray()) {
      // The service sends objects; anything else would be a sub-bud with no fields.
      if (auto sub = OMRestSubBud::initWithDictionary(element)) {
        // Each sub-bud takes its parent's id from here, so the bud's own id must be read before
        // this loop.
        sub->setTo_comment_id(id());
        list.push_back(std::move(sub));
      }
    }
    setSub_comments(std::move(list));
  }
  // Without an author both owner ids keep what they had.
  if (user()) {
    setOwner_lover_id(user()->tarno_lover_id());
    setOwner_user_id(user()->id());
  }
}

std::shared_ptr<OMRestBud> OMRestBud::initWithDictionary(const QJsonValue& dictionary) {
  return dictionary.isObject() ? std::make_shared<OMRestBud>(dictionary) : nullptr;
}

QString OMRestBud::levelStr() const {
  const qint64 lv = fnd::integerValueOf(level());
  if (lv == 1) {
    return QStringLiteral("浇水");
  }
  if (lv == 2) {
    return QStringLiteral("施肥");
  }
  if (lv == 3) {
    return QStringLiteral("阳光");
  }
  // Tested before the multiples of 20, since every hundred is one too: 300 gives number 3 here,
  // while 40 falls to the next test and 57 to the plain label.
  if (lv % 100 == 0) {
    return lv == 100 ? QStringLiteral("\U0001F332树宝宝") : QStringLiteral("\U0001F332树宝宝%1号").arg(lv / 100);
  }
  if (lv % 20 == 0) {
    return QStringLiteral("\U0001F331%1号芽").arg(lv);
  }
  return QString::number(lv) + QStringLiteral("号芽");
}

QString OMRestBud::levelColor() const {
  return fnd::integerValueOf(level()) % 100 == 0 ? userTextColor() : QStringLiteral("kOMTextSubContentColor");
}

bool OMRestBud::hasImage() const {
  const qint64 kind = fnd::integerValueOf(resource_type());
  return kind == 1 || kind == 2;
}

int OMRestBud::imageCount() const { return hasImage() ? int(resource().size()) : 0; }

std::optional<QJsonObject> OMRestBud::toApiParam() const {
  QJsonObject params;
  const auto put = [&params](QLatin1StringView key, const QJsonValue& v) {
    if (!v.isUndefined() && !v.isNull()) {
      params.insert(key, v);
    }
  };
  put(QLatin1StringView("to_post_id"), to_post_id());
  put(QLatin1StringView("content"), content());
  put(QLatin1StringView("comment_resource_type"), resource_type());
  // A plain int has no missing state, so this key is sent even when it is 0.
  params.insert(QLatin1StringView("at_lover"), at_lover());
  if (!OMRestImage::addPictureParams(resource(), resource_type(), params)) {
    return std::nullopt;
  }
  return params;
}
