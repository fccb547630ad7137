/*
 * Drives the couple's feed inside the running main interface and checks what its rows and its
 * cover show, sound and open. Records go straight into the loopback service, a refresh brings them
 * into the feed, and a row is then found by its letter in kinds(), whose index is the row number.
 * Taps are sent at window points, so a row has to be scrolled into view and settled first. Places,
 * weather, location scripts, the image cache and the audio output are shared by the whole process,
 * so a test that changes them puts them back for the next one.
 */
#include "tests/Classes/notes/FeedFixture.h"

#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/chat/KRChatRecordView.h"
#include "Classes/chat/rows/MessageModel.h"
#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/discover/KRMessageCenterViewController.h"
#include "Classes/discover/KRWeatherManager.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/layout/KRLayoutSupport.h"
#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/memories/KRFavoriteCell.h"
#include "Classes/memories/KRFavorityDetailViewController.h"
#include "Classes/notes/KRCoverView.h"
#include "Classes/notes/KRMoodManager.h"
#include "Classes/notes/KRNoteCell.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/Clients/Map/MapSearch.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/LocationManager.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Media/AudioFile.h"
#include "Platform/Media/AudioOutput.h"
#include "Platform/Net/ImageCache.h"

namespace {

using KRLayoutSupport::integerOf;

// Registered while statics are initialised, so the services are known before gtest starts its run.
// gtest owns the environment and deletes it, so nothing here may do so.
const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

// Adds to the feed fixture what rows and the cover need: a tap on a row, the two partners' places,
// and anniversary records at the service.
class FeedRowsAndCoverTest : public FeedScreens {
 protected:
  // The places and the weather manager outlive a test. They are cleared before the base takes the
  // interface down, so the next test's cover does not start with this one's cities.
  void TearDown() override {
    setPlaces({}, {});
    KRWeatherManager::resetSharedForTests();
    FeedScreens::TearDown();
  }
  // Answers a window point in the lower left of the row, 30 in from its left edge and 12 above its
  // bottom: a row at y 200 with height 100 gives table y 288 before the conversion. It does not
  // scroll, so the point is only worth tapping when the row is in view.
  [[nodiscard]] ui::Point rowPoint(int row) const {
    const auto& table = feed_->tableView();
    const ui::Rect r = table->rectForRowAtIndexPath({row, 0});
    return table->convertPointToView({r.origin.x + 30, r.origin.y + r.size.height - 12}, nullptr);
  }
  // Scrolls the row into view and taps it.
  void tapRow(int row) {
    // Scrolling without animation and settling come before rowPoint, because the window point
    // depends on the scroll offset. The second settle lets the screen that the tap opens arrive
    // before the caller looks at the navigation stack.
    feed_->tableView()->scrollToRowAtIndexPath({row, 0}, ui::TableViewScrollPosition::Middle, false);
    settle();
    driver().tapAt(rowPoint(row));
    settle();
  }
  // Writes one name as both province and city for each partner. Empty strings mean that the place
  // is not known, which is how TearDown clears them.
  static void setPlaces(const QString& mine, const QString& partners) {
    auto places = KRLocationManager::shareManager();
    places->setProvince(mine);
    places->setCity(mine);
    places->setOtherProvince(partners);
    places->setOtherCity(partners);
  }
  // Stores an anniversary at the service and answers its record id, the id the feed's card later
  // carries. An owner of 0 stands for him; `when` serves as both creation and change time.
  qint64 serviceFavorite(const QString& date, const QString& text, qint64 when, qint64 owner = 0) {
    if (owner == 0) owner = couple_.maleId;
    // The owner stands in the body as well as in the record's user column below, so both have to
    // come from the same variable.
    const QJsonObject body{{"date", date}, {"type", 53}, {"favorite_type", 53}, {"description", text},
                           {"owner_user_id", owner}};
    return standin_->database().insert(
        "INSERT INTO records(kind, lovers_id, user_id, parent_id, body, create_timestamp, last_update_timestamp) "
        "VALUES('favorite', ?, ?, 0, ?, ?, ?)",
        {couple_.loversId, owner, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)), when,
         when});
  }
};

