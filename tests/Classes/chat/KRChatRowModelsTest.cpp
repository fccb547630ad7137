// Row models made from chat messages, including messages a hostile peer crafted.

#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "tests/support/TestCase.h"

#include <QImage>
#include <QJsonArray>

namespace {

using clients::IMMessage;

const QString kMe = QStringLiteral("100");
const QString kPartner = QStringLiteral("200");

// The sender alone sets the direction: the receiver is the other of the two ids. Leaving `ext` out
// gives a message with no ext at all, which is not the same as an empty object; the voice test
// depends on that difference.
std::shared_ptr<IMMessage> messageWith(std::shared_ptr<clients::IMMessageBody> body, const QString& from,
                                       std::optional<QJsonObject> ext = std::nullopt) {
  const QString to = from == kMe ? kPartner : kMe;
  auto m = std::make_shared<IMMessage>(to, IMMessage::Bodies{std::move(body)});
  m->setMessageId(QStringLiteral("1700000000000_4242"));
  m->setFrom(from);
  m->setConversationChatter(from == kMe ? kPartner : kMe);
  m->setExt(std::move(ext));
  return m;
}

// The text body is empty, so whatever the row model shows of a custom kind can come only from
// `ext`.
std::shared_ptr<IMMessage> textWith(const QJsonObject& ext, const QString& from = kPartner) {
  return messageWith(std::make_shared<clients::IMTextMessageBody>(), from, ext);
}

// Row models take heads and genders from the shared KRUserInfo, so both users must be set before a
// model is made. They are cleared again in TearDown, or the next test in the process would find
// them.
class KRChatRowModelsTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    setGender(2);
  }
  void TearDown() override {
    KRUserInfo::shareInfo()->setMe(nullptr);
    KRUserInfo::shareInfo()->setOther(nullptr);
    TestCase::TearDown();
  }
  // Replaces both users. Only the user is given a gender; the partner has none, so his expected
  // one has to be derived from the user's.
  static void setGender(int gender) {
    const auto info = KRUserInfo::shareInfo();
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{
        {"id", 100}, {"gender", gender}, {"avatar", QJsonObject{{"host", "img.example"}, {"path", "me.jpg"}}}}));
    info->setOther(std::make_shared<KRRestUser>(
        QJsonObject{{"id", 200}, {"avatar", QJsonObject{{"host", "img.example"}, {"path", "other.jpg"}}}}));
  }
};

TEST_F(KRChatRowModelsTest, OwnAndPartnersMessagesTakeTheirSideOfEverything) {
  // The token [(D)] in the text is expected to come out as the thumb emoji, so content() is not
  // the raw text of the body.
  auto own = messageWith(std::make_shared<clients::IMTextMessageBody>(QStringLiteral("hi [(D)]")), kMe);
  // The two messages get different delivery states on purpose: Failed shows as 3 on the user's own
  // row, while Sending on the partner's row must not show through.
  own->setDeliveryState(clients::IMDeliveryState::Failed);
  own->setIsRead(true);
  auto partners = messageWith(std::make_shared<clients::IMTextMessageBody>(QStringLiteral("hey")), kPartner);
  partners->setDeliveryState(clients::IMDeliveryState::Sending);

  const auto mine = MessageModelManager::modelWithMessage(own);
  EXPECT_TRUE(mine->isSender());
  EXPECT_EQ(mine->status(), 3);
  EXPECT_TRUE(mine->isRead());
  // The address is put together from the avatar's host and path, with http in front.
  EXPECT_EQ(mine->headImageURL(), QUrl("http://img.example/me.jpg"));
  EXPECT_EQ(mine->username(), kMe);
  EXPECT_EQ(mine->content(), QStringLiteral("hi 👍"));
  EXPECT_EQ(mine->type(), 1);
  EXPECT_EQ(mine->messageId(), own->messageId());
  // From 1700000000000_4242 only the part after the underscore remains.
  EXPECT_EQ(mine->briefMessageid(), QStringLiteral("4242"));
  EXPECT_EQ(mine->message(), own);
  EXPECT_FALSE(mine->hasFileData());

  const auto theirs = MessageModelManager::modelWithMessage(partners);
  EXPECT_FALSE(theirs->isSender());
  EXPECT_EQ(theirs->status(), 2);  // the partner's are always sent
  EXPECT_EQ(theirs->headImageURL(), QUrl("http://img.example/other.jpg"));
  EXPECT_EQ(theirs->username(), kPartner);

  // Gender and placeholder heads: the sender's own, the partner the other one.
  struct Case {
    int userGender;
    bool own;
    int gender;
    const char* head;
  };
  const Case cases[] = {
      {1, true, 1, "common_pic_boyhead"},
      {1, false, 2, "common_pic_girlhead"},
      {2, true, 2, "common_pic_girlhead"},
      {2, false, 1, "common_pic_boyhead"},
  };
  // The two messages stay the same through the loop and only the shared user changes, so the model
  // has to be made anew after each setGender. For user gender 1 the own row gives 1 with the boy's
  // head, and the partner's row gives 2 with the girl's.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.userGender << (c.own ? " own" : " partner"));
    setGender(c.userGender);
    const auto model = MessageModelManager::modelWithMessage(c.own ? own : partners);
    EXPECT_EQ(model->gender(), c.gender);
    EXPECT_EQ(model->defaulteHead(), QString::fromUtf8(c.head));
  }
}

