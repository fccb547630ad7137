/*
 * Builds quote rows either from the service's JSON, with the date text turned into a number, or as
 * fixed cards dated today. The cards differ only in their text and share one helper.
 */
#include "Classes/DB/rows/KRQuote.h"

FND_DEFINE_MODEL(KRQuote, KRDBModel, KRQuote_FIELDS)

#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Platform/Foundation/Date.h"

KRQuote::KRQuote(const QJsonValue& value) : KRDBModel(value) {
  const QJsonObject dictionary = value.toObject();
  setDate(NSDate_Extension::dateNumberFromDateString(dictionary.value(QStringLiteral("date")).toString()));
  if (dictionary.contains(QStringLiteral("content"))) {
    setContent(dictionary.value(QStringLiteral("content")));
  }
}

namespace {

// The date is taken at the time of the call, so a card kept past midnight still carries the
// earlier day. The id is left unset.
std::shared_ptr<KRQuote> todayWith(const QString& content) {
  auto quote = std::make_shared<KRQuote>();
  quote->setDate(NSDate_Extension::dateToDateNumber(fnd::Date::now()));
  quote->setContent(content);
  return quote;
}

}  // namespace

// Tells a newly registered user that the partner signs in with the same account and password,
// choosing the other gender.
std::shared_ptr<KRQuote> KRQuote::appTutorial() {
  return todayWith(QStringLiteral(
      "【使用攻略】\n      恭喜你已经成功注册云笺集，这是一个当你想ta时就会打开的应用。\n      "
      "云笺集不需要加好友的过程哦，ta将和你使用相同的账号密码，登录时选择不同的性别就可以了，赶快告诉ta账号密码吧！\n"
      "      现在，点击左下方的按钮开始记录你和ta的云笺集吧[/亲亲]！"));
}

std::shared_ptr<KRQuote> KRQuote::myBirthday() {
  return todayWith(QStringLiteral("🎂今天是你的生日哦，云笺集祝你生日快乐，年年有今日，岁岁有今朝~"));
}

std::shared_ptr<KRQuote> KRQuote::otherBirthday() {
  return todayWith(QStringLiteral("🎂悄悄告诉你喔，今天貌似、好像、大概是ta的生日哟，快快给ta准备浪漫的惊喜叭~"));
}
