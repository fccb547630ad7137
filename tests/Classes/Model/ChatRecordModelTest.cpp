#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRRestShowOff.h"
#include "ModelTestSupport.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

std::shared_ptr<clients::IMMessage> message(std::shared_ptr<clients::IMMessageBody> body,
                                           std::optional<QJsonObject> ext = std::nullopt) {
  auto m = std::make_shared<clients::IMMessage>(QStringLiteral("20"), clients::IMMessage::Bodies{std::move(body)});
  m->setMessageId(QStringLiteral("12_345"));
  m->setFrom(QStringLiteral("10"));
  m->setTimestamp(1700000000123LL);
  m->setExt(std::move(ext));
  return m;
}

template <typename T>
std::shared_ptr<T> firstBodyAs(const clients::IMMessage& m) {
  return std::dynamic_pointer_cast<T>(m.firstBody());
}

TEST(KRRestChatMessage, StoredFormIsTheBriefReflection) {
  KRRestChatMessage saved(object(R"({"msgid": "m", "timestamp": 1700000000123, "from": "a", "to": "b",
      "id": 3, "host": "h", "path": "p", "body": {"type": 1, "msg": "hi", "url": null}})"));
  EXPECT_EQ(saved.toDictionary(), object(R"({"msgid": "m", "timestamp": 1700000000123, "from": "a", "to": "b",
                       "body": {"type": 1, "msg": "hi"}})"));
  EXPECT_TRUE(saved.host().isUndefined());
  KRRestChatMessage bare(object(R"({"msgid": "m"})"));
  ASSERT_TRUE(bare.body());
  EXPECT_EQ(bare.toDictionary(), object(R"({"msgid": "m", "body": {}})"));
  // A body without a type comes back as a message without a body.
  EXPECT_TRUE(bare.toIMMessage()->messageBodies().empty());
  EXPECT_EQ(bare.toIMMessage()->messageId(), "m");
}

