/*
 * Reads a notification from JSON and picks its text colour from the read mark. The JSON
 * constructor delegates to the default one so that the message starts folded.
 */
#include "Classes/Model/community/OMRestMessage.h"

FND_DEFINE_MODEL(OMRestMessage, KRRestfulModel, OMRestMessage_FIELDS)

OMRestMessage::OMRestMessage(const QJsonValue& dictionary) : OMRestMessage() {
  readDeclaredFields(staticClassInfo(), dictionary.toObject());
}

QString OMRestMessage::contentColor() const {
  return fnd::integerValueOf(is_read()) != 0 ? QStringLiteral("kOMTextSubContentColor")
                                             : QStringLiteral("kOMTextContentColor");
}
