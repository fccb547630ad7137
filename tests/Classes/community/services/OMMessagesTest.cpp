/*
 * Checks the way from a service message to an OMBird row and from the row to a message model,
 * first directly and then through the store. initWithDictionary() keeps the whole message as JSON
 * text in the row's content and copies type, time and ids into columns. toMessageModel() parses
 * that text, picks the model class by the row's type and lays the row's id and read state over the
 * result. What changes after arrival therefore lives in the columns, and the stored text stays as
 * it came.
 */
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/Model/community/OMRestBud.h"
#include "Classes/Model/community/OMRestSystemMessage.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/Model/community/OMRestUserMessage.h"
#include "Classes/community/services/OMBird+Message.h"
#include "tests/Classes/DB/StoreFixture.h"
#include "tests/support/TestCase.h"

#include <QJsonDocument>

namespace {

// Text that does not parse gives an empty object and no error, so a slip in a literal shows only
// as failed expectations.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Builds the same reply for any type, so differences between the resulting models come from the
// type alone. Its id of 999 and is_read of 1 differ from the row's values, which exposes a model
// that takes either from the JSON.
QJsonObject replyTo(int type) {
  QJsonObject message = object(R"({"create_timestamp": 1700000000, "is_read": 1, "id": 999, "owner_user_id": 5,
    "owner_lover_id": 6, "msg_to_user_id": 7, "msg_level": 3,
    "msg_to_content": {"id": 31, "summary": "树的摘要", "content": "内容", "title": "标题"},
    "msg_content_detail": {"id": 44, "content": "回复", "user": {"id": 5, "gender": 1, "pre": "甜", "suf": "心",
                                                             "avatar": {"host": "h", "path": "p"}}},
    "post": {"id": 31, "title": "标题", "owner_lover_id": 60, "owner_user_id": 50}})");
  message.insert("msg_to_type", type);
  return message;
}

// A notice nests its title and content under msg_detail, while the broadcast below has them at the
// top level. Both are read through the same title().
const QJsonObject kNotice = object(R"({"msg_to_type": 100, "create_timestamp": 1700000001, "is_read": 0,
    "msg_detail": {"title": "通知", "content": "你的树被移走了", "url": "omeladao://appeal?bird_id=1"}})");
const QJsonObject kBroadcast = object(R"({"msg_to_type": 1000, "create_timestamp": 1700000002,
    "title": "广播", "content": "大家好", "url": "http://x"})");

TEST(OMBirdMessage, RowsOnlyForKnownTypes) {
  for (const int type : {1, 2, 3, 100, 1000}) {
    QJsonObject message = replyTo(type);
    const auto row = OMBird_Message::initWithDictionary(message);
    ASSERT_TRUE(row) << type;
    EXPECT_EQ(row->type(), QJsonValue(type));
    // A new row starts unread even though the message says is_read 1.
    EXPECT_EQ(row->is_read(), QJsonValue(0));
    EXPECT_EQ(row->create_timestamp(), QJsonValue(1700000000));
    // The text is the complete message, including the fields that also have columns.
    EXPECT_EQ(QJsonDocument::fromJson(row->content().toString().toUtf8()).object(), message);
  }
  // These lie beside or between the known types, so no range such as 1 to 100 may be accepted as a
  // whole.
  for (const int type : {0, 4, 7, 99, 101, 999}) {
    EXPECT_FALSE(OMBird_Message::initWithDictionary(replyTo(type))) << type;
  }
  EXPECT_FALSE(OMBird_Message::initWithDictionary(QJsonValue()));
  EXPECT_FALSE(OMBird_Message::initWithDictionary(QJsonArray{}));
  const auto reply = OMBird_Message::initWithDictionary(replyTo(1));
  // 31 is the id inside msg_to_content and 44 the one inside msg_content_detail. A broadcast has
  // neither object, so both of its columns stay undefined.
  EXPECT_EQ(reply->msg_to_id(), QJsonValue(31));
  EXPECT_EQ(reply->msg_content_id(), QJsonValue(44));
  const auto broadcast = OMBird_Message::initWithDictionary(kBroadcast);
  EXPECT_TRUE(broadcast->msg_to_id().isUndefined());
  EXPECT_TRUE(broadcast->msg_content_id().isUndefined());
}

