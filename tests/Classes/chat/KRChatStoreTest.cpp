// The program's own statements on the chat client's message file, next to rows the client wrote itself.

#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/IMConversation+Extension.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Platform/Clients/IM/IMMessageCodec.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Foundation/SqliteDatabase.h"
#include "tests/support/TestCase.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <thread>

namespace {

using clients::IMConversation;
using clients::IMMessage;
using clients::IMMessageStore;
namespace conv = IMConversation_Extension;

// Checks the chat functions that work directly on the client's message file, with the client's own
// store open on the same file. A test seeds rows through `add`, calls a function with `partner_`,
// then reads the outcome back through `store_` or a separate SQLite connection. The file is chosen
// by the signed-in user, so the shared user info must be set before any call. Message timestamps
// are in milliseconds, while an invitation's time is in seconds.
const QString kMe = QStringLiteral("100");
const QString kPartner = QStringLiteral("200");
const qint64 kNowMs = qint64(korrintest::kFixedNow) * 1000;

// Both arguments are JSON values so that a test can store a number, a text or nothing: an
// undefined value leaves its key out, while 0 is written as a real 0.
QJsonObject invitation(const QJsonValue& status, const QJsonValue& time) {
  QJsonObject content{{"theme", "1,2"}, {"place", "湖边"}, {"content", "见"}};
  if (!status.isUndefined()) content.insert("status", status);
  if (!time.isUndefined()) content.insert("time", time);
  return QJsonObject{{"type", 2}, {"content", content}};
}

class KRChatStoreTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    const auto info = KRUserInfo::shareInfo();
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 100}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 200}}));
    // Opened under the same id as the user set above, so the store and the functions under test
    // meet in one file.
    store_ = IMMessageStore::open(kMe);
    ASSERT_TRUE(store_);
  }
  // The user info is shared by the whole process, so both users are cleared here lest the next
  // test inherit them.
  void TearDown() override {
    store_.reset();
    KRUserInfo::shareInfo()->setMe(nullptr);
    KRUserInfo::shareInfo()->setOther(nullptr);
    TestCase::TearDown();
  }

  // A row as the client writes it (its JSON writer sorts the keys).
  void add(const QString& id, qint64 ts, std::optional<QJsonObject> ext, const QString& chatter = kPartner,
           bool read = true) {
    auto m = std::make_shared<IMMessage>(kMe, IMMessage::Bodies{std::make_shared<clients::IMTextMessageBody>()});
    m->setMessageId(id);
    m->setConversationChatter(chatter);
    // Sender and chatter are the same, which makes the row a received message.
    m->setFrom(chatter);
    m->setTimestamp(ts);
    m->setIsRead(read);
    m->setExt(std::move(ext));
    // A failed assertion here returns from this helper only; the calling test goes on without the
    // row.
    ASSERT_TRUE(store_->insert(*m));
  }
  // Gives nothing both for a missing row and for a row without a dating status, so comparing with
  // a number fails in either case.
  std::optional<int> statusOf(const QString& id) const {
    const auto m = store_->message(id);
    return m ? IMMessage_Extension::datingStatus(*m) : std::nullopt;
  }

  IMConversation partner_{kPartner, {}};
  std::shared_ptr<IMMessageStore> store_;
};

