#include "Classes/Model/KRRestChatMessageBody.h"

FND_DEFINE_MODEL(KRRestChatMessageBody, KRRestfulModel, KRRestChatMessageBody_FIELDS)

KRRestChatMessageBody::KRRestChatMessageBody(const QJsonValue& dictionary) {
  if (dictionary.isObject()) {
    readDeclaredFields(staticClassInfo(), dictionary.toObject());
  }
}

KRRestChatMessageBody::KRRestChatMessageBody(const fnd::JsonNode& dictionary) {
  readDeclaredFields(staticClassInfo(), dictionary);
}
