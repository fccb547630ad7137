// What the couple stand-in creates, read back by a signed-in phone through its own roads: a note of every kind
// posted as the composer posts it, kept by the writer's phone from the service's answer and by a fresh store from
// the synchronisation (the partner's road), must pass the memories' day-list query; an anniversary the partner
// edits stays its adder's; a comment notice on a posted note names the note's text.
#include "tests/Classes/notes/FeedFixture.h"

#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRInfo.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/Model/KRRestVideo.h"
#include "standin/couple/SyncRoutes.h"

#include <httplib.h>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class RecordsOnThePhone : public FeedScreens {
 protected:
  [[nodiscard]] static QString host() { return KRCloudStoreUtils::downloadHostForBucket(QStringLiteral("yunjianji")); }
  [[nodiscard]] static qint64 now() { return qint64(fnd::Date::now().timeIntervalSince1970()); }
  // Today's bounds as the memories take them.
  [[nodiscard]] static std::pair<qint64, qint64> today() {
    const fnd::Date start = NSDate_Extension::getDateZeroTime(fnd::Date::now());
    return {qint64(start.timeIntervalSince1970()),
            qint64(NSDate_Extension::nextDay(start).timeIntervalSince1970())};
  }

  template <typename Resource>
  static std::shared_ptr<Resource> stored(const QString& path, const QString& description = {}) {
    auto r = std::make_shared<Resource>();
    r->setHost(host());
    r->setPath(path);
    if (!description.isEmpty()) r->setDesc(description);
    return r;
  }
  static std::shared_ptr<KRRestNote> note(KRNoteResourceType type, std::vector<std::shared_ptr<KRRestResource>> list,
                                          int mood = 0) {
    auto n = std::make_shared<KRRestNote>();
    n->setResource_type(static_cast<int>(type));
    n->setResource(std::move(list));
    n->setMood(mood);
    n->setEvent_happen_datetime(now());
    return n;
  }

  // The day list of today as the memories query it, by id.
  [[nodiscard]] static std::map<qint64, std::shared_ptr<KRNote>> dayList() {
    const auto [start, end] = today();
    std::map<qint64, std::shared_ptr<KRNote>> out;
    for (const auto& row : engine()->selectModel<KRNote>(KRStoreCatalogue::memoryNotesOfDay(start, end, 100)).value_or(
             std::vector<std::shared_ptr<KRNote>>{})) {
      out[fnd::integerValueOf(row->id())] = row;
    }
    return out;
  }

  // A fresh store filled by the synchronisation, as the partner's phone (or this one signed in again) fills it;
  // true once `filled` holds.
  bool syncIntoAFreshStore(const std::function<bool()>& filled) {
    if (!waitUntil([] { return KRDataSyncManager::shareManager()->state() == 0; })) return false;
    engine()->rebuild();
    KRDataSyncManager::shareManager()->syncData();
    return waitUntil(filled);
  }

  // Posts as the composer does; the id of the note the service stored.
  qint64 post(const std::shared_ptr<KRRestNote>& n) {
    heard_.clear();
    if (fnd::integerValueOf(n->resource_type()) == KRNoteResourceTypeChatRecord) {
      drawer_->postReadyNote(n, nullptr);
    } else {
      drawer_->postNote(n);
    }
    qint64 id = 0;
    EXPECT_TRUE(waitUntil([&] {
      for (const auto& h : heard_) {
        if (h.name == kKRRefreshFeedNotification && h.operation == KRRefreshOperationNotePosted) {
          id = h.userInfo.value(QStringLiteral("data")).toMap().value(QStringLiteral("id")).toLongLong();
        }
      }
      return id > 0;
    }));
    return id;
  }

  // The partner's own request, as her phone sends it.
  QJsonObject partner(const char* method, const QString& path, const QJsonObject& body = {}) {
    if (herToken_.isEmpty()) herToken_ = standin_->issueTokens(couple_.femaleId).accessToken;
    httplib::Client client("127.0.0.1", standin_->service().port());
    const QString target = QStringLiteral("%1?udid=ios_test&access_token=%2").arg(path, herToken_);
    const auto reply = std::string(method) == "GET"
                           ? client.Get(target.toStdString())
                           : client.Post(target.toStdString(), QJsonDocument(body).toJson().toStdString(),
                                         "application/json");
    EXPECT_TRUE(reply);
    return reply ? QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object() : QJsonObject();
  }

  QString herToken_;
};