TEST(OMBirdMessage, RepliesCarryTheRowsIdAndReadState) {
  auto row = OMBird_Message::initWithDictionary(replyTo(1));
  // Stands in for the id that the store gives a row on insertion.
  row->setId(QJsonValue(12));
  // toMessageModel() returns the base type, so the cast also checks which class was chosen.
  const auto model = std::dynamic_pointer_cast<OMRestUserMessage>(OMBird_Message::toMessageModel(*row));
  ASSERT_TRUE(model);
  EXPECT_EQ(model->id(), QJsonValue(12));      // the row's id, not the service's 999
  EXPECT_EQ(model->is_read(), QJsonValue(0));  // the row's, not the JSON's 1
  EXPECT_TRUE(model->isFold());
  // For a reply to a tree this is the tree's summary; a reply to a bud shows the bud's content
  // instead.
  EXPECT_EQ(model->msg_to_summary(), QStringLiteral("树的摘要"));
  EXPECT_EQ(model->msg_summary(), QStringLiteral("回复"));
  EXPECT_EQ(model->fullUsername(), QStringLiteral("甜·心"));
  EXPECT_EQ(model->userTextColor(), QStringLiteral("kBoyColor"));
  EXPECT_EQ(model->avatarURL(), QUrl("http://h/p"));
  EXPECT_EQ(model->contentColor(), QStringLiteral("kOMTextContentColor"));
  ASSERT_TRUE(std::dynamic_pointer_cast<OMRestTree>(model->msg_to_content()));
  const auto replyBud = std::dynamic_pointer_cast<OMRestBud>(model->msg_content_detail());
  ASSERT_TRUE(replyBud);
  EXPECT_EQ(replyBud->to_post_id(), QJsonValue(31));
  EXPECT_EQ(replyBud->post_title(), QJsonValue("标题"));
  // The owner, 50, comes from the message's post object, because msg_content_detail has no such
  // field of its own.
  EXPECT_EQ(replyBud->post_owner_user_id(), QJsonValue(50));

  // The content colour follows the row's read state: 0 gives the main colour, 1 the sub colour.
  row->setIs_read(QJsonValue(1));
  EXPECT_EQ(OMBird_Message::toMessageModel(*row)->contentColor(), QStringLiteral("kOMTextSubContentColor"));

  const auto copy = model->copy();
  // The pointers differ because copy() also copies the nested bud. The post title has to travel
  // with it, although the bud's own JSON lacks it.
  EXPECT_NE(copy->msg_content_detail(), model->msg_content_detail());
  EXPECT_EQ(std::dynamic_pointer_cast<OMRestBud>(copy->msg_content_detail())->post_title(), QJsonValue("标题"));
}

TEST(OMBirdMessage, ASubBudReplyReadsAsABudReplyWhileTheRowKeepsThree) {
  for (const int type : {2, 3}) {
    SCOPED_TRACE(type);
    const auto row = OMBird_Message::initWithDictionary(replyTo(type));
    // The column keeps 2 or 3 as received; only the model folds 3 into 2, so code that needs the
    // difference must ask the row.
    EXPECT_EQ(row->type(), QJsonValue(type));
    const auto model = std::dynamic_pointer_cast<OMRestUserMessage>(OMBird_Message::toMessageModel(*row));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->msg_to_type(), QJsonValue(2));
    const auto repliedTo = std::dynamic_pointer_cast<OMRestBud>(model->msg_to_content());
    ASSERT_TRUE(repliedTo);
    EXPECT_EQ(repliedTo->to_post_id(), QJsonValue(31));
    EXPECT_EQ(model->msg_to_summary(), QStringLiteral("内容"));
    const auto sub = std::dynamic_pointer_cast<OMRestSubBud>(model->msg_content_detail());
    ASSERT_TRUE(sub);
    // The message's post does carry an owner_lover_id, 60, but it is not passed on to a sub bud.
    EXPECT_TRUE(sub->post_owner_lover_id().isUndefined());
  }
}