TEST_F(KRChatStoreTest, FuzzyIdMatchesOnlyAWholeShortIdOfThisConversation) {
  // The part after the underscore is the short id. "345" also ends "1700_12345", so matching by
  // ending alone would confuse these two rows.
  add("1700_345", 1, std::nullopt);
  add("1700_12345", 2, std::nullopt);
  add("1701_a%b", 3, std::nullopt);
  add("1702_AbC", 4, std::nullopt);
  add("1703_x\\y", 5, std::nullopt);
  add("1704_777", 6, std::nullopt, QStringLiteral("300"));
  struct Case {
    const char* shortId;
    const char* found;  // "" for none
  };
  // The cases cover whole short ids, a full id, a mere ending ("45"), SQL wildcards taken
  // literally ("a_b" must not find "a%b"), letter case, a backslash, an id of another conversation
  // ("777") and quoted SQL.
  const Case cases[] = {
      {"345", "1700_345"},      {"12345", "1700_12345"}, {"1700_345", "1700_345"}, {"45", ""},
      {"a%b", "1701_a%b"},      {"a_b", ""},             {"%", ""},                {"_", ""},
      {"", ""},                 {"abc", ""},             {"AbC", "1702_AbC"},      {"x\\y", "1703_x\\y"},
      {"x%", ""},               {"777", ""},             {"' OR '1'='1", ""},      {"1 or 1=1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortId);
    const auto m = conv::loadMessageWithFuzzyId(partner_, QString::fromUtf8(c.shortId));
    // Qt treats a null and an empty string as equal, so no message matches an expected "".
    EXPECT_EQ(m ? m->messageId() : QString(), QString::fromUtf8(c.found));
  }
  // The rebuilt message: the row's values and one text body.
  const auto m = conv::loadMessageWithFuzzyId(partner_, QStringLiteral("345"));
  ASSERT_TRUE(m && m->firstBody());
  EXPECT_EQ(m->firstBody()->messageBodyType(), clients::IMMessageBodyType::Text);
  EXPECT_EQ(m->conversationChatter(), kPartner);
  EXPECT_EQ(m->from(), kPartner);
  EXPECT_EQ(m->timestamp(), 1);
}

TEST_F(KRChatStoreTest, PendingInvitationIsJudgedOnTheParsedExt) {
  EXPECT_FALSE(conv::loadLastUnhandleDatingMessage(partner_));
  // With no pending invitation the index is 0, the same number a pending one in the newest row
  // would give; only the load tells them apart.
  EXPECT_EQ(conv::indexOfLastUnhandleDatingMessage(partner_), 0);

  // Time 0 is long past, yet these rows count as pending: the lookup goes by status and leaves
  // expiry to the time-out pass.
  add("1_older", 1000, invitation(1, 0));
  add("1_plain", 1500, std::nullopt);
  add("1_newer", 2000, invitation(1, 0));
  add("1_after1", 2500, std::nullopt);
  add("1_accepted", 3000, invitation(2, 0));
  // Its content has status 1 too, but type 1 is no invitation, so the status alone must not
  // decide.
  add("1_sticker", 3500, QJsonObject{{"type", 1}, {"content", QJsonObject{{"status", 1}, {"name", "a"}}}});
  // Hostile or foreign rows that must not count: content as a text, an unknown status, another conversation.
  add("1_text", 4000, QJsonObject{{"type", 2}, {"content", R"({"status":1})"}});
  add("1_unknown", 4500, invitation(9, 0));
  add("1_other", 5000, invitation(1, 0), QStringLiteral("300"));
  // The client's writer puts "content" (with the status) before "type": no LIKE pattern of type-then-status
  // would ever see this row.
  EXPECT_TRUE(clients::IMMessageCodec::extToText(invitation(1, 0)).startsWith(R"({"content":{)"));

  const auto last = conv::loadLastUnhandleDatingMessage(partner_);
  ASSERT_TRUE(last);
  // Newest of the two rows in this conversation that have type 2, an object as content and status
  // 1.
  EXPECT_EQ(last->messageId(), QStringLiteral("1_newer"));
  EXPECT_EQ(IMMessage_Extension::messageCustomType(*last), 2);
  // Newer than it in this conversation: after1, accepted, sticker, text, unknown.
  EXPECT_EQ(conv::indexOfLastUnhandleDatingMessage(partner_), 5);
}

TEST_F(KRChatStoreTest, TimedOutPendingInvitationsExpire) {
  const qint64 now = qint64(korrintest::kFixedNow);
  add("1_past", 1, invitation(1, now - 1));
  // The limit is strict: a time equal to now is still pending, one second earlier is expired.
  add("1_now", 2, invitation(1, now));
  // The time may be stored as text and must still be read as a number.
  add("1_textTime", 3, invitation(1, QString::number(now - 60)));
  add("1_noTime", 4, invitation(1, QJsonValue::Undefined));
  add("1_accepted", 5, invitation(2, now - 1));
  // Content that is not an object has no status to change and must come through the pass
  // unaltered.
  add("1_hostile", 6, QJsonObject{{"type", 2}, {"content", "status 1"}});
  add("1_otherChat", 7, invitation(1, now - 1), QStringLiteral("300"));

  conv::handleTimeoutDatingMessages(partner_);

  EXPECT_EQ(statusOf("1_past"), 4);
  EXPECT_EQ(statusOf("1_now"), 1);
  EXPECT_EQ(statusOf("1_textTime"), 4);
  EXPECT_EQ(statusOf("1_noTime"), 4);  // no time reads as 0, long past
  EXPECT_EQ(statusOf("1_accepted"), 2);
  EXPECT_EQ(statusOf("1_otherChat"), 1);
  EXPECT_EQ(store_->message("1_hostile")->ext()->value("content"), QJsonValue("status 1"));
  // Everything else of the invitation stays.
  EXPECT_EQ(store_->message("1_past")->ext()->value("content").toObject().value("place"), QJsonValue("湖边"));
  // The other chat's invitation is also still at status 1, but this lookup sees only the partner's
  // rows.
  const auto last = conv::loadLastUnhandleDatingMessage(partner_);
  EXPECT_EQ(last ? last->messageId() : QString(), QStringLiteral("1_now"));
}

TEST_F(KRChatStoreTest, LocalTipIsStoredAsOneEmptyTextWithItsExt) {
  // The quotes, percent sign and underscore would show up any careless handling in SQL or JSON.
  const QString text = QStringLiteral("对方' 100% _已读\"");
  const auto tip = IMMessage_Extension::generateLocalSystemMessageWithText(text);
  EXPECT_EQ(tip->from(), kPartner);
  EXPECT_EQ(tip->to(), kMe);
  EXPECT_EQ(tip->conversationChatter(), kPartner);
  EXPECT_EQ(tip->deliveryState(), clients::IMDeliveryState::Delivered);
  EXPECT_TRUE(tip->isRead() && tip->isReadAcked() && tip->isDeliveredAcked());
  EXPECT_EQ(tip->timestamp(), kNowMs);
  EXPECT_EQ(IMMessage_Extension::messageCustomType(*tip), 3);
  // Cleared so that the stored 0 and the unread count below prove the message's own flag is
  // written.
  tip->setIsRead(false);

  ASSERT_TRUE(conv::insertMessageToDB(partner_, *tip));
  EXPECT_FALSE(conv::insertMessageToDB(partner_, *tip));  // one row per id
  // This tip is newly generated with an id of its own, so the refusal comes from the conversation
  // not matching, not from a repeated id.
  EXPECT_FALSE(conv::insertMessageToDB(IMConversation(QStringLiteral("300"), {}),
                                       *IMMessage_Extension::generateLocalSystemMessageWithText(text)));
  // Same text at the same fixed time, so the id cannot rest on those two alone.
  EXPECT_NE(IMMessage_Extension::generateLocalSystemMessageWithText(text)->messageId(), tip->messageId());

  fnd::SqliteDatabase db(conv::filePath());
  ASSERT_TRUE(db.open());
  auto rows = db.executeQuery(QStringLiteral("SELECT * FROM Message WHERE messageid = ?"), {tip->messageId()});
  ASSERT_TRUE(rows && rows->next());
  // The body's text stays empty; the tip's words are kept in ext only.
  EXPECT_EQ(rows->stringValue("messageBodies"), QStringLiteral(R"([{"messageBodyType":1,"text":""}])"));
  // Compared as parsed objects, so the order of keys in the stored text does not matter.
  EXPECT_EQ(QJsonDocument::fromJson(rows->stringValue("ext").toUtf8()).object(),
            (QJsonObject{{"type", 3}, {"content", text}}));
  EXPECT_EQ(rows->int64Value("mtimestamp"), kNowMs);
  EXPECT_EQ(rows->int64Value("isRead"), 0);
  EXPECT_EQ(rows->int64Value("deliveryState"), 2);
  rows->close();
  // The client reads the row like its own.
  EXPECT_EQ(store_->unreadCount(kPartner), 1);
}

TEST_F(KRChatStoreTest, MarkReadTouchesOnlyThisConversationAndBindsTheChatter) {
  add("1_a", 1, std::nullopt, kPartner, false);
  add("1_b", 2, std::nullopt, kPartner, false);
  add("1_c", 3, std::nullopt, QStringLiteral("300"), false);
  // Pasted into the statement, this id would select every row; bound as a value it equals no
  // chatter.
  const IMConversation hostile(QStringLiteral("200' OR '1'='1"), {});
  // True means the statement ran, not that a row changed: no row matches here.
  EXPECT_TRUE(conv::markAllMessagesAsRead_ByDB(hostile, true));
  EXPECT_EQ(store_->unreadCount(kPartner), 2);
  EXPECT_EQ(store_->unreadCount(QStringLiteral("300")), 1);

  EXPECT_TRUE(conv::markAllMessagesAsRead_ByDB(partner_, true));
  EXPECT_EQ(store_->unreadCount(kPartner), 0);
  EXPECT_EQ(store_->unreadCount(QStringLiteral("300")), 1);
  // The flag works both ways, and false makes both of the partner's rows unread again.
  EXPECT_TRUE(conv::markAllMessagesAsRead_ByDB(partner_, false));
  EXPECT_EQ(store_->unreadCount(kPartner), 2);
}

TEST_F(KRChatStoreTest, AStatementWaitsForTheClientsWriteInsteadOfFailing) {
  add("1_a", 1, std::nullopt, kPartner, false);
  // Another connection holds the write lock for a moment, as the client does while it stores a batch.
  fnd::SqliteDatabase other(conv::filePath());
  ASSERT_TRUE(other.open());
  // IMMEDIATE takes the write lock at once rather than at the first write, so it is held before
  // the thread starts.
  ASSERT_TRUE(other.executeStatements(QStringLiteral("BEGIN IMMEDIATE")));
  std::thread release([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.executeStatements(QStringLiteral("COMMIT"));
  });
  // The result is kept and checked after the join: a fatal assertion before it would leave the
  // test with a joinable thread, which ends the program.
  const bool marked = conv::markAllMessagesAsRead_ByDB(partner_, true);
  release.join();
  EXPECT_TRUE(marked);
  EXPECT_EQ(store_->unreadCount(kPartner), 0);
}

TEST_F(KRChatStoreTest, WithoutAFileOrASessionNothingIsFoundOrCreated) {
  add("1_a", 1, invitation(1, 0), kPartner, false);
  // Switches to a user who has no file yet, while `store_` stays on the first user's file.
  KRUserInfo::shareInfo()->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 101}}));
  const QString missing = conv::filePath();
  EXPECT_TRUE(missing.endsWith(QStringLiteral("/IMDatabase/101.db")));
  // "a" is the short id of the row seeded above, so finding it would mean the wrong user's file
  // was read.
  EXPECT_FALSE(conv::loadMessageWithFuzzyId(partner_, QStringLiteral("a")));
  EXPECT_FALSE(conv::loadLastUnhandleDatingMessage(partner_));
  EXPECT_EQ(conv::indexOfLastUnhandleDatingMessage(partner_), 0);
  EXPECT_FALSE(conv::markAllMessagesAsRead_ByDB(partner_, true));
  EXPECT_FALSE(conv::insertMessageToDB(partner_, *IMMessage_Extension::generateLocalSystemMessageWithText("x")));
  conv::handleTimeoutDatingMessages(partner_);
  // None of the calls, the writing ones included, may create the file as a side effect of opening
  // it.
  EXPECT_FALSE(QFileInfo::exists(missing));

  KRUserInfo::shareInfo()->setMe(nullptr);
  EXPECT_TRUE(conv::filePath().isEmpty());
  EXPECT_FALSE(conv::loadMessageWithFuzzyId(partner_, QStringLiteral("a")));
  // The first user's row is untouched: still pending although its time is past, and still unread
  // after the marking call.
  EXPECT_EQ(statusOf("1_a"), 1);
  EXPECT_EQ(store_->unreadCount(kPartner), 1);
}

}  // namespace
