// The chat's ext format and commands on messages, and the sending helper between two clients over a real chat
// server (prosody, shared by the wire suite).

#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/IMConversation+Extension.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/KRChatSendHelper.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Classes/shell/helpers/NSString+Encryption.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "tests/standin/chat/ChatServer.h"
#include "tests/support/TestCase.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

namespace {

using clients::IMClient;
using clients::IMMessage;
namespace ext = IMMessage_Extension;

const qint64 kNow = qint64(korrintest::kFixedNow);

std::shared_ptr<IMMessage> messageWith(std::shared_ptr<clients::IMMessageBody> body,
                                       std::optional<QJsonObject> extension = std::nullopt,
                                       const QString& from = QStringLiteral("200")) {
  auto m = std::make_shared<IMMessage>(QStringLiteral("100"), IMMessage::Bodies{std::move(body)});
  m->setMessageId(QStringLiteral("1700000000000_4242"));
  m->setFrom(from);
  m->setExt(std::move(extension));
  return m;
}

std::shared_ptr<IMMessage> text(const QJsonObject& extension) {
  return messageWith(std::make_shared<clients::IMTextMessageBody>(), extension);
}

std::shared_ptr<IMMessage> command(const QString& action, std::optional<QJsonObject> extension = std::nullopt) {
  return messageWith(std::make_shared<clients::IMCommandMessageBody>(action), std::move(extension));
}

QJsonObject invitationExt(const QJsonValue& status, qint64 time) {
  return QJsonObject{{"type", 2},
                     {"content", QJsonObject{{"theme", "1"}, {"time", time}, {"place", "湖边"}, {"content", "见"},
                                             {"status", status}}}};
}

class KRChatExtensionTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    const auto info = KRUserInfo::shareInfo();
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 100}, {"gender", 2}, {"nickname", "小雨"}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 200}, {"gender", 1}, {"nickname", "阿木"}}));
  }
  void TearDown() override {
    KRUserInfo::shareInfo()->setMe(nullptr);
    KRUserInfo::shareInfo()->setOther(nullptr);
    TestCase::TearDown();
  }
};