TEST_F(FeedRowsAndCoverTest, AnAnniversaryOpensItsDayWhoseDeleteLeavesTheFeedAndTheStore) {
  // An hour before the current time, so the activity never lies in the future of the feed.
  const qint64 when = qint64(fnd::Date::now().timeIntervalSince1970()) - 3600;
  const qint64 id = serviceFavorite(QStringLiteral("2015-05-20"), QStringLiteral("相识纪念"), when);
  const int day = NSDate_Extension::dateNumberFromDateString(QStringLiteral("2015-05-20"));
  // The phone's store holds it as the synchronisation writes it.
  KRRestFavorite stored(
      QJsonObject{{"id", id}, {"date", "2015-05-20"}, {"type", 53}, {"description", "相识纪念"}, {"status", 10}});
  // The row must carry the id the service gave. Without it the day screen would have no stored
  // favourite to show, and the count of 0 at the end would prove nothing.
  ASSERT_TRUE(engine()->insertModel(stored.toDBModel()));
  refresh();
  // With no anniversary in the feed, find gives npos, which becomes -1 as an int, so the check
  // below stops the test before a tap on a row that does not exist.
  const auto row = static_cast<int>(kinds().find('a'));
  ASSERT_GE(row, 0) << kinds();

  tapRow(row);
  const auto detail = std::dynamic_pointer_cast<KRFavorityDetailViewController>(feedNav()->topViewController());
  ASSERT_TRUE(detail);
  // Exactly one page event for one tap; a second would mean that the tap was handled twice.
  EXPECT_EQ(pageEvents().count("4_feed_click_favorite|"), 1);
  EXPECT_EQ(NSDate_Extension::dateToDateNumber(detail->date()), day);
  // The day screen fills its memory after it opens, and the delete below hands that favourite
  // over, so it has to be there first.
  ASSERT_TRUE(waitUntil([&] {
    return detail->tableView()->oneDayDataSource()->oneDayMemory().favorite != nullptr;
  }));

  // Deleting it (the day screen's own operation) removes it at the service, from the store and from the feed.
  detail->deleteFavoriteWithModel(detail->tableView()->oneDayDataSource()->oneDayMemory().favorite);
  // The delete travels to the service and back before the feed drops the row, hence a wait on the
  // rows and not a direct check.
  ASSERT_TRUE(waitUntil([&] {
    return kinds().find('a') == std::string::npos;
  }));
  // The path holds the service's own id, so this also shows that the stored row and the record
  // were taken as the same anniversary.
  EXPECT_EQ(requests(QStringLiteral("/api/v2/favorite/%1/").arg(id), "DELETE"), 1);
  EXPECT_EQ(engine()->selectCountModel<KRFavorite>(KRStoreCatalogue::favoritesOfDate(day)), 0);
  // Content type 2 is the anniversary, the "a" of kinds(). The cache is read apart from the rows
  // on screen, as a row left there could come back when the feed is next filled from it. An absent
  // cache counts as one without rows.
  for (const auto& cachedRow : cached().value_or(QJsonArray())) {
    EXPECT_NE(cachedRow.toObject().value("content_type").toInt(), 2);
  }
}

