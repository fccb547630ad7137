/*
 * Reads a couple's names from JSON or the archive and joins them into display names. The text
 * getters turn a missing part into an empty text, and the full names are composed from them on
 * each call, so nothing has to be refreshed when a field changes.
 */
#include "Classes/Model/community/OMRestLover.h"

#include "Classes/Model/KRRestResource.h"

FND_DEFINE_MODEL(OMRestLover, KRRestfulModel, OMRestLover_FIELDS)

OMRestLover::OMRestLover(const QJsonValue& dictionary) { readDeclaredFields(staticClassInfo(), dictionary.toObject()); }

std::shared_ptr<OMRestLover> OMRestLover::initWithDictionary(const QJsonValue& dictionary) {
  return dictionary.isObject() ? std::make_shared<OMRestLover>(dictionary) : nullptr;
}

QString OMRestLover::prefixText() const { return KRAddressPart(prefix()).value_or(QString()); }
QString OMRestLover::malePostfixText() const { return KRAddressPart(male_postfix()).value_or(QString()); }
QString OMRestLover::femalePostfixText() const { return KRAddressPart(female_postfix()).value_or(QString()); }
// The dot stays even when a part is missing: a prefix "A" with no postfix gives "A·", so an empty
// result cannot serve as the test for a missing name.
QString OMRestLover::maleFullname() const { return QStringLiteral("%1·%2").arg(prefixText(), malePostfixText()); }
QString OMRestLover::femaleFullname() const { return QStringLiteral("%1·%2").arg(prefixText(), femalePostfixText()); }

void OMRestLover::encodeWithCoder(fnd::KeyedArchiver& coder) const { encodeDeclaredFields(coder, staticClassInfo()); }

void OMRestLover::initWithCoder(fnd::KeyedUnarchiver& coder) { decodeDeclaredFields(coder, staticClassInfo()); }