TEST_F(KRChatRowModelsTest, CustomKindsFillTheirPayloadsAndCraftedExtIsIgnored) {
  const QJsonObject sticker{{"package", "p1"}, {"name", "a.gif"}, {"desc", "笑"}, {"url", "http://h/p1/a.gif"}, {"type", 3}};
  struct Case {
    const char* name;
    QJsonObject ext;
    int customType;
  };
  // The first three cases are read again by index further down, so new ones belong at the end.
  const Case cases[] = {
      {"sticker", {{"type", 1}, {"content", sticker}}, 1},
      {"invitation", {{"type", 2}, {"content", QJsonObject{{"theme", "1,2"}, {"time", 1700003600}, {"place", "湖边"}, {"content", "见"}, {"status", 3}}}}, 2},
      {"tip", {{"type", 3}, {"content", "对方已上线"}}, 3},
      // The row model follows the message's rule: both keys or no custom kind.
      {"type without content", {{"type", 2}}, 0},
      {"content without type", {{"content", QJsonObject{{"status", 1}}}}, 0},
      {"type as numeric text", {{"type", "2"}, {"content", QJsonObject{}}}, 2},
      {"type as an object", {{"type", QJsonObject{{"a", 1}}}, {"content", QJsonObject{}}}, 0},
      {"type beyond int", {{"type", 1e300}, {"content", QJsonObject{}}}, 0},
      {"unknown type", {{"type", 7}, {"content", "x"}}, 7},
  };
  // A type counts when it can be read as an int: the text "2" gives 2, while an object or 1e300
  // gives 0. An unknown 7 is kept as it is, but brings neither a sticker nor an invitation with
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto model = MessageModelManager::modelWithMessage(textWith(c.ext));
    EXPECT_EQ(model->customType(), c.customType);
    // The payload pointers are set only for their own kind, so code that reads them must look at
    // customType or test for null first.
    EXPECT_EQ(bool(model->expression()), c.customType == 1);
    EXPECT_EQ(bool(model->dating()), c.customType == 2);
  }

  const auto expression = MessageModelManager::modelWithMessage(textWith(cases[0].ext))->expression();
  // The fields stay JSON values instead of being turned into text, so a number such as the
  // sticker's type compares as a number.
  EXPECT_EQ(expression->package(), QJsonValue("p1"));
  EXPECT_EQ(expression->name(), QJsonValue("a.gif"));
  EXPECT_EQ(expression->desc(), QJsonValue("笑"));
  EXPECT_EQ(expression->url(), QJsonValue("http://h/p1/a.gif"));
  EXPECT_EQ(expression->type(), QJsonValue(3));

  const auto dating = MessageModelManager::modelWithMessage(textWith(cases[1].ext))->dating();
  EXPECT_EQ(dating->theme(), QJsonValue("1,2"));
  EXPECT_EQ(dating->dating_time(), QJsonValue(1700003600));
  EXPECT_EQ(dating->address(), QJsonValue("湖边"));
  EXPECT_EQ(dating->remark(), QJsonValue("见"));
  EXPECT_EQ(dating->status(), 3);
  // The whole line is compared, including the double blanks before some of the bars, so a change
  // in spacing fails here.
  EXPECT_EQ(dating->description(),
            QStringLiteral("DatingModel |  theme=1,2 | dating_time=1700003600  | address=湖边  | remark=见  | status=3"));
  EXPECT_EQ(dating->copy()->status(), 3);

  EXPECT_EQ(MessageModelManager::modelWithMessage(textWith(cases[2].ext))->systemMessage(), QStringLiteral("对方已上线"));

  // A crafted invitation: wrong types read as absent, a missing status as pending, "%1" stays text.
  const auto crafted = MessageModelManager::modelWithMessage(textWith(
      {{"type", 2},
       {"content", QJsonObject{{"theme", QJsonArray{1}}, {"time", "soon"}, {"place", "%1 %2"}, {"content", 5}}}}));
  // The checks below go through this pointer, so the test has to stop here if the invitation was
  // dropped.
  ASSERT_TRUE(crafted->dating());
  EXPECT_TRUE(crafted->dating()->theme().isUndefined());
  EXPECT_TRUE(crafted->dating()->dating_time().isUndefined());
  EXPECT_TRUE(crafted->dating()->remark().isUndefined());
  EXPECT_EQ(crafted->dating()->status(), 1);
  // The address holds "%1 %2" and is followed by two more values. Filled in by chained
  // QString::arg calls, those markers would swallow the remark and the status; here they must come
  // out unchanged.
  EXPECT_EQ(crafted->dating()->description(),
            QStringLiteral("DatingModel |  theme=(null) | dating_time=(null)  | address=%1 %2  | remark=(null)  | status=1"));
  // Content that is a text: an invitation with nothing in it, a sticker with nothing in it, a tip from a dictionary.
  EXPECT_EQ(MessageModelManager::modelWithMessage(textWith({{"type", 2}, {"content", "x"}}))->dating()->status(), 1);
  // The package is a number and the type an object. The sticker itself still exists, only with
  // both fields undefined.
  const auto emptySticker = MessageModelManager::modelWithMessage(
      textWith({{"type", 1}, {"content", QJsonObject{{"package", 9}, {"type", QJsonObject{}}}}}))->expression();
  EXPECT_TRUE(emptySticker->package().isUndefined());
  EXPECT_TRUE(emptySticker->type().isUndefined());
  EXPECT_EQ(MessageModelManager::modelWithMessage(textWith({{"type", 3}, {"content", QJsonObject{}}}))->systemMessage(),
            QString());
  // A custom ext on a picture is no custom kind.
  auto picture = messageWith(std::make_shared<clients::IMImageMessageBody>(), kPartner, cases[1].ext);
  // This is the ext that gives 2 on a text message; on a picture body it has to give 0.
  EXPECT_EQ(MessageModelManager::modelWithMessage(picture)->customType(), 0);
}