TEST_F(FeedRowsAndCoverTest, AnAnniversaryCardWearsItsOwnersHead) {
  const auto skin = KRSkinManager::shareInstance();
  struct Case {
    const char* what;
    qint64 owner;
    const char* placeholder;
  };
  const qint64 when = qint64(fnd::Date::now().timeIntervalSince1970()) - 3600;
  // Both owners run through the same steps, so the placeholder can only differ because of the
  // record's owner, not because of who is signed in.
  for (const Case& c : {Case{"his", couple_.maleId, "kCommonBoyDefaultHeadImage"},
                        Case{"hers", couple_.femaleId, "kCommonGirlDefaultHeadImage"}}) {
    SCOPED_TRACE(c.what);
    const qint64 id = serviceFavorite(QStringLiteral("2016-02-14"), QStringLiteral("情人节"), when, c.owner);
    refresh();
    const auto row = static_cast<int>(kinds().find('a'));
    ASSERT_GE(row, 0) << kinds();
    // The table hands out cells only for rows in view, so the row is brought there and laid out
    // before its card is asked for.
    feed_->tableView()->scrollToRowAtIndexPath({row, 0}, ui::TableViewScrollPosition::Middle, false);
    settle();
    const auto card = std::dynamic_pointer_cast<KRFavoriteCell>(feed_->tableView()->cellForRowAtIndexPath({row, 0}));
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->favorite());
    // Ties the card to the record of this round, before its head is judged.
    EXPECT_EQ(integerOf(card->favorite()->id()), id);
    const auto placeholder = skin->imageWithKey(QString::fromLatin1(c.placeholder));
    ASSERT_TRUE(placeholder);
    // Compares the image objects, not their pixels: the card has to use the very picture the skin
    // manager hands out for this key.
    EXPECT_EQ(card->headImageView()->image(), placeholder);
    EXPECT_EQ(card->headImageView()->frame(), ui::Rect(19, 19, 30, 30));

    // The shot shows the placeholder's middle in the middle of the round head, over the white card.
    const QImage shot = driver().screenshot(tempPath(QStringLiteral("anniversary-%1.png").arg(QLatin1String(c.what))));
    // Pixels of the shot per window point. A shot 750 wide of a window 375 wide gives 2, so the
    // window point (34, 50) is read at pixel (68, 100).
    const double scale = shot.width() / window_->bounds().width();
    const ui::Point centre = card->headImageView()->convertPointToView({15, 15}, nullptr);
    const QColor drawn = shot.pixelColor(int(centre.x * scale), int(centre.y * scale));
    const QImage& bitmap = placeholder->uprightBitmap();
    const QColor expected = bitmap.pixelColor(bitmap.width() / 2, bitmap.height() / 2);
    // The limit holds for the three channel differences together, which leaves room for the
    // rounding of scaling: 5, 4 and 3 add up to 12 and pass, 5, 5 and 3 do not.
    EXPECT_LE(std::abs(drawn.red() - expected.red()) + std::abs(drawn.green() - expected.green()) +
                  std::abs(drawn.blue() - expected.blue()),
              12)
        << drawn.name().toStdString() << " " << expected.name().toStdString();
    // Point (1, 1) of the 30-point square lies about 19.8 from its centre, beyond the radius of
    // 15, so a head clipped to a circle leaves the card's white there. A square head would show
    // the picture instead.
    const ui::Point corner = card->headImageView()->convertPointToView({1, 1}, nullptr);
    EXPECT_EQ(shot.pixelColor(int(corner.x * scale), int(corner.y * scale)), QColor(Qt::white));

    // The same anniversary handed over bare gives the same card.
    auto bare = KRFeedFramedCell::create<KRFavoriteCell>(QStringLiteral("FavoriteFeedCell"));
    // Here the layout's model is the favourite itself instead of the feed's activity around it;
    // owner, head and size must come out the same.
    const auto favorite = card->favorite();
    auto info = std::make_shared<KRLayoutInfo>();
    info->setModel(favorite);
    bare->setInfo(KRLayoutManager::shareManager()->layoutWithFeedFavoriteModel(*favorite, info));
    EXPECT_EQ(bare->favorite(), favorite);
    EXPECT_EQ(bare->headImageView()->image(), placeholder);
    EXPECT_EQ(bare->info()->size(), card->info()->size());
    // Clears the round's record, so that in the next round the first "a" in the feed is that
    // round's own anniversary and not this one.
    standin_->database().exec("DELETE FROM records WHERE kind = 'favorite'");
  }
}

// The album's bar items leave with it: the feed's own message button takes the touch again.
TEST_F(FeedRowsAndCoverTest, AfterTheAlbumIsPoppedTheMessageButtonOpensTheMessageCentre) {
  feedNav()->pushViewController(std::make_shared<KRAlbumViewController>(), true);
  settle();
  ASSERT_TRUE(std::dynamic_pointer_cast<KRAlbumViewController>(feedNav()->topViewController()));
  const auto bar = feedNav()->navigationBar();
  // Present while the album is on top; its absence after the pop is only worth checking when it
  // was there before.
  ASSERT_TRUE(bar->backButtonView());
  driver().tap(bar->backButtonView());
  settle();
  ASSERT_EQ(feedNav()->topViewController(), feed_);
  EXPECT_FALSE(bar->backButtonView());
  const auto button = feed_->messageItem()->customView();
  // The feed's button must be back among the bar's right views before it is tapped, which keeps a
  // wrong bar apart from a tap that goes astray.
  ASSERT_TRUE(std::find(bar->rightViews().begin(), bar->rightViews().end(), button) != bar->rightViews().end());
  driver().tap(button);
  settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<KRMessageCenterViewController>(feedNav()->topViewController()));
}

