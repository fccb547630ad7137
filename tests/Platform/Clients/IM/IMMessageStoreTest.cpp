#include "Platform/Clients/IM/IMConversation.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Foundation/SqliteDatabase.h"
#include "tests/support/TestCase.h"

namespace {

using clients::IMMessage;
using clients::IMMessageStore;

class IMMessageStoreTest : public korrintest::TestCase {
 protected:
  static std::shared_ptr<IMMessage> message(const QString& id, const QString& chatter, qint64 ts, bool read) {
    auto m = std::make_shared<IMMessage>(QStringLiteral("1"), IMMessage::Bodies{std::make_shared<clients::IMTextMessageBody>(id)});
    m->setMessageId(id);
    m->setConversationChatter(chatter);
    m->setFrom(chatter);
    m->setTimestamp(ts);
    m->setIsRead(read);
    return m;
  }
  static QStringList ids(const std::vector<std::shared_ptr<IMMessage>>& list) {
    QStringList out;
    for (const auto& m : list) {
      out << m->messageId();
    }
    return out;
  }
};

TEST_F(IMMessageStoreTest, FileAndTableAsTheProgramReadsThem) {
  EXPECT_TRUE(IMMessageStore::filePath(QStringLiteral("../x")).isEmpty());
  EXPECT_TRUE(IMMessageStore::filePath(QStringLiteral("a/b")).isEmpty());
  EXPECT_TRUE(IMMessageStore::filePath(QString()).isEmpty());
  const auto store = IMMessageStore::open(QStringLiteral("42"));
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->path().endsWith(QStringLiteral("/Library/IMDatabase/42.db")));

  auto m = message(QStringLiteral("1700000000000_77"), QStringLiteral("7"), 1700000000000, false);
  m->setExt(QJsonObject{{QStringLiteral("type"), 2}, {QStringLiteral("content"), QJsonObject{{QStringLiteral("status"), 1}}}});
  ASSERT_TRUE(store->insert(*m));
  EXPECT_FALSE(store->insert(*m));  // one row per id

  // A connection of its own, as the program's own statements use, sees the columns in their order.
  fnd::SqliteDatabase db(store->path());
  ASSERT_TRUE(db.open());
  auto rows = db.executeQuery(QStringLiteral("SELECT * FROM Message WHERE messageid = ?"), {m->messageId()});
  ASSERT_TRUE(rows && rows->next());
  const QStringList columns{"messageId", "conversationChatter", "mfrom", "mto", "isGroup", "groupSenderName",
                            "requireBeforeSend", "requireOnServer", "deliveryState", "messageBodies", "ext",
                            "mtimestamp", "isRead", "isReadAcked", "isDeliveredAcked", "isAnonymous"};
  ASSERT_EQ(rows->columnCount(), columns.size());
  for (int i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(rows->columnName(i), columns[i]);
  }
  EXPECT_EQ(rows->stringValue(QStringLiteral("messageBodies")), QStringLiteral(R"([{"messageBodyType":1,"text":"1700000000000_77"}])"));
  EXPECT_EQ(rows->stringValue(QStringLiteral("ext")), QStringLiteral(R"({"content":{"status":1},"type":2})"));
  EXPECT_EQ(rows->int64Value(QStringLiteral("mtimestamp")), 1700000000000);
  rows->close();
  db.close();

  // Values are bound: a quote in an id or a chatter is only text.
  const QString hostile = QStringLiteral("x' OR '1'='1");
  EXPECT_EQ(store->unreadCount(hostile), 0);
  EXPECT_FALSE(store->remove(hostile));
  EXPECT_TRUE(store->contains(m->messageId()));
}

TEST_F(IMMessageStoreTest, UnreadCountsFollowIsReadAndPagesGoBackInTime) {
  const auto store = IMMessageStore::open(QStringLiteral("42"));
  ASSERT_TRUE(store);
  for (int i = 1; i <= 6; ++i) {
    ASSERT_TRUE(store->insert(*message(QStringLiteral("m%1").arg(i), QStringLiteral("7"), 1000 * i, i % 2 == 0)));
  }
  // Two in the same millisecond keep their stored order; another conversation stays apart.
  ASSERT_TRUE(store->insert(*message(QStringLiteral("m6b"), QStringLiteral("7"), 6000, false)));
  ASSERT_TRUE(store->insert(*message(QStringLiteral("other"), QStringLiteral("8"), 3500, false)));

  EXPECT_EQ(store->unreadCount(QStringLiteral("7")), 4);
  EXPECT_EQ(store->unreadCount(QStringLiteral("8")), 1);

  EXPECT_EQ(ids(store->messagesBefore(QStringLiteral("7"), 3, 0)), (QStringList{"m5", "m6", "m6b"}));
  EXPECT_EQ(ids(store->messagesBefore(QStringLiteral("7"), 3, 5000)), (QStringList{"m2", "m3", "m4"}));
  EXPECT_EQ(ids(store->messagesBefore(QStringLiteral("7"), 3, 2000)), (QStringList{"m1"}));
  EXPECT_TRUE(store->messagesBefore(QStringLiteral("7"), 3, 1000).empty());
  EXPECT_TRUE(store->messagesBefore(QStringLiteral("7"), 0, 0).empty());

  clients::IMConversation conversation(QStringLiteral("7"), store);
  conversation.loadNumbersOfMessages(2, 0);
  conversation.loadNumbersOfMessages(2, conversation.loadedMessages().front()->timestamp());
  EXPECT_EQ(ids(conversation.loadedMessages()), (QStringList{"m4", "m5", "m6", "m6b"}));
  EXPECT_EQ(conversation.unreadMessagesCount(), 4);
  EXPECT_TRUE(conversation.markAllMessagesAsRead(true));
  EXPECT_EQ(conversation.unreadMessagesCount(), 0);
  EXPECT_EQ(store->unreadCount(QStringLiteral("8")), 1);
  EXPECT_TRUE(conversation.removeMessage(QStringLiteral("m5")));
  EXPECT_EQ(ids(conversation.loadedMessages()), (QStringList{"m4", "m6", "m6b"}));
  EXPECT_TRUE(conversation.removeAllMessages());
  EXPECT_TRUE(store->messagesBefore(QStringLiteral("7"), 10, 0).empty());
  EXPECT_EQ(ids(store->messagesBefore(QStringLiteral("8"), 10, 0)), (QStringList{"other"}));
}

}  // namespace