TEST_F(KRChatRowModelsTest, AttachmentKindsCarrySizesPathsAndPictures) {
  const QString thumb = sandboxRoot() + QStringLiteral("/thumb.png");
  // The file is 12 by 8, unlike either size declared on the body below, so a picture of that size
  // can only have been read from this file.
  QImage pixels(12, 8, QImage::Format_RGB32);
  pixels.fill(Qt::red);
  ASSERT_TRUE(pixels.save(thumb));

  auto image = std::make_shared<clients::IMImageMessageBody>();
  image->setSize(QSizeF(640, 480));
  image->setThumbnailSize(QSizeF(120, 90));
  image->setLocalPath(QStringLiteral("/l/a.jpg"));
  image->setThumbnailLocalPath(thumb);
  image->setRemotePath(QStringLiteral("http://files/a.jpg"));
  // The user's own picture is shown from the phone: image() is filled from the thumbnail file and
  // there is no remote address to load.
  const auto own = MessageModelManager::modelWithMessage(messageWith(image, kMe));
  EXPECT_EQ(own->type(), 2);
  EXPECT_EQ(own->size(), (ui::Size{640, 480}));
  EXPECT_EQ(own->thumbnailSize(), (ui::Size{120, 90}));
  EXPECT_EQ(own->localPath(), QStringLiteral("/l/a.jpg"));
  EXPECT_EQ(own->remotePath(), QStringLiteral("http://files/a.jpg"));
  ASSERT_TRUE(own->image());
  EXPECT_EQ(own->image()->size(), (ui::Size{12, 8}));
  EXPECT_FALSE(own->imageRemoteURL());
  EXPECT_TRUE(own->hasFileData());
  // The same body sent by the partner turns this round: no image(), but the thumbnail and the
  // remote address from which the full picture can be loaded.
  const auto theirs = MessageModelManager::modelWithMessage(messageWith(image, kPartner));
  EXPECT_FALSE(theirs->image());
  EXPECT_TRUE(theirs->thumbnailImage());
  EXPECT_EQ(theirs->imageRemoteURL(), QUrl("http://files/a.jpg"));

  auto video = std::make_shared<clients::IMVideoMessageBody>();
  video->setSize(QSizeF(480, 360));
  video->setThumbnailLocalPath(thumb);
  video->setLocalPath(QStringLiteral("/l/v.mp4"));
  video->setRemotePath(QStringLiteral("http://files/v.mp4"));
  const auto clip = MessageModelManager::modelWithMessage(messageWith(video, kPartner));
  EXPECT_EQ(clip->type(), 3);
  // The clip was given no thumbnail size, so the model falls back on the size of the video, 480 by
  // 360.
  EXPECT_EQ(clip->thumbnailSize(), (ui::Size{480, 360}));
  // For a video the model's localPath is the thumbnail's path, not the /l/v.mp4 of the body; code
  // that wants to play the clip must not take it from here.
  EXPECT_EQ(clip->localPath(), thumb);
  EXPECT_TRUE(clip->image());
  // Both getters return one and the same picture.
  EXPECT_EQ(clip->image(), clip->thumbnailImage());

  // A missing thumbnail file gives no picture: the cell shows its placeholder.
  video->setThumbnailLocalPath(sandboxRoot() + QStringLiteral("/gone.png"));
  EXPECT_FALSE(MessageModelManager::modelWithMessage(messageWith(video, kPartner))->image());

  const auto place = MessageModelManager::modelWithMessage(messageWith(
      std::make_shared<clients::IMLocationMessageBody>(31.2, 121.4, QStringLiteral("上海")), kPartner));
  EXPECT_EQ(place->type(), 4);
  EXPECT_EQ(place->address(), QStringLiteral("上海"));
  EXPECT_DOUBLE_EQ(place->latitude(), 31.2);
  EXPECT_DOUBLE_EQ(place->longitude(), 121.4);
  // A place has an address and coordinates but no file, so like a text it reports no file data.
  EXPECT_FALSE(place->hasFileData());

  const auto command = MessageModelManager::modelWithMessage(
      messageWith(std::make_shared<clients::IMCommandMessageBody>(QStringLiteral("heartCommand")), kPartner));
  EXPECT_EQ(command->type(), 7);
}