TEST_F(FeedRowsAndCoverTest, ATapInACardsSavedChatOpensTheNote) {
  // Note times are in seconds, message times in milliseconds: the saved message below carries
  // 1500000000000.
  const qint64 when = 1500000000;
  QJsonArray messages;
  messages.append(QJsonObject{{"msgid", "p1"},
                              {"timestamp", when * 1000},
                              {"from", QString::number(couple_.maleId)},
                              {"to", "x"},
                              {"body", QJsonObject{{"type", 1}, {"msg", QStringLiteral("收藏的一句")}}}});
  // The note has no text of its own; the saved messages are merged into its body through `extra`.
  serviceNote(when, QString(), 6, {{"messages", messages}});
  refresh();
  const auto row = static_cast<int>(kinds().find('n'));
  ASSERT_GE(row, 0);
  settle();
  // The preview's bubbles raise their events with the card's row in the message.
  std::shared_ptr<KRChatRecordView> preview;
  // Visible cells can be of other kinds, so the cast picks the note cards and the row number picks
  // the one wanted.
  for (const auto& cell : feed_->tableView()->visibleCells()) {
    if (const auto note = std::dynamic_pointer_cast<KRNoteCell>(cell); note && note->row() == row) {
      preview = note->noteContentView()->chatRecordView();
    }
  }
  ASSERT_TRUE(preview);
  EXPECT_TRUE(preview->isDrawed());
  // The message is given nothing but the row's index path, so the note that opens has to be found
  // through the row and not through the chat content.
  auto message = std::make_shared<MessageModel>();
  message->setIndexPath(ui::IndexPath{row, 0});
  preview->routerEventWithName(kRouterEventChatCellBubbleTapEventName,
                               {{kRouterEventMessageKey, routerValueOfMessage(message)}});
  settle();
  const auto detail = std::dynamic_pointer_cast<KRNoteDetailViewController>(feedNav()->topViewController());
  ASSERT_TRUE(detail);
  // The detail must hold the id of the activity's content, the note, as read from the same feed
  // row.
  EXPECT_EQ(integerOf(detail->note_id()), integerOf(feed_->feedAt(row)->content_id()));
}

TEST_F(FeedRowsAndCoverTest, TheCoverShowsEachPartnersWeatherOrOneForTheirOneCity) {
  struct Case {
    const char* what;
    QString mine;
    QString partners;
    bool meShown;
    QString meName;
    bool otherShown;
  };
  // Earlier look-ups of the place (no place was set) end first.
  advance(KRLocationManager::kRequestTimeout + 1);
  for (const Case& c : std::vector<Case>{
           {"two cities", QStringLiteral("北京"), QStringLiteral("深圳"), true, QStringLiteral("我"), true},
           {"one city", QStringLiteral("上海"), QStringLiteral("上海"), true, QStringLiteral("我们"), false},
       }) {
    SCOPED_TRACE(c.what);
    // A fresh weather manager for each case, so that the answer for the two cities is not taken
    // for the one city that follows.
    KRWeatherManager::resetSharedForTests();
    setPlaces(c.mine, c.partners);
    const auto cover = feed_->coverView();
    cover->loadWeather();
    ASSERT_TRUE(waitUntil([&] {
      // The name is part of the wait because his view is already visible in the second case:
      // visibility alone would be true at once, while the view still reads "我" instead of "我们".
      return !cover->meWeatherView()->isHidden() && cover->meWeatherView()->nickname() == c.meName;
    }));
    EXPECT_EQ(cover->meWeatherView()->nickname(), c.meName);
    // The city by its marker, the degrees and the condition's icon.
    EXPECT_EQ(cover->meWeatherView()->placeLabel()->text(), c.mine);
    EXPECT_FALSE(cover->meWeatherView()->degreeLabel()->text().isEmpty());
    EXPECT_NE(cover->meWeatherView()->icon()->image(), nullptr);
    EXPECT_EQ(!cover->otherWeatherView()->isHidden(), c.otherShown);
    EXPECT_TRUE(cover->isShowWeather());
    if (c.otherShown) {
      // He reads her weather as "她", 65 points above his own.
      EXPECT_EQ(cover->otherWeatherView()->nickname(), QStringLiteral("她"));
      EXPECT_EQ(cover->meWeatherView()->frame().origin.y - cover->otherWeatherView()->frame().origin.y, 65);
    }
  }
}

