#pragma once

#include "Classes/Model/KRRestfulModel.h"

#define KRRestChatMessageBody_FIELDS(F)                                 \
  F(JSON, QJsonValue, type, setType, "type")                            \
  F(JSON, QJsonValue, msg, setMsg, "msg")                               \
  F(JSON, QJsonValue, heigth, setHeigth, "heigth")                      \
  F(JSON, QJsonValue, width, setWidth, "width")                         \
  F(JSON, QJsonValue, length, setLength, "length")                      \
  F(JSON, QJsonValue, url, setUrl, "url")                               \
  F(JSON, QJsonValue, addr, setAddr, "addr")                            \
  F(JSON, QJsonValue, lat, setLat, "lat")                               \
  F(JSON, QJsonValue, lng, setLng, "lng")                               \
  F(JSON, QJsonValue, ex_package, setEx_package, "ex_package")          \
  F(JSON, QJsonValue, ex_name, setEx_name, "ex_name")                   \
  F(JSON, QJsonValue, ex_desc, setEx_desc, "ex_desc")                   \
  F(JSON, QJsonValue, ex_type, setEx_type, "ex_type")                   \
  F(JSON, QJsonValue, dating_theme, setDating_theme, "dating_theme")    \
  F(JSON, QJsonValue, dating_time, setDating_time, "dating_time")       \
  F(JSON, QJsonValue, dating_remark, setDating_remark, "dating_remark") \
  F(JSON, QJsonValue, dating_place, setDating_place, "dating_place")    \
  F(JSON, QJsonValue, dating_status, setDating_status, "dating_status")

// Body types of a saved chat message.
enum KRChatMessageBodyType {
  KRChatMessageBodyTypeText = 1,
  KRChatMessageBodyTypePicture = 2,
  KRChatMessageBodyTypeVideo = 3,
  KRChatMessageBodyTypeLocation = 4,
  KRChatMessageBodyTypeVoice = 5,
  KRChatMessageBodyTypeSticker = 6,
  KRChatMessageBodyTypeDating = 7,
};

// The content of a saved chat message: one flat record for every kind (text, media, place, sticker, invitation).
class KRRestChatMessageBody final : public KRRestfulModel {
  FND_MODEL(KRRestChatMessageBody, KRRestChatMessageBody_FIELDS)

  KRRestChatMessageBody() = default;
  explicit KRRestChatMessageBody(const QJsonValue& dictionary);
  // The same from a node of a JSON tree.
  explicit KRRestChatMessageBody(const fnd::JsonNode& dictionary);
};