TEST_F(KRChatRowModelsTest, VoiceRowsReadIsPlayedAndAMessageWithoutExtGetsOne) {
  // One voice body serves all the messages below; only their ext differs.
  auto voice = std::make_shared<clients::IMVoiceMessageBody>();
  voice->setDuration(7);
  voice->setLocalPath(QStringLiteral("/l/v.amr"));
  voice->setRemotePath(QStringLiteral("http://files/v.amr"));
  struct Case {
    const char* name;
    std::optional<QJsonObject> ext;
    bool played;
  };
  // The flag is read as a boolean or a number, so 1 counts as played. A text does not, not even
  // "YES", and a missing key means not played.
  const Case cases[] = {
      {"played", QJsonObject{{"isPlayed", true}}, true},
      {"not played", QJsonObject{{"isPlayed", false}}, false},
      {"number", QJsonObject{{"isPlayed", 1}}, true},
      {"text is no boolean", QJsonObject{{"isPlayed", "YES"}}, false},
      {"empty ext", QJsonObject{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new message for each case, because making a model can write to the message's ext.
    auto m = messageWith(voice, kPartner, c.ext);
    const auto model = MessageModelManager::modelWithMessage(m);
    EXPECT_EQ(model->isPlayed(), c.played);
    EXPECT_EQ(m->ext(), c.ext);  // an ext that is there is only read
  }
  // Without an ext, making the model stores one with isPlayed false in the message itself. The
  // "empty ext" case above differs: its ext exists, so it stays empty.
  auto bare = messageWith(voice, kPartner);
  const auto model = MessageModelManager::modelWithMessage(bare);
  EXPECT_EQ(bare->ext(), (QJsonObject{{"isPlayed", false}}));
  EXPECT_FALSE(model->isPlayed());
  EXPECT_EQ(model->time(), 7);
  EXPECT_EQ(model->chatVoice(), voice);
  EXPECT_EQ(model->localPath(), QStringLiteral("/l/v.amr"));
  EXPECT_EQ(model->remotePath(), QStringLiteral("http://files/v.amr"));
  // Undefined, not JSON null: the two are different values to QJsonValue and would not compare
  // equal.
  EXPECT_EQ(model->systemContent(), QJsonValue(QJsonValue::Undefined));
}

TEST_F(KRChatRowModelsTest, RowHeightsFollowTheCustomKindOfTheMessage) {
  // {"type": 2} alone is no invitation: it is measured as the text it is.
  const auto bare = MessageModelManager::modelWithMessage(*textWith({{"type", 2}}));
  // An empty content object is enough to make it an invitation, since only the presence of both
  // keys counts.
  const auto invitation = MessageModelManager::modelWithMessage(*textWith({{"type", 2}, {"content", QJsonObject{}}}));
  // An invitation's row is 230 points high even with nothing in it; the plain text row only has to
  // stay below that.
  EXPECT_DOUBLE_EQ(KRChatViewCell::heightForRowAtIndexPath(*invitation), 230);
  EXPECT_LT(KRChatViewCell::heightForRowAtIndexPath(*bare), 230);
}

}  // namespace
