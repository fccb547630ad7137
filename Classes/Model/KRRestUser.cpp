#include "Classes/Model/KRRestUser.h"

#include "Classes/shell/helpers/NSDate+Extension.h"

FND_DEFINE_MODEL(KRRestUser, KRRestfulModel, KRRestUser_FIELDS)

KRRestUser::KRRestUser(const QJsonValue& dictionary) {
  const QJsonObject d = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), d);
  if (!avatar_) {
    avatar_ = std::make_shared<KRRestAvatar>(QJsonValue(QJsonValue::Undefined));
  }
}

bool KRRestUser::birthdayIsSet() const {
  return birthday().isString() && !birthday().toString().startsWith(QLatin1String("1900"));
}

std::optional<QDate> KRRestUser::parsedBirthday() const {
  if (!birthdayIsSet()) {
    return std::nullopt;
  }
  const QDate date = QDate::fromString(birthday().toString(), QStringLiteral("yyyy-MM-dd"));
  if (!date.isValid()) {
    return std::nullopt;
  }
  return date;
}

bool KRRestUser::dateIsBirthday(fnd::Date date) const {
  const auto born = parsedBirthday();
  if (!born) {
    return false;
  }
  const int month = NSDate_Extension::getMonth(date);
  const int day = NSDate_Extension::getDay(date);
  if (month == born->month() && day == born->day()) {
    return true;
  }
  return born->month() == 2 && born->day() == 29 && !QDate::isLeapYear(NSDate_Extension::getYear(date)) && month == 3 &&
         day == 1;
}

std::optional<fnd::Date> KRRestUser::birthday_date() const {
  const auto born = parsedBirthday();
  if (!born) {
    return std::nullopt;
  }
  const fnd::Date now = fnd::Date::now();
  const int year = NSDate_Extension::getYear(now);
  // Built from the components leniently: 29 February of a common year is 1 March.
  const auto midnightOf = [&born](int y) {
    const QDate day = QDate(y, born->month(), 1).addDays(born->day() - 1);
    return NSDate_Extension::dateFromNumber(NSDate_Extension::dateNumberFromDateString(day.toString(Qt::ISODate)));
  };
  fnd::Date next = midnightOf(year);
  if (NSDate_Extension::dateIsEarlier(next, NSDate_Extension::previousDay(now))) {
    next = midnightOf(year + 1);
  }
  return next;
}

void KRRestUser::encodeWithCoder(fnd::KeyedArchiver& coder) const { encodeDeclaredFields(coder, staticClassInfo()); }

void KRRestUser::initWithCoder(fnd::KeyedUnarchiver& coder) { decodeDeclaredFields(coder, staticClassInfo()); }