// The partner's place can be known before mine (the profile came while the lock was up): the cover's first ask
// brings only her weather, it finds where we are, and its second ask shows both.
TEST_F(FeedRowsAndCoverTest, TheCoverShowsBothWeathersWhenThePartnersPlaceCameFirst) {
  advance(KRLocationManager::kRequestTimeout + 1);
  // Both scripts are emptied first and again at the end, as they belong to the process and not to
  // this test.
  fnd::LocationManager::resetScript();
  clients::MapSearch::resetScript();
  fnd::LocationManager::setAuthorizationStatus(fnd::AuthorizationStatus::AuthorizedWhenInUse);
  // The place the scripted search answers with, at the same coordinates as the fix delivered
  // further down.
  clients::MapSearch::setPlaces({{QStringLiteral("北京市"), QStringLiteral("北京市"), QStringLiteral("东城区"),
                                  QStringLiteral("东华门街道"), 39.91, 116.40, {}}});
  KRWeatherManager::resetSharedForTests();
  setPlaces({}, QStringLiteral("深圳"));
  const auto cover = feed_->coverView();
  cover->loadWeather();
  // Needs the reset above: a time other than 0 then means that the first ask has been answered.
  // The fix is delivered only after that, which keeps her weather first and his place second.
  ASSERT_TRUE(waitUntil([] { return KRWeatherManager::shareInstance()->lastUpdateTime() != 0; }));
  fnd::Location fix;
  fix.latitude = 39.91;
  fix.longitude = 116.40;
  // The fix is stamped with the platform clock's current time, so it does not look like an old
  // position.
  fix.timestamp = fnd::Clock::now();
  fnd::LocationManager::deliverFix(fix);
  EXPECT_TRUE(waitUntil([&] { return !cover->meWeatherView()->isHidden() && !cover->otherWeatherView()->isHidden(); }));
  // The search gave "北京市"; the label reads the city without its last character.
  EXPECT_EQ(cover->meWeatherView()->placeLabel()->text(), QStringLiteral("北京"));
  EXPECT_EQ(cover->otherWeatherView()->placeLabel()->text(), QStringLiteral("深圳"));
  fnd::LocationManager::resetScript();
  clients::MapSearch::resetScript();
}

// The cover's first picture decodes on a worker from the feed's making; the cover takes the worker's picture, or
// decodes it itself when the worker has not begun. Either way it is the picture it shows without one: the
// bundled picture, or the couple's photo the image cache holds.
TEST_F(FeedRowsAndCoverTest, ACoverMadeWhileItsPictureDecodesShowsThatPicture) {
  const auto info = KRUserInfo::shareInfo();
  // The bundled picture is only shown without a photo of the couple, so the test starts from none
  // and returns to none at the end.
  ASSERT_FALSE(info->group_photo_path());
  const auto& cache = net::ImageCache::sharedImageCache();
  const QString photo = QStringLiteral("http://img.test/couple/cover.jpg");
  QImage bitmap(60, 40, QImage::Format_RGB32);
  bitmap.fill(QColor(0x20, 0x60, 0xC0));
  // Kept on disk as well, so the photo survives clearMemory and has to be decoded again in each
  // round.
  cache->storeImage(ui::Image::make(bitmap), std::nullopt, photo, true);
  // Empties both memory caches and loads the picture directly, which gives the reference the cover
  // is compared with.
  const auto fresh = [&](bool couplesPhoto) {
    ui::Image::clearNamedCache();
    cache->clearMemory();
    return couplesPhoto ? cache->imageFromDiskCacheForKey(photo) : ui::Image::named(QStringLiteral("default_group_photo"));
  };
  for (const bool couplesPhoto : {false, true}) {
    SCOPED_TRACE(couplesPhoto ? "the couple's photo" : "the bundled picture");
    // Host and path together make the address under which the photo was stored above; an empty
    // value selects the bundled picture.
    info->setGroup_photo(couplesPhoto ? QStringLiteral(R"({"host":"img.test","path":"couple/cover.jpg"})") : QString());
    const auto expected = fresh(couplesPhoto);
    ASSERT_TRUE(expected);
    // Whether the worker or the cover gets to the decoding first depends on timing, so the same
    // steps run twenty times for each picture to give both orders a chance.
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE(i);
      ui::Image::clearNamedCache();
      cache->clearMemory();
      KRCoverView::prefetchPhoto();
      // A second start for the same picture while one is on its way adds none.
      KRCoverView::prefetchPhoto();
      const auto cover = KRCoverView::create();
      const auto shown = cover->imageView()->image();
      ASSERT_TRUE(shown);
      // Compares the bitmaps, since the caches were emptied in between and the image objects may
      // differ. The second cover below is held to the same object.
      EXPECT_EQ(shown->cgImage(), expected->cgImage());
      // Made again, the cover finds it kept.
      EXPECT_EQ(KRCoverView::create()->imageView()->image(), shown);
    }
  }
  // User info and image cache are shared, so the photo is taken out of both.
  info->setGroup_photo(QString());
  cache->removeImageForKey(photo);
}

