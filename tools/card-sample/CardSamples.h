/*
 * Fills model objects with sample content, some through setters and some from JSON, and passes
 * each to the shared layout manager, keeping the resulting layout info under a family name. The
 * helpers in detail make the models and cards() lays them out. The accounts are process-wide
 * state, so setUpAccounts goes before cards() and clearAccounts after the cards are done with. The
 * layout happens inside cards(), so the screen has to be configured first, and another width needs
 * another call. Times are offsets from the current clock, not fixed dates.
 */
#pragma once

// One card of every family the layout manager builds, laid out at the main screen's current width, with texts a
// couple would write: Chinese and Latin runs, emoticons, links, coloured runs, places, counts and long names.
// The card sample draws them; the card drawing test checks them with the real fonts.

#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRRestComment.h"
#include "Classes/Model/KRRestDating.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestQuote.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/Model/community/OMRestBud.h"
#include "Classes/Model/community/OMRestGeneralBud.h"
#include "Classes/Model/community/OMRestRankModel.h"
#include "Classes/Model/community/OMRestSystemMessage.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/Model/community/OMRestUserMessage.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Platform/Foundation/Clock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <vector>

namespace cardsample {

// The info must not be null: the card sample calls size() and items() on it without a check.
struct Card {
  QString family;
  std::shared_ptr<KRLayoutInfo> info;
};

// The couple and the community user the cards are drawn for; `clearAccounts` undoes it.
inline void setUpAccounts() {
  auto account = KRUserInfo::shareInfo();
  // These ids are repeated in the models below: the chat messages go from 8 to 7, and the
  // comment's owner is 8.
  account->setMe(std::make_shared<KRRestUser>(
      QJsonObject{{"id", 7}, {"gender", 1}, {"avatar", QJsonObject{{"host", "h"}, {"path", "me.jpg"}}}}));
  account->setOther(std::make_shared<KRRestUser>(
      QJsonObject{{"id", 8}, {"gender", 2}, {"avatar", QJsonObject{{"host", "h"}, {"path", "other.jpg"}}}}));
  // The community has its own user id, apart from 7 and 8 above; the author of the "bud-mine" card
  // carries the same 501.
  OMCacheManager::shareManager()->setCurrentUserIdProvider([] { return QJsonValue(501); });
}

// Both managers are shared instances, so accounts left in them would still be there for whatever
// runs next in the process, such as another test.
inline void clearAccounts() {
  OMCacheManager::shareManager()->clearMemory();
  OMCacheManager::shareManager()->setCurrentUserIdProvider(nullptr);
  KRUserInfo::shareInfo()->clear();
}

namespace detail {

// Chinese literals need the UTF-8 decoding: read as Latin-1, the three bytes of one character
// would become three wrong ones. Family names are plain ASCII, so cards() can use fromLatin1 for
// them.
inline QString u8(const char* text) { return QString::fromUtf8(text); }

// Cuts the clock's value to a whole number, the form in which the setters and the JSON below take
// their timestamps.
inline qint64 now() { return qint64(fnd::Clock::now()); }

// Also the base of the chat and picture notes: cards() passes an empty text there and then
// replaces both the resource type and the resource list, while the place, times and comment count
// stay.
inline std::shared_ptr<KRRestNote> textNote(const QString& text) {
  auto note = std::make_shared<KRRestNote>();
  note->setIsLocal(false);
  // The type has to match the class of the resources set with it: here 1 goes with KRRestText, and
  // cards() pairs 6 with chat messages and 5 with pictures.
  note->setResource_type(1);
  note->setLast_update_timestamp(now() - 3600);
  note->setEvent_happen_datetime(now() - 7200);
  note->setLocation_name(u8("上海·外滩"));
  note->setComments_count(12);
  auto resource = std::make_shared<KRRestText>();
  resource->setContent(text);
  note->setResource({resource});
  return note;
}

// The index only makes the paths differ (p0.jpg, p1.jpg); size and time are the same for each
// picture. An empty description is allowed, as the dates use it.
inline std::shared_ptr<KRRestImage> picture(int i, const QString& desc) {
  auto image = std::make_shared<KRRestImage>();
  image->setHost(QStringLiteral("media.example"));
  image->setPath(QStringLiteral("p%1.jpg").arg(i));
  image->setWidth(800);
  image->setHeight(600);
  image->setDesc(desc);
  image->setEvent_happen_datetime(now() - 86400 * 3);
  return image;
}

// The count and the list both come from `pictures`, so they cannot disagree; 0 gives an empty
// list. Whether the date is ahead or past depends on `when` alone.
inline std::shared_ptr<KRRestDating> dating(qint64 when, const QString& memory, int pictures) {
  auto d = std::make_shared<KRRestDating>();
  d->setRemark(u8("一起去看海，顺便拍日落"));
  d->setTheme(QStringLiteral("1"));
  d->setAddress(u8("浦东新区滨江大道二八七八号"));
  d->setDating_time(when);
  d->setContent(memory);
  d->setImage_count(pictures);
  std::vector<std::shared_ptr<KRRestImage>> list;
  for (int i = 0; i < pictures; ++i) list.push_back(picture(i, QString()));
  d->setImages(list);
  return d;
}

inline QJsonObject budJson() {
  QJsonArray subs;
  const char* const replies[] = {"说得对[/开心]", "我也想去 {url:http://example.com/sea,text:看海}", "好呀好呀",
                                 "下次一起"};
  // The bound is written out, so a change to the number of replies must be made here too. For i =
  // 1 the reply has id 101, answers reply 100, is 1200 seconds old and comes from user 10; the
  // others answer no reply.
  for (int i = 0; i < 4; ++i) {
    subs.append(QJsonObject{{"id", 100 + i},
                            {"content", u8(replies[i])},
                            {"to_sub_comment_id", i == 1 ? 100 : 0},
                            {"create_timestamp", now() - 600 * (i + 1)},
                            {"user", QJsonObject{{"id", 9 + i}, {"pre", u8("甜甜的")}, {"suf", u8("小熊")}}}});
  }
  // The count says 6 while the list holds 4 replies, so the layout meets a bud with more replies
  // than it was given.
  return QJsonObject{{"id", 70},
                     {"level", 4},
                     {"content", u8("我们第一次旅行也是去的海边，那天风很大，Mike 把帽子吹掉了[/大笑]")},
                     {"praise_count", 27},
                     {"hot_mark", 1},
                     {"create_timestamp", now() - 5400},
                     {"sub_comments", subs},
                     {"sub_comment_count", 6},
                     {"user", QJsonObject{{"id", 9}, {"pre", u8("爱吃")}, {"suf", u8("西瓜")}, {"gender", 2}}}};
}

// The content carries a coloured run and an emoticon in the middle of a sentence, while title and
// summary are plain. cards() parses this once and lays the tree out in four forms.
inline QJsonObject treeJson() {
  return QJsonObject{{"id", 9101},
                     {"title", u8("第一次一起旅行去哪里比较好？求推荐")},
                     {"summary", u8("想找一个人少、能看海的地方，预算不高")},
                     {"content", u8("我们在一起一年了，想趁假期出去走走。{text:预算三千以内,color:#ff6699}，"
                                    "最好有海，有好吃的[/馋] 大家有推荐吗？")},
                     {"score", 12},
                     {"comments_count", 128},
                     {"in_collection", 1},
                     {"last_reply_timestamp", now() - 300},
                     {"create_timestamp", now() - 86400},
                     {"block", QJsonObject{{"name", u8("旅行")}}},
                     {"user", QJsonObject{{"id", 777}, {"gender", 1}, {"pre", u8("爱看海")}, {"suf", u8("的猫")}}}};
}

}  // namespace detail

// Every family, in the order the sample draws them.
inline std::vector<Card> cards() {
  using namespace detail;
  const auto manager = KRLayoutManager::shareManager();
  std::vector<Card> out;
  // Takes the finished layout, so the order of the calls below is the order in which the cards are
  // drawn.
  const auto add = [&](const char* family, std::shared_ptr<KRLayoutInfo> info) {
    out.push_back({QString::fromLatin1(family), std::move(info)});
  };

  const auto text = textNote(u8("今天一起去看了电影，晚上吃了火锅[/开心] Then we walked home along the river. "
                                "{text:纪念日快乐,color:#ff6699} 记得带伞 {url:http://example.com/w,text:天气预报}"));
  // Set before the first layout, because the same note is laid out three times: as a feed card, a
  // memory card and a detail card.
  text->setType(20);
  add("note-feed", manager->layoutWithNewFeedModel(KRRestFeed::initWithNote(*text)));
  add("note-memory", manager->layoutWithNoteModel(*text));
  add("note-detail", manager->layoutWithDetailNoteModel(*text));

  auto chat = textNote(QString());
  chat->setType(20);
  chat->setResource_type(6);
  std::vector<std::shared_ptr<KRRestResource>> messages;
  for (int i = 0; i < 3; ++i) {
    // Sender and receiver are strings here, though the accounts hold the same ids as numbers.
    messages.push_back(std::make_shared<KRRestChatMessage>(QJsonObject{
        {"msgid", QString::number(i)}, {"from", "8"}, {"to", "7"}, {"body", QJsonObject{{"type", 5}, {"length", 3}}}}));
  }
  chat->setResource(messages);
  add("note-feed-chat", manager->layoutWithNewFeedModel(KRRestFeed::initWithNote(*chat)));

  auto grid = textNote(QString());
  grid->setResource_type(5);
  std::vector<std::shared_ptr<KRRestResource>> pictures;
  for (int i = 0; i < 5; ++i) pictures.push_back(picture(i, u8("海边的日落，风很大但是很开心[/开心]")));
  grid->setResource(pictures);
  add("note-feed-pictures", manager->layoutWithNewFeedModel(KRRestFeed::initWithNote(*grid)));

  add("album-media", manager->layoutWithVisibleMediaResourceModel(*picture(0, u8("第一次一起看日出，好冷但是好美"))));

  KRRestComment comment;
  comment.setType(1);
  comment.setContent(u8("下次还要一起去[/爱心] see you tonight"));
  comment.setOwner_user_id(8);
  comment.setCreate_timestamp(now() - 1800);
  add("comment", manager->layoutWithCommentModel(comment));

  KRRestFavorite favorite;
  favorite.setDesc(u8("第一次见面"));
  // The anniversary takes its date as a number; the quote below takes the same value as a string.
  favorite.setDate(19676);
  favorite.setStatus(31);
  favorite.setLast_update_timestamp(now() - 600);
  add("anniversary", manager->layoutWithNewFeedModel(KRRestFeed::initWithFavorite(favorite)));

  KRRestQuote quote;
  quote.setDate(QStringLiteral("19676"));
  quote.setContent(u8("爱不是彼此凝视，而是一起朝同一个方向看。"));
  add("quote", manager->layoutWithNewFeedModel(KRRestFeed::initWithQuote(quote)));

  // A feed with a content type and nothing else, so its layout has no content to rely on.
  auto unknown = std::make_shared<KRRestFeed>();
  unknown->setContent_type(77);
  add("undefined", manager->layoutWithNewFeedModel(unknown));

  // The upcoming date has no memory text and no pictures. The past one has both, and the same
  // object is shown again inside a feed below.
  const auto plan = dating(now() + 86400 * 2, QString(), 0);
  add("date-list", manager->layoutWithDatingModel(*plan));
  const auto past = dating(now() - 86400 * 2, u8("海风很舒服，我们在沙滩上坐到天黑[/开心]"), 5);
  add("date-detail", manager->layoutWithDetailDatingModel(*past));
  auto feedDate = std::make_shared<KRRestFeed>();
  feedDate->setContent_type(4);
  feedDate->setContent(past);
  add("date-feed", manager->layoutWithNewFeedModel(feedDate));

  const OMRestTree tree(treeJson());
  add("tree-grove", manager->layoutWithGroveTreeModel(tree));
  add("tree-profile", manager->layoutWithProfileTreeModel(tree));
  add("tree-recommend", manager->layoutWithRecommendTreeModel(tree));
  add("tree", manager->layoutWithTreeModel(tree));

  // One bud laid out twice, the flag being the only difference between "bud" and "bud-head".
  const OMRestBud bud(budJson());
  add("bud", manager->layoutWithBudModel(bud, true));
  add("bud-head", manager->layoutWithBudModel(bud, false));
  if (!bud.sub_comments().empty()) add("sub-bud", manager->layoutWithSubBudModel(*bud.sub_comments()[1]));
  const auto me = std::make_shared<OMRestUser>(QJsonObject{{"id", 501}, {"pre", u8("小")}, {"suf", u8("鱼")}});
  // The dictionary names no author, so the user is passed beside it.
  const auto mine = OMRestGeneralBud::initWithDictionary(
      QJsonObject{{"content", u8("我们去年去了厦门，鼓浪屿人有点多，但是环岛路骑车很舒服，推荐！")},
                  {"target", u8("第一次一起旅行去哪里比较好？")},
                  {"block_name", u8("旅行")},
                  {"create_timestamp", now() - 7200}},
      me);
  add("bud-mine", manager->layoutWithMyBudModel(*mine));

  // The two rank cards differ in the last argument as well as in the data: true goes with the
  // user's own row.
  add("rank-medal",
      manager->layoutWithRankModel(OMRestRankModel(QJsonObject{{"order", 1}, {"full_username", u8("爱看海·的猫")},
                                                               {"total_credit", 980}}),
                                   false));
  add("rank-me", manager->layoutWithRankModel(OMRestRankModel(QJsonObject{{"order", 27},
                                                                          {"full_username", u8("小·鱼")},
                                                                          {"total_credit", 90}}),
                                              true));

  // An unread reply with two nested parts: msg_to_content is what was answered, msg_content_detail
  // is the answer and its author. The notice below has its title and text at the top level
  // instead.
  const OMRestUserMessage reply(QJsonObject{
      {"msg_to_type", 1},
      {"is_read", 0},
      {"create_timestamp", now() - 900},
      {"msg_to_content", QJsonObject{{"id", 1}, {"summary", u8("第一次一起旅行去哪里比较好？求推荐")}}},
      {"msg_content_detail",
       QJsonObject{{"id", 2},
                   {"content", u8("去青岛吧，海很蓝，啤酒也好喝[/开心]")},
                   {"user", QJsonObject{{"id", 12}, {"pre", u8("甜甜的")}, {"suf", u8("小熊")}}}}}});
  add("message-reply", manager->layoutWithMessageModel(reply));
  const OMRestSystemMessage notice(QJsonObject{{"title", u8("社区公约更新")},
                                               {"content", u8("为了让大家有更好的交流环境，社区公约已更新，请查看。")},
                                               {"is_read", 0},
                                               {"create_timestamp", now() - 86400}});
  add("message-notice", manager->layoutWithMessageModel(notice));
  return out;
}

}  // namespace cardsample
