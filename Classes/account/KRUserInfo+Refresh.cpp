/*
 * Keeps the account state on the phone and the couple's record on the service in step.
 * refreshInfoFromNetWork fetches the profile and applyProfileReply spreads it over the account,
 * location, lock and chat; the two update functions send settings the other way. Replies arrive
 * later, possibly after a change of account, so the id at sending time is compared with the
 * current one before the settings or the profile are stored. The last part reads single shared
 * items and saves an edit after looking at the partner's latest value.
 */
#include "Classes/account/KRUserInfo+Refresh.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRPendingSignOut.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/NSDictionary+JSON.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/NSString+JSON.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QStringList>

#include <utility>

namespace KRUserInfo_Refresh {
namespace {

void postProfileRefresh(const QString& name) {
  fnd::NotificationCenter::defaultCenter().post(
      NSNotification_KRNotification::notificationWithName(name, KRRefreshOperationReload, KRRefreshTypeProfile));
}

// The leading whole number of a text, as the service's "1"/"0" flags are read; 0 when there is none.
qint64 leadingInteger(const QString& text) {
  // "12abc" gives 12 and " 1 " gives 1. A lone sign, plain words or a number too large for 64 bits
  // fail to convert and give 0.
  const QString trimmed = text.trimmed();
  qsizetype end = 0;
  if (end < trimmed.size() && (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+'))) {
    ++end;
  }
  // isDigit also accepts digits of other scripts; the limit of 128 ends the run there, so the
  // conversion sees ASCII digits alone.
  while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 128) {
    ++end;
  }
  bool ok = false;
  const qint64 value = trimmed.left(end).toLongLong(&ok);
  return ok ? value : 0;
}

QString compact(const QJsonObject& object) {
  return NSDictionary_JSON::toJSONString(object).value_or(QStringLiteral("{}"));
}

// Anything but a string becomes a null text, which callers such as applyPartnerPlace tell apart
// with isNull.
QString textOrNothing(const QJsonValue& value) { return value.isString() ? value.toString() : QString(); }

// Settings stored as JSON text; nothing stored yet (the empty text) is an empty object, not a text to parse.
QJsonObject storedSettings(const QString& text) {
  return text.isEmpty() ? QJsonObject() : NSString_JSON::toDicationary(text).value_or(QJsonObject());
}

// Reads the place texts already stored in info, so the caller sets them first. "39.9:116.4" splits
// into two parts and becomes the coordinate in that order.
void applyPartnerPlace(KRUserInfo& info) {
  auto location = KRLocationManager::shareManager();
  const QStringList position = info.lover_location().isNull() ? QStringList() : info.lover_location().split(':');
  if (position.size() == 2) {
    location->setOtherCoordinate2D({position[0].toFloat(), position[1].toFloat()});
  } else {
    // Without a usable position the partner's stored weather has no place to belong to, so it is
    // dropped and that is saved.
    info.setOtherWeather(nullptr);
    info.archiveToDisk();
  }
  const QStringList city = info.lover_city().isNull() ? QStringList() : info.lover_city().split(':');
  // A city text that does not split into exactly two parts leaves province and city as they were.
  if (city.size() == 2) {
    location->setOtherProvince(city[0]);
    location->setOtherCity(city[1]);
  }
}

void applyLoverSettings(KRUserInfo& info, const QJsonValue& value) {
  if (!value.isString() || value.toString().isEmpty()) {
    return;
  }
  // The whole text is kept, not just the two values read below, because
  // updateLoverCouldSettingsFor builds its upload on it and so preserves keys this code does not
  // know.
  info.setLover_settings(value.toString());
  const QJsonObject settings = NSString_JSON::toDicationary(value.toString()).value_or(QJsonObject());
  // A missing key leaves the stored value alone; an empty string replaces it.
  if (settings.value(QStringLiteral("group_photo")).isString()) {
    info.setGroup_photo(settings.value(QStringLiteral("group_photo")).toString());
  }
  if (settings.value(QStringLiteral("declaration")).isString()) {
    info.setDeclaration(settings.value(QStringLiteral("declaration")).toString());
  }
}

void applyUserSettings(KRUserInfo& info, const QJsonValue& value) {
  if (!value.isString() || value.toString().isEmpty()) {
    // The service holds nothing for me yet: it gets what this phone has.
    updateUserCouldSettings(info);
    return;
  }
  info.setUser_settings(value.toString());
  const auto settings = NSString_JSON::toDicationary(value.toString());
  if (!settings) {
    // A damaged text says nothing about the lock or the switches: they stay as they are.
    return;
  }
  const QJsonValue passcode = settings->value(QStringLiteral("passcode"));
  // A code the lock signed out of and the service still holds (its clear is owed) is forgotten, not brought home.
  const QString served =
      passcode.isUndefined() || KRPendingSignOut::owesClearFor(info) ? QStringLiteral("") : passcode.toString();
  // The lock's sign-out clears the code on the service before it ends the session: a refresh in between (a lock
  // still up, or a sign-out on its way) must not open the account on this phone.
  const bool keepLock = served.isEmpty() && !info.passcode().isEmpty() &&
                        (KRPasscodeViewController::isUnlockScreenShown() || KRPendingSignOut::isPendingFor(info));
  // With "1234" served and no clear owed, the phone takes "1234". With no code served, a local
  // "1234" is removed, unless the unlock screen is up or a sign-out is pending, when it stays. A
  // passcode of another type, such as a number, changes nothing.
  if (!keepLock && (passcode.isUndefined() || passcode.isString())) {
    info.setPasscode(served);
  }
  const QJsonValue quote = settings->value(QStringLiteral("show_quote"));
  // "1" turns the quote on, "0" or a text without a leading number turns it off, and a missing key
  // keeps the switch.
  if (quote.isString()) {
    info.setQuoteEnable(leadingInteger(quote.toString()) != 0);
  }
  const QJsonValue sunshine = settings->value(QStringLiteral("sunshine"));
  if (sunshine.isString()) {
    // Stored as the number itself and not as on or off, so "2" stays 2 and goes back as "2" in
    // sendUserSettings.
    info.setSunshineBoyEnable(leadingInteger(sunshine.toString()));
  }
  info.archiveToDisk();
  fnd::UserDefaults::standardUserDefaults()->synchronize();
}

}  // namespace

// Brings a whole profile reply into the account. The order matters: own and partner records first,
// then the place texts before applyPartnerPlace reads them, then settings, saving, notifications
// and finally chat. Callers make sure the reply belongs to the account in info.
void applyProfileReply(KRUserInfo& info, const QJsonObject& data) {
  const QJsonObject users = data.value(QStringLiteral("user")).toObject();
  // A record the reply leaves out stays as it was, so its id never drops out of request paths.
  const QJsonValue male = users.value(QStringLiteral("male"));
  const QJsonValue female = users.value(QStringLiteral("female"));
  const bool iAmMale = info.gender() == 1;
  auto maleUser = male.isObject() ? std::make_shared<KRRestUser>(male) : nullptr;
  auto femaleUser = female.isObject() ? std::make_shared<KRRestUser>(female) : nullptr;
  // The service names records by gender, the phone by owner. With gender 1 "male" is mine and
  // "female" the partner's; with another gender it is the reverse.
  auto& mine = iAmMale ? maleUser : femaleUser;
  auto& partners = iAmMale ? femaleUser : maleUser;
  if (mine) {
    info.setMe(mine);
  }
  if (partners) {
    info.setOther(partners);
  }
  if (data.value(QStringLiteral("lover")).isObject()) {
    info.setLover(std::make_shared<KRRestLover>(data.value(QStringLiteral("lover"))));
  }
  // Unlike the records above, a city or location missing from the reply is stored as a null text
  // and so clears the old one.
  info.setLover_city(textOrNothing(data.value(QStringLiteral("lover_city"))));
  info.setLover_location(textOrNothing(data.value(QStringLiteral("lover_location"))));
  applyPartnerPlace(info);
  info.setIm_pwd(textOrNothing(data.value(QStringLiteral("im")).toObject().value(QStringLiteral("pwd"))));
  applyLoverSettings(info, data.value(QStringLiteral("lover_settings")));
  applyUserSettings(info, data.value(QStringLiteral("user_settings")));
  info.archiveToDisk();
  // Posted after the new state is in place and saved, so observers that read the account see the
  // new values.
  postProfileRefresh(kKRRefreshFeedNotification);
  postProfileRefresh(kKRRefreshSettingsNotification);
  // Chat signs in with this password; a reply without one leaves chat alone.
  if (!info.im_pwd().isEmpty()) {
    KRChatManager::shareInstance()->loginUser();
  }
}

namespace {

// JSON null when there is no own record yet. Captured before a request and compared in its reply,
// it shows whether the phone still holds the same account.
QJsonValue myID(const KRUserInfo& info) { return info.me() ? info.me()->id() : QJsonValue(); }

}  // namespace

void refreshInfoFromNetWork() {
  auto info = KRUserInfo::shareInfo();
  if (!info->isValidity()) {
    return;
  }
  auto defaults = fnd::UserDefaults::standardUserDefaults();
  // Written at once, so the address is remembered even if the refresh below fails.
  defaults->setString(info->email(), QStringLiteral("lastLoginEmail"));
  defaults->synchronize();
  const QJsonValue asked = myID(*info);
  // A lock the service kept through this account's last sign-out is cleared before the profile brings it home.
  KRPendingSignOut::clearWithNewSession(*info, [asked] {
    auto current = KRUserInfo::shareInfo();
    // Clearing may take a request of its own, and the account can change meanwhile. Without this
    // check the profile would be asked for under another session.
    if (!current->isValidity() || myID(*current) != asked) {
      return;
    }
    KRHttpApi::apiUserProfileWithData({}, QStringLiteral("GET"))
        ->requestWithSuccess(
            [asked](const QJsonValue& data) {
              auto held = KRUserInfo::shareInfo();
              // A reply about an account this phone has since left must not land in the one it holds now.
              if (!held->isValidity() || myID(*held) != asked) {
                return;
              }
              applyProfileReply(*held, data.toObject());
            },
            {});
  });
}

namespace {

// Sends my settings merged over the text last received, with the passcode the caller supplies.
// done may be empty; it gets false at once without a valid session, otherwise the outcome of the
// request.
void sendUserSettings(KRUserInfo& info, const QString& passcode, std::function<void(bool saved)> done) {
  if (!info.isValidity()) {
    if (done) done(false);
    return;
  }
  // Starting from the stored text keeps keys this code does not set. A stored "passcode" is
  // overwritten by the insert below, while an unknown key goes back unchanged.
  QJsonObject settings = storedSettings(info.user_settings());
  // No passcode is sent as an empty text and not left out, so the service drops an older code.
  settings.insert(QStringLiteral("passcode"), passcode.isNull() ? QStringLiteral("") : passcode);
  settings.insert(QStringLiteral("show_quote"), info.quoteEnable() ? QStringLiteral("1") : QStringLiteral("0"));
  settings.insert(QStringLiteral("sound_effect"), info.soundEffectEnable() ? QStringLiteral("1") : QStringLiteral("0"));
  settings.insert(QStringLiteral("sunshine"), QString::number(info.sunshineBoyEnable()));
  const QJsonValue asked = myID(info);
  // Not claimed: the central handler reports a failure too.
  KRHttpApi::apiCouldSettingsWithData({{QStringLiteral("settings"), compact(settings)}}, QStringLiteral("PUT"),
                                      QStringLiteral("user"))
      ->requestWithSuccess(
          [asked, done](const QJsonValue& data) {
            auto current = KRUserInfo::shareInfo();
            const QJsonValue text = data.toObject().value(QStringLiteral("settings"));
            // Settling the owed clear and storing the reply concern the account that asked, so
            // both are skipped if the phone has moved to another.
            if (myID(*current) == asked) {
              KRPendingSignOut::settledFor(*current);
              if (text.isString()) {
                current->setUser_settings(text.toString());
                current->archiveToDisk();
              }
            }
            // Reported as saved even after a change of account, since the service did accept the
            // request.
            if (done) done(true);
          },
          [done](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            if (done) done(false);
          });
}

}  // namespace

void updateUserCouldSettings(KRUserInfo& info, std::function<void(bool saved)> done) {
  sendUserSettings(info, info.passcode(), std::move(done));
}

// Uploads the couple's shared settings after one of them changed and names that one in "change".
// Just "group_photo" and "declaration" put a local value into the text; with another key the
// stored settings go out as they are.
void updateLoverCouldSettingsFor(KRUserInfo& info, const QString& key) {
  if (!info.isValidity()) {
    return;
  }
  QJsonObject settings = storedSettings(info.lover_settings());
  // A null value means nothing is known locally and is not sent; an empty one is sent and clears
  // the item.
  if (key == QLatin1String("group_photo") && !info.group_photo().isNull()) {
    settings.insert(key, info.group_photo());
  } else if (key == QLatin1String("declaration") && !info.declaration().isNull()) {
    settings.insert(key, info.declaration());
  }
  const QJsonValue asked = myID(info);
  KRHttpApi::apiCouldSettingsWithData(
      {{QStringLiteral("settings"), compact(settings)}, {QStringLiteral("change"), key}}, QStringLiteral("PUT"),
      QStringLiteral("lover"))
      ->requestWithSuccess(
          [asked](const QJsonValue& data) {
            auto current = KRUserInfo::shareInfo();
            const QJsonValue text = data.toObject().value(QStringLiteral("settings"));
            if (!text.isString() || myID(*current) != asked) {
              return;
            }
            current->setLover_settings(text.toString());
            current->archiveToDisk();
            postProfileRefresh(kKRRefreshFeedNotification);
          },
          [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            // Posted on failure too, so that feed screens reload from what the phone holds.
            postProfileRefresh(kKRRefreshFeedNotification);
          });
}

namespace {

bool isMine(SharedItem item) { return item == SharedItem::MyNickname || item == SharedItem::MyBirthday; }

// A birthday that is not set becomes a null text, not a formatted default date.
QString birthdayText(const KRRestUser& user) { return user.birthdayIsSet() ? user.birthday().toString() : QString(); }

// The cover record is itself JSON text: {"path":"a.jpg"} gives "a.jpg". Two records with the same
// path therefore count as the same cover, whatever else they hold.
QString coverKey(const QString& record) { return storedSettings(record).value(QStringLiteral("path")).toString(); }

// Meant for the four nickname and birthday items; whatever is not a nickname is read as the
// birthday.
QString personItem(const KRRestUser& user, SharedItem item) {
  if (item == SharedItem::MyNickname || item == SharedItem::OtherNickname) return textOrNothing(user.nickname());
  return birthdayText(user);
}

}  // namespace

// Gives an item in the same text form as sharedItemOfReply, so the phone's value and the service's
// can be compared directly. A missing record gives a null text.
QString sharedItem(const KRUserInfo& info, SharedItem item) {
  switch (item) {
    case SharedItem::MyNickname:
    case SharedItem::OtherNickname:
    case SharedItem::MyBirthday:
    case SharedItem::OtherBirthday: {
      const auto& user = isMine(item) ? info.me() : info.other();
      return user ? personItem(*user, item) : QString();
    }
    case SharedItem::LoveDate:
      return info.lover() ? textOrNothing(info.lover()->fell_in_love_date()) : QString();
    case SharedItem::Declaration:
      return info.declaration();
    case SharedItem::Cover:
      return coverKey(info.group_photo());
  }
  return {};
}

// Filled like the version read in saveSharedItem, so the two can differ in their text alone.
KRSharedVersion sharedVersion(SharedItem item) { return {true, 0, sharedItem(*KRUserInfo::shareInfo(), item), {}}; }

// No value means the reply says nothing about the item; an empty text means the item is there but
// unset. saveSharedItem counts on this difference to treat the first as a failed read.
std::optional<QString> sharedItemOfReply(const KRUserInfo& info, const QJsonObject& data, SharedItem item) {
  switch (item) {
    case SharedItem::MyNickname:
    case SharedItem::OtherNickname:
    case SharedItem::MyBirthday:
    case SharedItem::OtherBirthday: {
      // Picks the record by comparing two yes-or-no answers. For gender 2 and the partner's
      // nickname both are false, so they are equal and "male" is read; for gender 2 and my own
      // nickname the result is "female".
      const bool male = (info.gender() == 1) == isMine(item);
      const QJsonValue user =
          data.value(QStringLiteral("user")).toObject().value(male ? QStringLiteral("male") : QStringLiteral("female"));
      if (!user.isObject()) return std::nullopt;
      return personItem(KRRestUser(user), item);
    }
    case SharedItem::LoveDate: {
      const QJsonValue lover = data.value(QStringLiteral("lover"));
      if (!lover.isObject()) return std::nullopt;
      return textOrNothing(lover.toObject().value(QStringLiteral("fell_in_love_date")));
    }
    case SharedItem::Declaration:
    case SharedItem::Cover: {
      const QJsonValue text = data.value(QStringLiteral("lover_settings"));
      if (!text.isString()) return std::nullopt;
      // JSON text inside the reply, parsed a second time here; the cover is text inside that
      // again. A text that cannot be parsed gives an empty object, and so an empty item.
      const QJsonObject settings = storedSettings(text.toString());
      if (item == SharedItem::Declaration) return textOrNothing(settings.value(QStringLiteral("declaration")));
      return coverKey(textOrNothing(settings.value(QStringLiteral("group_photo"))));
    }
  }
  return std::nullopt;
}

// Hands the edit four callbacks and my value. read fetches the profile and keeps it in reply,
// write and stopped come from the caller, and changed puts the kept reply into the account.
// changed therefore depends on read having filled reply first.
void saveSharedItem(KRPartnerEdit& edit, SharedItem item, const QString& mine, const QString& what,
                    std::function<void()> write, std::function<void()> stopped) {
  // The whole reply is kept so the partner's value comes into the account state as the profile refresh brings it.
  auto reply = std::make_shared<QJsonObject>();
  KRPartnerEdit::Save save;
  save.read = [item, reply](std::function<void(std::optional<KRSharedVersion>)> answer) {
    const auto api = KRHttpApi::apiUserProfileWithData({}, QStringLiteral("GET"));
    // No request object, a failed request and a reply without the item all give the same answer:
    // no version could be read.
    if (!api) return answer(std::nullopt);
    api->requestWithSuccess(
        [item, reply, answer](const QJsonValue& data) {
          *reply = data.toObject();
          const auto value = sharedItemOfReply(*KRUserInfo::shareInfo(), *reply, item);
          if (!value) return answer(std::nullopt);
          answer(KRSharedVersion{true, 0, *value, {}});
        },
        [answer](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { answer(std::nullopt); });
  };
  save.mine = {true, 0, mine, {}};
  save.write = std::move(write);
  save.changed = [reply](const KRSharedVersion&) {
    auto info = KRUserInfo::shareInfo();
    // The whole reply is applied, not just the edited item, so other changes by the partner arrive
    // too. Without a valid session the state is left alone, but the notification below still goes
    // out.
    if (info->isValidity()) applyProfileReply(*info, *reply);
    fnd::NotificationCenter::defaultCenter().postNotificationName(kKRRefreshProfileNotification);
  };
  save.stopped = std::move(stopped);
  KRPartnerEditWords words{QStringLiteral("Ta 刚刚修改过") + what, QStringLiteral("仍要保存你的修改吗？"), {}};
  // The cover's value is a storage path, which would mean nothing to the user, so the question
  // does not quote it.
  words.quotesText = item != SharedItem::Cover;
  edit.save(std::move(save), words);
}

}  // namespace KRUserInfo_Refresh