TEST(OMBirdMessage, NoticesAndBroadcastsKnowWhetherTheyWereAppealed) {
  for (const QJsonObject& message : {kNotice, kBroadcast}) {
    auto row = OMBird_Message::initWithDictionary(message);
    row->setId(QJsonValue(3));
    auto notice = std::dynamic_pointer_cast<OMRestSystemMessage>(OMBird_Message::toMessageModel(*row));
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->is_handled());
    EXPECT_EQ(notice->id(), QJsonValue(3));
    EXPECT_FALSE(notice->title().toString().isEmpty());
    // For notices and broadcasts the msg_content_id column serves as the appeal mark: 1 means
    // handled, undefined or null means not. The JSON text plays no part, so the same content gives
    // both answers.
    row->setMsg_content_id(QJsonValue(1));
    notice = std::dynamic_pointer_cast<OMRestSystemMessage>(OMBird_Message::toMessageModel(*row));
    EXPECT_TRUE(notice->is_handled());
    EXPECT_TRUE(notice->copy()->is_handled());
    row->setMsg_content_id(QJsonValue(QJsonValue::Null));
    EXPECT_FALSE(std::dynamic_pointer_cast<OMRestSystemMessage>(OMBird_Message::toMessageModel(*row))->is_handled());
  }
  const auto notice = std::dynamic_pointer_cast<OMRestSystemMessage>(
      OMBird_Message::toMessageModel(*OMBird_Message::initWithDictionary(kNotice)));
  EXPECT_EQ(notice->content(), QJsonValue("你的树被移走了"));
  EXPECT_EQ(notice->msg_to_type(), QJsonValue(100));
  EXPECT_EQ(notice->create_timestamp(), QJsonValue(1700000001));
  EXPECT_TRUE(std::dynamic_pointer_cast<OMRestBroadMessage>(
      OMBird_Message::toMessageModel(*OMBird_Message::initWithDictionary(kBroadcast))));
}

TEST(OMBirdMessage, DamagedRowsGiveNoModelOrAnEmptyNotice) {
  OMBird row;
  row.setContent(QJsonValue("not json"));
  for (const int type : {1, 2, 3, 1000, 7}) {
    row.setType(QJsonValue(type));
    EXPECT_FALSE(OMBird_Message::toMessageModel(row)) << type;
  }
  // Type 100 is the exception: unreadable content still gives a notice, with its fields undefined,
  // so callers must cope with a missing title.
  row.setType(QJsonValue(100));
  const auto notice = std::dynamic_pointer_cast<OMRestSystemMessage>(OMBird_Message::toMessageModel(row));
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->title().isUndefined());
}

using OMBirdStoreTest = StoreFixture;

// Rows go through the store as the message centre keeps them, and come back as the same messages.
TEST_F(OMBirdStoreTest, StoredRowsComeBackAsMessages) {
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  for (const QJsonObject& message : {replyTo(3), kNotice, kBroadcast}) {
    // The rows go in without an id, and the store assigns one of at least 1.
    ASSERT_TRUE(engine->insertModel(OMBird_Message::initWithDictionary(message)));
  }
  const auto rows = engine->selectModel<OMBird>();
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 3U);
  std::vector<std::shared_ptr<OMRestMessage>> models;
  for (const auto& row : *rows) {
    models.push_back(OMBird_Message::toMessageModel(*row));
    ASSERT_TRUE(models.back());
    EXPECT_EQ(models.back()->id(), row->id());
    EXPECT_GE(fnd::integerValueOf(row->id()), 1);
    EXPECT_EQ(models.back()->is_read(), QJsonValue(0));
  }
  // Rows are addressed by index from here on, which relies on selectModel() returning them in
  // insertion order: reply, notice, broadcast.
  EXPECT_EQ((*rows)[0]->type(), QJsonValue(3));
  EXPECT_EQ(models[0]->msg_to_type(), QJsonValue(2));
  const auto notice = std::dynamic_pointer_cast<OMRestSystemMessage>(models[1]);
  ASSERT_TRUE(notice);
  EXPECT_FALSE(notice->is_handled());  // NULL column

  // The appeal marks the notice's row.
  (*rows)[1]->setMsg_content_id(QJsonValue(1));
  ASSERT_TRUE(engine->updateModel((*rows)[1]));
  // Selecting again tests the stored value and not the row object changed above.
  const auto again = engine->selectModel<OMBird>();
  ASSERT_TRUE(again.has_value());
  const auto handled = std::dynamic_pointer_cast<OMRestSystemMessage>(OMBird_Message::toMessageModel(*(*again)[1]));
  EXPECT_TRUE(handled->is_handled());
  // The broadcast beside it stays unhandled, so the update did not spill over to its row.
  EXPECT_FALSE(
      std::dynamic_pointer_cast<OMRestSystemMessage>(OMBird_Message::toMessageModel(*(*again)[2]))->is_handled());
}

}  // namespace
