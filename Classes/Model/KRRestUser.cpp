#include "Classes/Model/KRRestUser.h"

#include "Classes/Model/KRModelDates.h"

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
  const QDate day = KRModelDates::localDateOf(date);
  if (day.month() == born->month() && day.day() == born->day()) {
    return true;
  }
  return born->month() == 2 && born->day() == 29 && !QDate::isLeapYear(day.year()) && day.month() == 3 &&
         day.day() == 1;
}

std::optional<fnd::Date> KRRestUser::birthday_date() const {
  const auto born = parsedBirthday();
  if (!born) {
    return std::nullopt;
  }
  const fnd::Date now = fnd::Date::now();
  const int year = KRModelDates::localDateOf(now).year();
  fnd::Date next = KRModelDates::localMidnight(KRModelDates::lenientDate(year, born->month(), born->day()));
  if (next < now.dateByAddingTimeInterval(-86400)) {
    next = KRModelDates::localMidnight(KRModelDates::lenientDate(year + 1, born->month(), born->day()));
  }
  return next;
}

void KRRestUser::encodeWithCoder(fnd::KeyedArchiver& coder) const { encodeDeclaredFields(coder, staticClassInfo()); }

void KRRestUser::initWithCoder(fnd::KeyedUnarchiver& coder) { decodeDeclaredFields(coder, staticClassInfo()); }