TEST(KRRestChatMessage, EveryKindThereAndBack) {
  auto image = std::make_shared<clients::IMImageMessageBody>();
  image->setSize(QSizeF(640, 480));
  auto voice = std::make_shared<clients::IMVoiceMessageBody>();
  voice->setDuration(7);
  auto video = std::make_shared<clients::IMVideoMessageBody>();
  video->setSize(QSizeF(320, 240));
  video->setDuration(12);

  struct Case {
    const char* what;
    std::shared_ptr<clients::IMMessage> in;
    const char* body;
  };
  const Case cases[] = {
      {"text", message(std::make_shared<clients::IMTextMessageBody>("hi")), R"({"type": 1, "msg": "hi"})"},
      {"picture", message(image),
       R"({"type": 2, "heigth": 480, "width": 640, "url": "http://media.host/image_k.jpg"})"},
      {"voice", message(voice), R"({"type": 5, "length": 7, "url": "http://media.host/image_k.jpg"})"},
      {"video", message(video),
       R"({"type": 3, "heigth": 240, "width": 320, "length": 12, "url": "http://media.host/image_k.jpg"})"},
      {"location", message(std::make_shared<clients::IMLocationMessageBody>(30.25, 120.125, "西湖")),
       R"({"type": 4, "lat": 30.25, "lng": 120.125, "addr": "西湖"})"},
      {"command", message(std::make_shared<clients::IMCommandMessageBody>("heartCommand")), "{}"},
  };
  for (const Case& c : cases) {
    auto saved = KRRestChatMessage::initWithIMMessage(*c.in, "media.host", QStringLiteral("image_k.jpg"));
    EXPECT_EQ(saved->toDictionary().value("body").toObject(), object(c.body)) << c.what;
    EXPECT_EQ(saved->toDictionary().value("timestamp").toInteger(), 1700000000123LL) << c.what;
    EXPECT_EQ(saved->msgid(), QJsonValue("12_345"));

    // Through the stored JSON and back to a message of the same kind.
    auto back = KRRestChatMessage(saved->toDictionary()).toIMMessage();
    EXPECT_EQ(back->messageId(), "12_345");
    EXPECT_EQ(back->from(), "10");
    EXPECT_EQ(back->to(), "20");
    EXPECT_EQ(back->timestamp(), 1700000000123LL);
    EXPECT_TRUE(back->isRead() && back->isReadAcked() && back->isDeliveredAcked());
    EXPECT_EQ(back->deliveryState(), clients::IMDeliveryState::Delivered);
    if (c.in->firstBody()->messageBodyType() == clients::IMMessageBodyType::Command) {
      EXPECT_TRUE(back->messageBodies().empty());
    } else {
      ASSERT_TRUE(back->firstBody()) << c.what;
      EXPECT_EQ(back->firstBody()->messageBodyType(), c.in->firstBody()->messageBodyType()) << c.what;
    }
  }
  auto backVoice =
      KRRestChatMessage::initWithIMMessage(*message(voice), "media.host", QStringLiteral("k"))->toIMMessage();
  EXPECT_EQ(*backVoice->ext(), object(R"({"isPlayed": true})"));
  EXPECT_EQ(firstBodyAs<clients::IMVoiceMessageBody>(*backVoice)->duration(), 7);
  EXPECT_EQ(firstBodyAs<clients::IMVoiceMessageBody>(*backVoice)->remotePath(), "http://media.host/k");
  auto backImage =
      KRRestChatMessage::initWithIMMessage(*message(image), "media.host", QStringLiteral("k"))->toIMMessage();
  EXPECT_EQ(firstBodyAs<clients::IMImageMessageBody>(*backImage)->size(), QSizeF(640, 480));
  EXPECT_FALSE(backImage->ext());
  auto backPlace = KRRestChatMessage::initWithIMMessage(*cases[4].in, {}, std::nullopt)->toIMMessage();
  EXPECT_EQ(firstBodyAs<clients::IMLocationMessageBody>(*backPlace)->latitude(), 30.25);
  EXPECT_EQ(firstBodyAs<clients::IMLocationMessageBody>(*backPlace)->address(), "西湖");

  // Without a storage key the media has no address, rather than a made-up one.
  auto noKey = KRRestChatMessage::initWithIMMessage(*message(image), "media.host", std::nullopt);
  EXPECT_TRUE(noKey->body()->url().isUndefined());
}

TEST(KRRestChatMessage, StickerComesBackWithEmptyTextsForMissingFields) {
  const QJsonObject ext = object(R"({"type": 1, "content": {"package": "p1", "name": "n.gif", "type": 2,
                                                             "url": "http://s/p1/n.gif"}})");
  auto saved = KRRestChatMessage::initWithIMMessage(*message(std::make_shared<clients::IMTextMessageBody>(""), ext),
                                                    "media.host", std::nullopt);
  EXPECT_EQ(saved->toDictionary().value("body").toObject(),
            object(R"({"type": 6, "ex_package": "p1", "ex_name": "n.gif", "ex_type": 2, "url": "http://s/p1/n.gif"})"));
  auto back = KRRestChatMessage(saved->toDictionary()).toIMMessage();
  ASSERT_TRUE(firstBodyAs<clients::IMTextMessageBody>(*back));
  EXPECT_EQ(firstBodyAs<clients::IMTextMessageBody>(*back)->text(), "");
  EXPECT_EQ(*back->ext(), object(R"({"type": 1, "content": {"package": "p1", "name": "n.gif", "desc": "", "type": 2,
                                                             "url": "http://s/p1/n.gif"}})"));
  // "type" without "content" is plain text.
  auto plain = KRRestChatMessage::initWithIMMessage(
      *message(std::make_shared<clients::IMTextMessageBody>("x"), object(R"({"type": 1})")), {}, std::nullopt);
  EXPECT_EQ(plain->body()->type(), QJsonValue(1));
  EXPECT_EQ(plain->body()->msg(), QJsonValue("x"));
}

TEST(KRRestChatMessage, SavedInvitationIsShownAgain) {
  const QJsonObject ext = object(R"({"type": 2, "replacedId": "9", "content": {"theme": "1,3", "time": 1700003600,
                                                                               "place": "湖边", "content": "来吗", "status": 2}})");
  auto saved = KRRestChatMessage::initWithIMMessage(*message(std::make_shared<clients::IMTextMessageBody>(""), ext),
                                                    "media.host", std::nullopt);
  EXPECT_EQ(saved->toDictionary().value("body").toObject(),
            object(R"({"type": 7, "dating_theme": "1,3", "dating_time": 1700003600, "dating_place": "湖边",
                       "dating_remark": "来吗", "dating_status": 2})"));
  auto back = KRRestChatMessage(saved->toDictionary()).toIMMessage();
  ASSERT_TRUE(firstBodyAs<clients::IMTextMessageBody>(*back));
  ASSERT_TRUE(back->ext());
  EXPECT_EQ(back->ext()->value("type"), QJsonValue(2));
  EXPECT_EQ(back->ext()->value("content").toObject(),
            object(R"({"theme": "1,3", "time": 1700003600, "place": "湖边", "content": "来吗", "status": 2})"));
  // Fields the invitation did not carry stay out.
  auto partial = KRRestChatMessage(object(R"({"body": {"type": 7, "dating_theme": "2"}})")).toIMMessage();
  EXPECT_EQ(partial->ext()->value("content").toObject(), object(R"({"theme": "2"})"));
}

TEST(KRRestChatMessage, CopyCarriesBodyIndependently) {
  auto saved = std::make_shared<KRRestChatMessage>(object(R"({"msgid": "m", "body": {"type": 1, "msg": "a"}})"));
  saved->setPath("p");
  auto copy = saved->copy();
  EXPECT_EQ(copy->path(), QJsonValue("p"));
  EXPECT_NE(copy->body(), saved->body());
  copy->body()->setMsg("b");
  EXPECT_EQ(saved->body()->msg(), QJsonValue("a"));
  EXPECT_EQ(copy->toDictionary().value("body").toObject().value("msg"), QJsonValue("b"));
}

TEST(KRRestShowOff, CountsWithRenamedKeysAndNulls) {
  KRRestShowOff stats(object(R"({"audio_count": 1, "video_count": null, "note_count": "3", "date_count": 9,
                                 "dating_count": 4})"));
  EXPECT_EQ(stats.audio_count(), QJsonValue(1));
  EXPECT_EQ(stats.video_count(), QJsonValue(0));  // null reads as 0
  EXPECT_EQ(stats.note_count(), QJsonValue("3"));
  EXPECT_EQ(stats.image_count(), QJsonValue(0));
  EXPECT_EQ(stats.conversition_count(), QJsonValue(0));
  EXPECT_EQ(stats.date_count(), QJsonValue(4));
  EXPECT_EQ(KRRestShowOff(object(R"({"talk_count": 12})")).conversition_count(), QJsonValue(12));
  EXPECT_EQ(stats.toJSONObject().value("dating_count"), QJsonValue(4));
}

}  // namespace