TEST_F(RecordsOnThePhone, NotesOfEveryKindStayInTheirDaysListOnTheWritersAndTheSynchronisedStore) {
  struct Kind {
    const char* name;
    std::shared_ptr<KRRestNote> note;
    QString text;
  };
  auto video = stored<KRRestVideo>(QStringLiteral("video_1.mp4"), QStringLiteral("海边的风"));
  video->setWidth(480);
  video->setHeight(480);
  video->setLength(3);
  auto voice = stored<KRRestAudio>(QStringLiteral("audio_1.amr"), QStringLiteral("晚安曲"));
  voice->setLength(4);
  auto picture = stored<KRRestImage>(QStringLiteral("image_1.jpg"), QStringLiteral("早餐"));
  picture->setWidth(40);
  picture->setHeight(30);
  std::vector<std::shared_ptr<KRRestResource>> three;
  for (int i = 0; i < 3; ++i) {
    auto p = stored<KRRestImage>(QStringLiteral("image_s%1.jpg").arg(i), i == 0 ? QStringLiteral("三张") : QString());
    p->setWidth(40);
    p->setHeight(30);
    three.push_back(p);
  }
  auto text = std::make_shared<KRRestText>();
  text->setContent(QStringLiteral("外滩散步"));
  auto placed = note(KRNoteResourceTypeText, {text}, 1);
  placed->setLocation(QStringLiteral("31.240000:121.490000"));
  placed->setLocation_name(QStringLiteral("上海·外滩"));
  auto line = std::make_shared<KRRestChatMessage>(QJsonObject{
      {"msgid", "m1"},
      {"timestamp", now() * 1000},
      {"from", QString::number(couple_.maleId)},
      {"to", QString::number(couple_.femaleId)},
      {"body", QJsonObject{{"type", 1}, {"msg", "明天见"}}}});
  const std::vector<Kind> kinds{
      {"text with a place", placed, QStringLiteral("外滩散步")},
      {"one picture", note(KRNoteResourceTypeImage, {picture}, 2), QStringLiteral("早餐")},
      {"voice", note(KRNoteResourceTypeAudio, {voice}), QStringLiteral("晚安曲")},
      {"video", note(KRNoteResourceTypeVideo, {video}), QStringLiteral("海边的风")},
      {"three pictures with a mood", note(KRNoteResourceTypeMultiImage, three, 4), QStringLiteral("三张")},
      {"saved chat", note(KRNoteResourceTypeChatRecord, {line}), QString()},
  };
  std::map<qint64, const Kind*> posted;
  for (const Kind& kind : kinds) {
    const qint64 id = post(kind.note);
    ASSERT_GT(id, 0) << kind.name;
    posted[id] = &kind;
  }

  // The writer's own rows (from the service's answers), then the rows the synchronisation writes.
  for (const char* road : {"writer", "synchronised"}) {
    if (std::string(road) == "synchronised") {
      ASSERT_TRUE(syncIntoAFreshStore(
          [&] { return engine()->selectCountModel<KRNote>() >= static_cast<int>(posted.size()); }));
    }
    const auto listed = dayList();
    for (const auto& [id, kind] : posted) {
      const auto it = listed.find(id);
      ASSERT_NE(it, listed.end()) << road << ": " << kind->name;
      const KRRestNote read(*it->second);
      EXPECT_EQ(fnd::integerValueOf(read.owner_user_id()), couple_.maleId) << road << ": " << kind->name;
      EXPECT_EQ(read.gender(), 1) << road << ": " << kind->name;
      EXPECT_EQ(fnd::integerValueOf(read.event_happen_datetime()),
                fnd::integerValueOf(kind->note->event_happen_datetime()))
          << road << ": " << kind->name;
      EXPECT_EQ(fnd::integerValueOf(read.mood()), fnd::integerValueOf(kind->note->mood())) << road << ": " << kind->name;
      if (!kind->text.isEmpty()) EXPECT_EQ(read.text().toString(), kind->text) << road << ": " << kind->name;
      EXPECT_EQ(read.resource().size(), kind->note->resource().size()) << road << ": " << kind->name;
    }
    const KRRestNote walk(*listed.at(posted.begin()->first));
    EXPECT_EQ(walk.location_name().toString(), QStringLiteral("上海·外滩")) << road;
  }
}