TEST_F(KRChatExtensionTest, CustomTypeAndShortIds) {
  struct Case {
    const char* name;
    std::shared_ptr<IMMessage> message;
    int customType;
  };
  const Case cases[] = {
      {"sticker", text({{"type", 1}, {"content", QJsonObject{}}}), 1},
      {"invitation", text(invitationExt(1, kNow)), 2},
      {"tip", text({{"type", 3}, {"content", "x"}}), 3},
      {"type only", text({{"type", 2}}), 0},
      {"content only", text({{"content", QJsonObject{}}}), 0},
      {"type as text", text({{"type", " 3 "}, {"content", "x"}}), 3},
      {"type as a word", text({{"type", "2abc"}, {"content", "x"}}), 0},
      {"type as null", text({{"type", QJsonValue::Null}, {"content", "x"}}), 0},
      {"type as true", text({{"type", true}, {"content", "x"}}), 0},
      {"no ext", messageWith(std::make_shared<clients::IMTextMessageBody>()), 0},
      {"voice with the keys", messageWith(std::make_shared<clients::IMVoiceMessageBody>(), invitationExt(1, 0)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ext::messageCustomType(*c.message), c.customType);
  }

  const std::pair<const char*, const char*> ids[] = {{"12_345", "345"}, {"a_b_c", "b_c"}, {"abc", "abc"}, {"x_", ""}};
  for (const auto& [id, brief] : ids) {
    auto m = text({});
    m->setMessageId(QString::fromUtf8(id));
    EXPECT_EQ(ext::briefMessageid(*m), QString::fromUtf8(brief)) << id;
  }
  auto unnamed = text({});
  unnamed->setMessageId(QString());
  EXPECT_EQ(ext::briefMessageid(*unnamed), std::nullopt);
}

TEST_F(KRChatExtensionTest, InvitationStatusChangesOnlyByTheTransitionsAnInvitationHas) {
  struct Case {
    const char* name;
    QJsonObject ext;
    int to;
    bool changes;
  };
  const QJsonObject contentAsText{{"type", 2}, {"content", R"({"status":1})"}};
  const Case cases[] = {
      {"accept", invitationExt(1, kNow), 2, true},
      {"refuse", invitationExt(1, kNow), 3, true},
      {"expire", invitationExt(1, kNow), 4, true},
      {"withdraw", invitationExt(1, kNow), 5, true},
      {"pending as numeric text", invitationExt("1", kNow), 2, true},
      {"same status", invitationExt(1, kNow), 1, false},
      {"back to pending", invitationExt(2, kNow), 1, false},
      {"accepted then refused", invitationExt(2, kNow), 3, false},
      {"accepted then withdrawn", invitationExt(2, kNow), 5, false},
      {"refused then accepted", invitationExt(3, kNow), 2, false},
      {"expired then accepted", invitationExt(4, kNow), 2, false},
      {"unknown new status", invitationExt(1, kNow), 9, false},
      {"zero", invitationExt(1, kNow), 0, false},
      {"unknown old status", invitationExt(9, kNow), 2, false},
      {"status as a word", invitationExt("pending", kNow), 2, false},
      {"no status", {{"type", 2}, {"content", QJsonObject{{"time", 1}}}}, 2, false},
      {"content as text", contentAsText, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = text(c.ext);
    EXPECT_EQ(ext::updateDatingMessageStatus(*m, c.to), c.changes);
    if (c.changes) {
      EXPECT_EQ(ext::datingStatus(*m), c.to);
      EXPECT_EQ(m->ext()->value("content").toObject().value("place"), QJsonValue("湖边"));
    } else {
      EXPECT_EQ(m->ext(), c.ext);
    }
  }
}

TEST_F(KRChatExtensionTest, ReceivedInvitationsExpireOnceTheirTimeHasPassed) {
  struct Case {
    const char* name;
    QJsonObject ext;
    std::optional<int> status;
  };
  const Case cases[] = {
      {"one second ago", invitationExt(1, kNow - 1), 4},
      {"now", invitationExt(1, kNow), 1},
      {"later", invitationExt(1, kNow + 3600), 1},
      {"time as text", {{"type", 2}, {"content", QJsonObject{{"status", 1}, {"time", "1600000000"}}}}, 4},
      {"time as a word keeps 0", {{"type", 2}, {"content", QJsonObject{{"status", 1}, {"time", "later"}}}}, 4},
      {"accepted stays", invitationExt(2, kNow - 1), 2},
      {"content as text", {{"type", 2}, {"content", "time"}}, std::nullopt},
      {"no content", {{"type", 2}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = text(c.ext);
    ext::messagePreHandle(*m);
    EXPECT_EQ(ext::datingStatus(*m), c.status);
  }
}

TEST_F(KRChatExtensionTest, StatusTipsAndNotificationTexts) {
  const std::pair<qint64, const char*> tips[] = {{1, ""},
                                                 {2, "接受了约会邀请"},
                                                 {3, "拒绝了约会邀请"},
                                                 {4, "取消了约会邀请"},
                                                 {5, "取消了约会邀请"},
                                                 {0, ""},
                                                 {6, ""},
                                                 {-2, ""}};
  for (const auto& [status, tip] : tips) {
    EXPECT_EQ(ext::messageStatus(status), QString::fromUtf8(tip)) << status;
  }
  EXPECT_EQ(ext::messageOfDatingStatusTips(3), QStringLiteral("阿木拒绝了约会邀请"));

  auto image = std::make_shared<clients::IMImageMessageBody>();
  struct Case {
    const char* name;
    std::shared_ptr<IMMessage> message;
    std::optional<QString> text;
  };
  const Case cases[] = {
      {"sticker", text({{"type", 1}, {"content", QJsonObject{}}}), QStringLiteral("阿木:发送了一条大表情")},
      {"invitation", text(invitationExt(1, kNow)), QStringLiteral("阿木:发起了一条约会")},
      {"text", messageWith(std::make_shared<clients::IMTextMessageBody>(QStringLiteral("晚安"))), QStringLiteral("阿木:晚安")},
      {"tip", text({{"type", 3}, {"content", "x"}}), QStringLiteral("阿木:")},
      {"voice", messageWith(std::make_shared<clients::IMVoiceMessageBody>()), QStringLiteral("阿木:发送了一条语音消息")},
      {"image", messageWith(image), QStringLiteral("阿木:发送了一张图片")},
      {"video", messageWith(std::make_shared<clients::IMVideoMessageBody>()), QStringLiteral("阿木:发送了一个视频")},
      {"location", messageWith(std::make_shared<clients::IMLocationMessageBody>()), QStringLiteral("阿木:发送了一个位置消息")},
      {"refusal", command(ext::kDatingCommand, QJsonObject{{"messageid", "1"}, {"status", 3}}), QStringLiteral("阿木:拒绝了约会邀请")},
      {"answer with a word", command(ext::kDatingCommand, QJsonObject{{"status", "no"}}), QStringLiteral("阿木:")},
      {"heartbeat", command(ext::kHeartCommand), std::nullopt},
      {"file", messageWith(std::make_shared<clients::IMFileMessageBody>()), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ext::notificationText(*c.message), c.text);
  }
}

TEST_F(KRChatExtensionTest, DatingCommandsAreReadOnlyWhenEveryValueHasItsType) {
  struct Case {
    const char* name;
    std::shared_ptr<IMMessage> message;
    std::optional<QString> id;
    int status;
  };
  const Case cases[] = {
      {"answer", command(ext::kDatingCommand, QJsonObject{{"messageid", "345"}, {"status", 2}}), "345", 2},
      {"status as text", command(ext::kDatingCommand, QJsonObject{{"messageid", "345"}, {"status", "3"}}), "345", 3},
      {"wildcard id is only text", command(ext::kDatingCommand, QJsonObject{{"messageid", "%"}, {"status", 2}}), "%", 2},
      {"id as number", command(ext::kDatingCommand, QJsonObject{{"messageid", 345}, {"status", 2}}), std::nullopt, 0},
      {"empty id", command(ext::kDatingCommand, QJsonObject{{"messageid", ""}, {"status", 2}}), std::nullopt, 0},
      {"no status", command(ext::kDatingCommand, QJsonObject{{"messageid", "345"}}), std::nullopt, 0},
      {"status beyond int", command(ext::kDatingCommand, QJsonObject{{"messageid", "345"}, {"status", 1e10}}), std::nullopt, 0},
      {"no ext", command(ext::kDatingCommand), std::nullopt, 0},
      {"other action", command(ext::kHeartCommand, QJsonObject{{"messageid", "345"}, {"status", 2}}), std::nullopt, 0},
      {"a text, not a command", text({{"messageid", "345"}, {"status", 2}}), std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = ext::datingCommandOf(*c.message);
    EXPECT_EQ(answer ? std::optional<QString>(answer->messageid) : std::nullopt, c.id);
    if (answer) {
      EXPECT_EQ(answer->status, c.status);
    }
  }
}

TEST_F(KRChatExtensionTest, AttachmentPathsAndCloudKeys) {
  auto video = std::make_shared<clients::IMVideoMessageBody>();
  video->setLocalPath(QStringLiteral("/data/Library/IMAttachments/100/abc.tmp"));
  video->setRemotePath(QStringLiteral("http://files.example/upload/f00d"));
  const auto clip = messageWith(video);
  EXPECT_EQ(ext::localResourcePath(*clip), QStringLiteral("/data/Library/IMAttachments/100/f00d.mp4"));
  video->setLocalPath(QStringLiteral("/data/x/clip.mp4"));
  EXPECT_EQ(ext::localResourcePath(*clip), QStringLiteral("/data/x/clip.mp4"));

  const QString owner = NSString_Encryption::sha1(QStringLiteral("200") + NSString_Encryption::sha1("velkrun"));
  EXPECT_EQ(ext::cloudResouceKey(*clip),
            QStringLiteral("video_") + owner + NSString_Encryption::md5("/data/x/clip.mp4") + QStringLiteral(".mp4"));
  EXPECT_EQ(ext::cloudResouceKey(*clip), ext::cloudResouceKey(*clip));

  auto voice = std::make_shared<clients::IMVoiceMessageBody>();
  voice->setLocalPath(QStringLiteral("/v.amr"));
  EXPECT_EQ(ext::localResourcePath(*messageWith(voice)), QStringLiteral("/v.amr"));
  EXPECT_TRUE(ext::cloudResouceKey(*messageWith(voice))->startsWith(QStringLiteral("audio_") + owner));
  auto image = std::make_shared<clients::IMImageMessageBody>();
  image->setLocalPath(QStringLiteral("/i.jpg"));
  EXPECT_TRUE(ext::cloudResouceKey(*messageWith(image))->endsWith(QStringLiteral(".jpg")));
  // Another sender, another key for the same file.
  EXPECT_NE(ext::cloudResouceKey(*messageWith(image)), ext::cloudResouceKey(*messageWith(image, std::nullopt, "300")));

  const std::shared_ptr<IMMessage> none[] = {
      messageWith(std::make_shared<clients::IMLocationMessageBody>()),
      messageWith(std::make_shared<clients::IMTextMessageBody>(QStringLiteral("/a"))),
      messageWith(std::make_shared<clients::IMImageMessageBody>()),  // not fetched: no local file
  };
  for (const auto& m : none) {
    EXPECT_EQ(ext::localResourcePath(*m), std::nullopt);
    EXPECT_EQ(ext::cloudResouceKey(*m), std::nullopt);
  }
}

// Two clients and one real chat server.
class KRChatWireTest : public KRChatExtensionTest {
 protected:
  static void SetUpTestSuite() { server_.start(); }
  static void TearDownTestSuite() { server_.stop(); }

  struct Party final : clients::IMClientDelegate {
    std::shared_ptr<IMClient> client;
    QString user;
    Messages received;
    Messages commands;
    bool offlineDone = false;
    void didReceiveMessage(const Message& m) override { received.push_back(m); }
    void didReceiveCmdMessage(const Message& m) override { commands.push_back(m); }
    void didFinishedReceiveOfflineMessages(const Messages&) override { offlineDone = true; }
  };

  std::shared_ptr<Party> online() {
    static int next = 0;
    auto p = std::make_shared<Party>();
    p->user = QString::number(30000 + ++next);
    EXPECT_TRUE(server_->registerAccount(p->user, QStringLiteral("pw-1")));
    p->client = IMClient::create(server_.address());
    p->client->addDelegate(p);
    bool done = false;
    p->client->login(p->user, QStringLiteral("pw-1"), [&](const auto& e) {
      EXPECT_FALSE(e.has_value());
      done = true;
    });
    EXPECT_TRUE(runUntil([&] { return done && p->offlineDone; }));
    return p;
  }
  // The signed-in user of the program is `me`, the partner `other`.
  static void session(const Party& me, const Party& other) {
    KRUserInfo::shareInfo()->me()->setId(QJsonValue(me.user.toLongLong()));
    KRUserInfo::shareInfo()->other()->setId(QJsonValue(other.user.toLongLong()));
  }
  // The program signed in as `me`, and its conversation with the partner.
  static std::shared_ptr<clients::IMConversation> conversationOf(const Party& me, const Party& other) {
    session(me, other);
    auto conversation = me.client->conversationForChatter(other.user);
    EXPECT_TRUE(conversation);
    return conversation;
  }
  static std::shared_ptr<IMMessage> sendAndReceive(const std::shared_ptr<IMMessage>& sent, Party& to) {
    const size_t before = to.received.size() + to.commands.size();
    EXPECT_TRUE(sent);
    EXPECT_TRUE(runUntil([&] { return to.received.size() + to.commands.size() > before; }));
    if (to.received.size() + to.commands.size() <= before) return nullptr;
    return ext::commandAction(*sent).isEmpty() ? to.received.back() : to.commands.back();
  }

  inline static standin_test::ChatServer server_;
};

TEST_F(KRChatWireTest, TheSendingHelperDeliversEveryKindItBuilds) {
  auto a = online();
  auto b = online();
  session(*b, *a);

  // Emoji travel as the service's codes and come back in the row model.
  const auto textSent = KRChatSendHelper::sendTextMessageWithString(QStringLiteral("晚安👍"), b->user, false, false,
                                                                    std::nullopt, a->client);
  const auto textGot = sendAndReceive(textSent, *b);
  ASSERT_TRUE(textGot);
  EXPECT_EQ(textGot->messageId(), textSent->messageId());
  EXPECT_EQ(static_cast<const clients::IMTextMessageBody&>(*textGot->firstBody()).text(), QStringLiteral("晚安[(D)]"));
  EXPECT_EQ(MessageModelManager::modelWithMessage(textGot, b->client)->content(), QStringLiteral("晚安👍"));

  // A sticker is an empty text with its ext, unchanged on the other side.
  const QJsonObject sticker{{"type", 1},
                            {"content", QJsonObject{{"package", "p1"}, {"name", "a.gif"}, {"desc", "笑"},
                                                    {"url", "http://h/p1/a.gif"}, {"type", "2"}}}};
  const auto stickerGot = sendAndReceive(
      KRChatSendHelper::sendTextMessageWithString(QString(), b->user, false, false, sticker, a->client), *b);
  ASSERT_TRUE(stickerGot);
  EXPECT_EQ(stickerGot->ext(), sticker);
  EXPECT_EQ(ext::messageCustomType(*stickerGot), 1);
  EXPECT_EQ(ext::notificationText(*stickerGot, b->client), QStringLiteral("阿木:发送了一条大表情"));

  // A picture goes out as JPEG of quality 0.6 with a thumbnail; the other side gets its addresses.
  QImage pixels(800, 400, QImage::Format_RGB32);
  pixels.fill(Qt::blue);
  const auto pictureSent = KRChatSendHelper::sendImageMessageWithImage(ui::Image::make(pixels), b->user, false, false,
                                                                       std::nullopt, a->client);
  ASSERT_TRUE(pictureSent);
  const auto sentBody = std::static_pointer_cast<clients::IMImageMessageBody>(pictureSent->firstBody());
  EXPECT_EQ(sentBody->displayName(), QStringLiteral("image.jpg"));
  EXPECT_DOUBLE_EQ(sentBody->compressionRatio(), 0.6);
  EXPECT_EQ(QImageReader(sentBody->localPath()).format(), QByteArray("jpeg"));
  EXPECT_EQ(QImageReader(sentBody->localPath()).size(), QSize(800, 400));
  EXPECT_EQ(QImageReader(sentBody->thumbnailLocalPath()).size(), QSize(200, 100));
  const auto pictureGot = sendAndReceive(pictureSent, *b);
  ASSERT_TRUE(pictureGot);
  const auto gotBody = std::static_pointer_cast<clients::IMImageMessageBody>(pictureGot->firstBody());
  EXPECT_FALSE(gotBody->remotePath().isEmpty());
  EXPECT_EQ(gotBody->size(), QSizeF(800, 400));
  EXPECT_EQ(pictureGot->ext(), std::nullopt);

  // Commands arrive as commands, with the action and ext they were given.
  const auto heart = sendAndReceive(
      KRChatSendHelper::sendCustom(std::make_shared<clients::IMCommandMessageBody>(ext::kHeartCommand), b->user, false,
                                   false, std::nullopt, a->client),
      *b);
  ASSERT_TRUE(heart);
  EXPECT_EQ(ext::commandAction(*heart), ext::kHeartCommand);
  EXPECT_EQ(ext::notificationText(*heart, b->client), std::nullopt);

  // The name in a notification is the own nickname for what the signed-in user sent.
  EXPECT_EQ(ext::notificationText(*textSent, a->client), QStringLiteral("小雨:晚安[(D)]"));
}

TEST_F(KRChatWireTest, AnAnswerChangesOnlyThePartnersOwnInvitationByExactId) {
  auto inviter = online();
  auto invitee = online();
  auto stranger = online();
  const auto conversation = conversationOf(*inviter, *invitee);
  ASSERT_TRUE(conversation);

  const auto invitation = KRChatSendHelper::sendTextMessageWithString(QString(), invitee->user, false, false,
                                                                      invitationExt(1, kNow + 3600), inviter->client);
  const auto arrived = sendAndReceive(invitation, *invitee);
  ASSERT_TRUE(arrived);
  EXPECT_EQ(arrived->ext(), invitation->ext());
  const QString shortId = *ext::briefMessageid(*arrived);

  auto answer = [&](Party& from, const QJsonObject& e) {
    auto body = std::make_shared<clients::IMCommandMessageBody>(ext::kDatingCommand);
    return sendAndReceive(KRChatSendHelper::sendCustom(body, inviter->user, false, false, e, from.client), *inviter);
  };
  const auto storedStatus = [&] {
    const auto stored = inviter->client->messageStore()->message(invitation->messageId());
    return stored ? ext::datingStatus(*stored) : std::nullopt;
  };

  struct Step {
    const char* name;
    Party* from;
    QJsonObject ext;
    bool applied;
    int status;  // stored afterwards
  };
  const Step steps[] = {
      {"a stranger accepts", stranger.get(), {{"messageid", shortId}, {"status", 2}}, false, 1},
      {"wildcard id", invitee.get(), {{"messageid", "%"}, {"status", 2}}, false, 1},
      {"one-character wildcard", invitee.get(), {{"messageid", "_"}, {"status", 2}}, false, 1},
      {"only the tail of the id", invitee.get(), {{"messageid", shortId.right(3)}, {"status", 2}}, false, 1},
      {"unknown status", invitee.get(), {{"messageid", shortId}, {"status", 7}}, false, 1},
      {"status as an object", invitee.get(), {{"messageid", shortId}, {"status", QJsonObject{}}}, false, 1},
      {"the partner accepts", invitee.get(), {{"messageid", shortId}, {"status", 2}}, true, 2},
      {"then refuses", invitee.get(), {{"messageid", shortId}, {"status", 3}}, false, 2},
      {"a late call-off", invitee.get(), {{"messageid", shortId}, {"status", 5}}, false, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const auto command = answer(*s.from, s.ext);
    ASSERT_TRUE(command);
    const auto changed =
        IMConversation_Extension::applyDatingCommand(*conversation, *command, inviter->client).invitation;
    EXPECT_EQ(bool(changed), s.applied);
    if (changed) {
      EXPECT_EQ(changed->messageId(), invitation->messageId());
    }
    EXPECT_EQ(storedStatus(), s.status);
  }
  // Nothing is pending any more.
  EXPECT_EQ(IMConversation_Extension::loadLastUnhandleDatingMessage(*conversation), nullptr);
}

// The role check both the open chat screen and the session (no screen open) go through.
TEST_F(KRChatWireTest, EachSideMakesOnlyTheTransitionsItsRoleAllows) {
  auto me = online();
  auto partner = online();
  const auto conversation = conversationOf(*me, *partner);
  ASSERT_TRUE(conversation);

  struct Case {
    const char* name;
    bool partnersInvitation;  // else mine
    int status;
    bool applied;
  };
  const Case cases[] = {
      {"the partner accepts mine", false, 2, true},
      {"the partner declines mine", false, 3, true},
      {"the partner drops mine before inviting anew", false, 5, true},
      {"the partner expires mine", false, 4, false},
      {"the partner accepts their own", true, 2, false},
      {"the partner declines their own", true, 3, false},
      {"the partner withdraws their own", true, 5, true},
      {"the partner expires their own", true, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Party& inviter = c.partnersInvitation ? *partner : *me;
    Party& invitee = c.partnersInvitation ? *me : *partner;
    const auto invitation = sendAndReceive(KRChatSendHelper::sendTextMessageWithString(
                                               QString(), invitee.user, false, false, invitationExt(1, kNow + 3600),
                                               inviter.client),
                                           invitee);
    ASSERT_TRUE(invitation);
    const auto command = sendAndReceive(
        KRChatSendHelper::sendCustom(std::make_shared<clients::IMCommandMessageBody>(ext::kDatingCommand), me->user,
                                     false, false,
                                     QJsonObject{{"messageid", *ext::briefMessageid(*invitation)}, {"status", c.status}},
                                     partner->client),
        *me);
    ASSERT_TRUE(command);
    const auto changed = IMConversation_Extension::applyDatingCommand(*conversation, *command, me->client).invitation;
    EXPECT_EQ(bool(changed), c.applied);
    const auto stored = me->client->messageStore()->message(invitation->messageId());
    ASSERT_TRUE(stored);
    EXPECT_EQ(ext::datingStatus(*stored), c.applied ? c.status : 1);
  }
}

// Her 取消 and his answer crossed: each was sent before its phone heard the other, and each phone meets the
// other's command before or after the server acknowledged its own (his acceptance also before, during or after
// its date plan is made). Both phones end with one invitation, called off; his phone is told, with the plan to
// remove when one was made, and hers notes the late answer. Either command once more changes nothing.
TEST_F(KRChatWireTest, CrossedAnswersEndCalledOffOnBothPhonesInEveryOrder) {
  enum class His { AnswerFirst, CancelFirst, CancelDuringPlan };
  const QJsonValue plan(77);
  for (const int answer : {2, 3, 0}) {  // 0: he changes it
    for (const His his : {His::AnswerFirst, His::CancelFirst, His::CancelDuringPlan}) {
      if (his == His::CancelDuringPlan && answer != 2) continue;
      // Her 取消 that came before his change reached the form sends no change (the chat screen's part).
      if (his == His::CancelFirst && answer == 0) continue;
      for (const bool herCancelAckedFirst : {true, false}) {
        SCOPED_TRACE(testing::Message() << "answer " << answer << ", his order " << int(his) << ", her 取消 "
                                        << (herCancelAckedFirst ? "acknowledged first" : "after his answer"));
        auto her = online();
        auto him = online();
        const auto invitation = KRChatSendHelper::sendTextMessageWithString(QString(), him->user, false, false,
                                                                            invitationExt(1, kNow + 3600), her->client);
        ASSERT_TRUE(sendAndReceive(invitation, *him));
        const QString id = *ext::briefMessageid(*invitation);
        const auto command = [](Party& from, Party& to, const QString& which, int status) {
          return sendAndReceive(KRChatSendHelper::sendCustom(
                                    std::make_shared<clients::IMCommandMessageBody>(ext::kDatingCommand), to.user,
                                    false, false, QJsonObject{{"messageid", which}, {"status", status}}, from.client),
                                to);
        };

        // Both sent before either arrived.
        const auto herCancel = command(*her, *him, id, 5);
        std::shared_ptr<IMMessage> hisAnswer;
        if (answer == 0) {
          QJsonObject changed = invitationExt(1, kNow + 7200);
          changed.insert("replacedId", id);
          him->client->conversationForChatter(her->user)->removeMessage(invitation->messageId());
          hisAnswer = sendAndReceive(
              KRChatSendHelper::sendTextMessageWithString(QString(), her->user, false, false, changed, him->client),
              *her);
        } else {
          hisAnswer = command(*him, *her, id, answer);
        }
        ASSERT_TRUE(herCancel && hisAnswer);

        // His phone.
        const auto hisSide = conversationOf(*him, *her);
        IMConversation_Extension::DatingAnswerEffect told;
        switch (his) {
          case His::AnswerFirst:
            if (answer != 0) (void)IMConversation_Extension::settleOwnAnswer(*hisSide, id, answer, QStringLiteral("his-answer"), him->client);
            if (answer == 2) (void)IMConversation_Extension::settleAcceptance(*hisSide, id, plan, him->client);
            told = IMConversation_Extension::applyDatingCommand(*hisSide, *herCancel, him->client);
            break;
          case His::CancelFirst:
            EXPECT_FALSE(IMConversation_Extension::applyDatingCommand(*hisSide, *herCancel, him->client).calledOff);
            told = IMConversation_Extension::settleOwnAnswer(*hisSide, id, answer, QStringLiteral("his-answer"), him->client);
            break;
          case His::CancelDuringPlan:
            (void)IMConversation_Extension::settleOwnAnswer(*hisSide, id, answer, QStringLiteral("his-answer"), him->client);
            (void)IMConversation_Extension::applyDatingCommand(*hisSide, *herCancel, him->client);
            told = IMConversation_Extension::settleAcceptance(*hisSide, id, plan, him->client);
            break;
        }
        EXPECT_TRUE(told.calledOff);
        const bool planMade = answer == 2 && his != His::CancelFirst;
        EXPECT_EQ(told.plan.toInteger(-1), planMade ? 77 : -1);

        // Her phone: his change arrives as the session takes it (the earlier one goes, the change stays).
        const auto herSide = conversationOf(*her, *him);
        const auto hisArrives = [&] {
          if (answer != 0) {
            (void)IMConversation_Extension::applyDatingCommand(*herSide, *hisAnswer, her->client);
            return;
          }
          const auto replaced = IMConversation_Extension::replacedInvitationOf(*herSide, *hisAnswer);
          ASSERT_TRUE(replaced);
          herSide->removeMessage(replaced->messageId());
          (void)IMConversation_Extension::settleChangeOfWithdrawn(*replaced, *hisAnswer, her->client);
        };
        if (herCancelAckedFirst) {
          (void)IMConversation_Extension::settleOwnAnswer(*herSide, id, 5, QStringLiteral("her-cancel"), her->client);
          hisArrives();
        } else {
          hisArrives();
          (void)IMConversation_Extension::settleOwnAnswer(*herSide, id, 5, QStringLiteral("her-cancel"), her->client);
        }

        // One invitation, called off on both phones.
        const QString standing = answer == 0 ? hisAnswer->messageId() : invitation->messageId();
        const auto atHer = her->client->messageStore()->message(standing);
        const auto atHim = him->client->messageStore()->message(standing);
        ASSERT_TRUE(atHer && atHim);
        EXPECT_EQ(ext::datingStatus(*atHer), 5);
        EXPECT_EQ(ext::datingStatus(*atHim), 5);
        EXPECT_EQ(ext::lateAnswerOf(*atHer), QString::fromLatin1(answer == 2   ? "accept"
                                                                 : answer == 3 ? "refuse"
                                                                               : "modify"));
        EXPECT_EQ(ext::lateAnswerOf(*atHim), QString());
        if (answer == 0) {
          EXPECT_EQ(her->client->messageStore()->message(invitation->messageId()), nullptr);
          EXPECT_EQ(him->client->messageStore()->message(invitation->messageId()), nullptr);
        }

        // Replays.
        session(*him, *her);
        EXPECT_FALSE(IMConversation_Extension::applyDatingCommand(*hisSide, *herCancel, him->client).invitation);
        session(*her, *him);
        if (answer != 0) {
          EXPECT_FALSE(IMConversation_Extension::applyDatingCommand(*herSide, *hisAnswer, her->client).invitation);
        }
        EXPECT_EQ(her->client->messageStore()->message(standing)->ext(), atHer->ext());
        EXPECT_EQ(him->client->messageStore()->message(standing)->ext(), atHim->ext());
      }
    }
  }
}

TEST_F(KRChatWireTest, ChangesToAReceivedMessageAreSavedInTheClientsStore) {
  auto a = online();
  auto b = online();
  session(*b, *a);
  const auto store = b->client->messageStore();

  // A voice message without ext gets {"isPlayed": false} in the row model and in the store.
  auto voice = std::make_shared<clients::IMVoiceMessageBody>();
  voice->setDisplayName(QStringLiteral("v.amr"));
  voice->setRemotePath(server_->uploadUrlPrefix() + QStringLiteral("/none.amr"));
  voice->setDuration(3);
  const auto voiceGot = sendAndReceive(
      KRChatSendHelper::sendVoice(voice, b->user, false, false, std::nullopt, a->client), *b);
  ASSERT_TRUE(voiceGot);
  EXPECT_EQ(voiceGot->ext(), std::nullopt);
  EXPECT_FALSE(MessageModelManager::modelWithMessage(voiceGot, b->client)->isPlayed());
  EXPECT_EQ(store->message(voiceGot->messageId())->ext(), (QJsonObject{{"isPlayed", false}}));

  // An invitation whose time has just passed arrives as expired; a status it already has writes nothing.
  auto late = sendAndReceive(KRChatSendHelper::sendTextMessageWithString(QString(), b->user, false, false,
                                                                         invitationExt(1, kNow - 1), a->client),
                             *b);
  ASSERT_TRUE(late);
  ext::messagePreHandle(*late, b->client);
  EXPECT_EQ(ext::datingStatus(*store->message(late->messageId())), 4);
  store->setExt(late->messageId(), QJsonObject{{"marker", 1}});
  EXPECT_FALSE(ext::updateDatingMessageStatus(*late, 4, b->client));
  EXPECT_EQ(store->message(late->messageId())->ext(), (QJsonObject{{"marker", 1}}));
}

TEST_F(KRChatWireTest, AChangedInvitationFromThePartnerReplacesOnlyAnEarlierInvitation) {
  auto partner = online();
  auto me = online();
  auto stranger = online();
  const auto conversation = conversationOf(*me, *partner);
  ASSERT_TRUE(conversation);
  const auto send = [&](Party& from, Party& to, QJsonObject e, const QString& id = {}) {
    auto m = std::make_shared<IMMessage>(to.user, IMMessage::Bodies{std::make_shared<clients::IMTextMessageBody>()});
    m->setMessageId(id);
    m->setExt(std::move(e));
    return sendAndReceive(from.client->asyncSendMessage(m), to);
  };
  const auto replacing = [](const QJsonValue& replacedId) {
    QJsonObject e = invitationExt(1, kNow + 3600);
    e.insert("replacedId", replacedId);
    return e;
  };
  const auto first = send(*partner, *me, invitationExt(1, kNow + 3600));
  ASSERT_TRUE(first);
  const QString firstId = *ext::briefMessageid(*first);
  const auto mine = send(*me, *partner, invitationExt(1, kNow + 3600));
  ASSERT_TRUE(mine);
  const auto tip = send(*partner, *me, {{"type", 3}, {"content", "x"}});
  ASSERT_TRUE(tip);

  struct Case {
    const char* name;
    Party* from;
    QJsonObject ext;
    QString id;
    QString replaced;  // empty: nothing to remove
  };
  const Case cases[] = {
      {"the partner changes their invitation", partner.get(), replacing(firstId), {}, first->messageId()},
      {"a stranger names it", stranger.get(), replacing(firstId), {}, {}},
      // Her change of the user's invitation answers it and takes its place.
      {"it names my own invitation", partner.get(), replacing(*ext::briefMessageid(*mine)), {}, mine->messageId()},
      {"it names a tip", partner.get(), replacing(*ext::briefMessageid(*tip)), {}, {}},
      {"it names itself", partner.get(), replacing("987654321"), "1700000000000_987654321", {}},
      {"wildcard", partner.get(), replacing("%"), {}, {}},
      {"id as a number", partner.get(), replacing(firstId.toLongLong()), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto arrived = send(*c.from, *me, c.ext, c.id);
    ASSERT_TRUE(arrived);
    const auto conv = me->client->conversationForChatter(c.from->user);
    const auto earlier = IMConversation_Extension::replacedInvitationOf(*conv, *arrived);
    EXPECT_EQ(earlier ? earlier->messageId() : QString(), c.replaced);
  }
  // Not an invitation: a text naming one replaces nothing.
  QJsonObject plain{{"replacedId", firstId}};
  const auto text = send(*partner, *me, plain);
  ASSERT_TRUE(text);
  EXPECT_FALSE(IMConversation_Extension::replacedInvitationOf(*conversation, *text));
}

}  // namespace