TEST_F(FeedRowsAndCoverTest, ARefreshPlaysTheBundledSoundOnlyWithSoundEffectsOn) {
  // The bundled sound is a short audio file the player can read.
  const auto info = media::AudioFile::probe(fnd::Sandbox::resourcesPath() + QStringLiteral("/pullrefresh.aif"));
  ASSERT_TRUE(info);
  // The upper bound matters below: one second of advanced time is enough for the sound to end.
  EXPECT_GT(info->duration, 0.05);
  EXPECT_LT(info->duration, 1.0);

  // The speaker: what reaches it is what was played.
  const auto speaker = std::make_shared<media::ScriptedAudioOutput>();
  media::AudioOutput::setCurrent(speaker);
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    // Forgets the sounds of the round before. Otherwise the one played with effects on would still
    // be listed when silence is expected.
    speaker->clear();
    KRUserInfo::shareInfo()->setSoundEffectEnable(on);
    refresh();
    // Longer than the sound, which is under a second, so `completed` can be true and a late start
    // would still be noticed in the silent round.
    advance(1.0);
    if (on) {
      ASSERT_EQ(speaker->played().size(), 1);
      EXPECT_TRUE(speaker->played().back().completed);
      EXPECT_TRUE(speaker->played().back().source.endsWith(QStringLiteral("pullrefresh.aif")))
          << speaker->played().back().source.toStdString();
    } else {
      EXPECT_TRUE(speaker->played().isEmpty());
    }
  }
  // Takes the scripted speaker out again, so later tests do not play into it.
  media::AudioOutput::setCurrent(nullptr);
}

TEST_F(FeedRowsAndCoverTest, NoteCardsWearTheirMoodsPicture) {
  // Mood 3 has a picture and mood 9 is expected to have none, so one card shows an image and the
  // other must leave its image view empty.
  serviceNote(1500000000, QStringLiteral("难过"), 1, {{"emotion", 3}});
  serviceNote(1500000100, QStringLiteral("没心情"), 1, {{"emotion", 9}});
  refresh();
  settle();
  int checked = 0;
  for (const auto& cell : feed_->tableView()->visibleCells()) {
    const auto note = std::dynamic_pointer_cast<KRNoteCell>(cell);
    // Skips cells of other kinds and note cards without a note, which have no mood to read.
    if (!note || !note->note()) continue;
    const qint64 mood = integerOf(note->note()->mood());
    const auto expected = KRMoodManager::shareInstance()->moodWithIndex(static_cast<int>(mood));
    if (mood == 3) {
      ASSERT_TRUE(expected);
      ASSERT_TRUE(note->moodImageView()->image());
      EXPECT_EQ(note->moodImageView()->image()->cgImage(), expected->cgImage());
    } else {
      EXPECT_FALSE(note->moodImageView()->image());
    }
    ++checked;
  }
  // Both cards must have been in view and checked; without the count, an empty table would pass
  // the loop unnoticed.
  EXPECT_EQ(checked, 2);
}

}  // namespace