TEST_F(RecordsOnThePhone, APartnersEditOfAnAnniversaryLeavesItWithWhoAddedIt) {
  const QString day = NSDate_Extension::getDateString(fnd::Date::now());
  bool saved = false;
  KRHttpApi::apiFavoriteSingleWithData(
      QJsonObject{{"date", day}, {"favorite_type", "53"}, {"description", QStringLiteral("在一起")}},
      QStringLiteral("POST"))
      ->requestWithSuccess([&](const QJsonValue&) { saved = true; },
                           [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
  ASSERT_TRUE(waitUntil([&] { return saved; }));
  const QJsonObject edited = partner("POST", QStringLiteral("/api/v2/user/%1/favorite/").arg(couple_.femaleId),
                                     {{"date", day}, {"favorite_type", "53"}, {"description", QStringLiteral("在一起啦")}});
  ASSERT_EQ(edited.value("ret").toInt(-1), 0);

  ASSERT_TRUE(syncIntoAFreshStore([] { return engine()->selectCountModel<KRFavorite>() > 0; }));
  const int number = NSDate_Extension::dateToDateNumber(fnd::Date::now());
  const auto rows = engine()->selectModel<KRFavorite>(KRStoreCatalogue::favoriteOfDay(number)).value_or(
      std::vector<std::shared_ptr<KRFavorite>>{});
  ASSERT_EQ(rows.size(), 1u);
  const KRRestFavorite read(*rows.front());
  EXPECT_EQ(read.desc().toString(), QStringLiteral("在一起啦"));
  EXPECT_EQ(fnd::integerValueOf(read.owner_user_id()), couple_.maleId);
  EXPECT_EQ(read.gender(), 1);
}

TEST_F(RecordsOnThePhone, ACommentNoticeOnAPostedNoteNamesTheNotesText) {
  auto text = std::make_shared<KRRestText>();
  text->setContent(QStringLiteral("今天的晚霞"));
  const qint64 id = post(note(KRNoteResourceTypeText, {text}));
  ASSERT_EQ(partner("POST", QStringLiteral("/api/v2/note/%1/comment/").arg(id),
                    {{"content", QStringLiteral("好美")}, {"comment_to_comment_id", "0"}})
                .value("ret")
                .toInt(-1),
            0);

  KRMessageCenter::shareCenter()->fetchKRMessages();
  std::shared_ptr<KRMessage> notice;
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& row : engine()->selectModel<KRMessage>(KRStoreCatalogue::messagesOfType(2)).value_or(
             std::vector<std::shared_ptr<KRMessage>>{})) {
      if (fnd::integerValueOf(row->msg_to_content_id()) == id) notice = row;
    }
    return notice && fnd::integerValueOf(notice->msg_to_content_id()) == id;
  }));
  EXPECT_EQ(notice->subContent().toString(), QStringLiteral("今天的晚霞"));
}

// A date the partner makes while this phone is away, with no push to tell of it, is in the feed the next time the
// feed starts from its cached list (a launch, a sign-in): the date moved the couple's update count, so the
// synchronisation behind that start finds a change and the list is fetched again.
TEST_F(RecordsOnThePhone, ADateMadeWhileThePhoneWasAwayIsListedWhenItsFeedStartsAgain) {
  // The feed has a list to keep: a note of this morning.
  (void)serviceNote(now() - 3600, QStringLiteral("早安"));
  refresh();
  const auto level = [this] {
    const auto info = engine()->selectOneModel<KRInfo>(KRStoreCatalogue::infoRow());
    return KRDataSyncManager::shareManager()->state() == 0 && info &&
           info->last_update_count().toInteger() ==
               standin::SyncRoutes::currentUpdateCount(standin_->database(), couple_.loversId);
  };
  if (!level()) KRDataSyncManager::shareManager()->syncData();
  ASSERT_TRUE(waitUntil(level));
  ASSERT_TRUE(cached().has_value());

  const QJsonObject made = partner("POST", QStringLiteral("/api/v2/user/%1/dating/").arg(couple_.femaleId),
                                   {{"theme", "1"}, {"dating_time", now() + 86400}, {"address", QStringLiteral("湖边")},
                                    {"remark", QStringLiteral("约吧")}});
  ASSERT_EQ(made.value("ret").toInt(-1), 0);
  const qint64 date = made.value("data").toObject().value("id").toInteger();

  // The interface goes and comes again, as a sign-out and a sign-in (or a new launch) make it.
  window_->setRootViewController(nullptr);
  drawer_->reset();
  buildInterface();
  EXPECT_TRUE(waitUntil([&] {
    for (int i = 0; i < static_cast<int>(feed_->models().size()); ++i) {
      const auto item = feed_->feedAt(i);
      if (item && item->content_type().toInt() == 4 && item->content_id().toVariant().toLongLong() == date) return true;
    }
    return false;
  })) << "the synchronisation's change count " << KRDataSyncManager::shareManager()->lastSyncDelta()
      << ", the feed's rows " << kinds();
}

}  // namespace
