/*
 * Builds a system notice in two steps, the base message first and then the fields declared for
 * notices.
 */
#include "Classes/Model/community/OMRestSystemMessage.h"

FND_DEFINE_MODEL(OMRestSystemMessage, OMRestMessage, OMRestSystemMessage_FIELDS)
FND_DEFINE_MODEL(OMRestBroadMessage, OMRestSystemMessage, FND_NO_FIELDS)

OMRestSystemMessage::OMRestSystemMessage(const QJsonValue& dictionary) : OMRestMessage(dictionary) {
  readDeclaredFields(staticClassInfo(), dictionary.toObject());
}
