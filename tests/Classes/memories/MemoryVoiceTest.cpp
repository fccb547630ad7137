#include "tests/Classes/memories/MemoryFixture.h"

#include "tests/Classes/Http/Upload/CloudStoreFixture.h"
#include "tests/Classes/media/VoiceTestFixture.h"

#include "Classes/media/audio/KRAudioPlayView.h"
#include "Classes/memories/KRFavorityDetailViewController.h"
#include "Classes/memories/KRMemoryViewController.h"
#include "Classes/notes/KRNoteCell.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/UI/Controllers/NavigationController.h"

#include <QFile>

namespace {

// The memory lists over the voice handler and the loopback cloud store the clips are fetched from.
class MemoryVoiceTest : public MemoryFixtureOn<voice_test::VoiceTestCase> {
 protected:
  void SetUp() override {
    MemoryFixtureOn::SetUp();
    media_test::cloudStore().clear();
    today_ = NSDate_Extension::dateToDateNumber(fnd::Date(korrintest::kFixedNow));
  }
  void TearDown() override {
    window()->setRootViewController(nullptr);
    MemoryFixtureOn::TearDown();
  }

  // A voice note of today whose clip the cloud store holds.
  void storeVoiceNote(qint64 id, qint64 time) {
    const QString key = QStringLiteral("audio_memory%1.amr").arg(id);
    QFile clip(writeClip(key + QStringLiteral(".m4a"), 3.0));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    auto& cloud = media_test::cloudStore();
    cloud.putObject(standin::CloudStore::kNoteBucket, key, clip.readAll(), QStringLiteral("audio/amr"));
    store(std::make_shared<KRRestNote>(QJsonValue(QJsonObject{
        {"id", id},
        {"event_happen_datetime", time},
        {"resource_type", 3},
        {"status", 10},
        {"resource", QJsonObject{{"host", cloud.downloadHost(standin::CloudStore::kNoteBucket)},
                                 {"path", key},
                                 {"length", 3}}}})));
  }

  // The voice tiles of the list's cards, top first, once their clips are downloaded.
  std::vector<KRAudioPlayView::Ptr> readyTiles(ui::TableView& table, std::size_t count) {
    std::vector<KRAudioPlayView::Ptr> tiles;
    const bool ready = runUntil([&] {
      window()->layoutIfNeeded();
      tiles.clear();
      for (const auto& cell : table.visibleCells()) {
        const auto note = std::dynamic_pointer_cast<KRNoteCell>(cell);
        if (!note || !note->noteContentView()->hasAudioView()) continue;
        const auto& tile = note->noteContentView()->audioView();
        if (tile->isHidden() || tile->state() != KRAudioPlayViewStateReady) return false;
        tiles.push_back(tile);
      }
      return tiles.size() == count;
    }, 20);
    EXPECT_TRUE(ready) << tiles.size() << " tiles ready";
    std::sort(tiles.begin(), tiles.end(), [](const auto& a, const auto& b) {
      return a->convertPointToView({0, 0}, nullptr).y < b->convertPointToView({0, 0}, nullptr).y;
    });
    return tiles;
  }

  int today_ = 0;
};

TEST_F(MemoryVoiceTest, StartingAClipStopsTheOtherAndLeavingTheListStopsAll) {
  storeVoiceNote(1, dayStart(today_) + 100);
  storeVoiceNote(2, dayStart(today_) + 200);
  store(favorite(7, dateText(today_), 53, "在一起"));
  struct Host {
    const char* name;
    std::function<ui::ViewController::Ptr()> make;
    std::function<ui::TableView::Ptr(const ui::ViewController::Ptr&)> table;
  };
  const std::vector<Host> hosts{
      {"memory page", [] { return std::make_shared<KRMemoryViewController>(); },
       [](const ui::ViewController::Ptr& screen) -> ui::TableView::Ptr {
         return std::static_pointer_cast<KRMemoryViewController>(screen)->tableView();
       }},
      {"anniversary day", [this] { return std::make_shared<KRFavorityDetailViewController>(NSDate_Extension::dateFromNumber(today_)); },
       [](const ui::ViewController::Ptr& screen) -> ui::TableView::Ptr {
         return std::static_pointer_cast<KRFavorityDetailViewController>(screen)->tableView();
       }},
  };
  for (const auto& host : hosts) {
    SCOPED_TRACE(host.name);
    output_->clear();
    auto nav = KRNavManager::shareInstance()->createNavControllerWithRootController(std::make_shared<ui::ViewController>());
    window()->setRootViewController(nav);
    const auto screen = host.make();
    nav->pushViewController(screen, false);
    advance(0.5);
    if (const auto page = std::dynamic_pointer_cast<KRMemoryViewController>(screen)) {
      // The week row leaves room for both cards under the day's header.
      driver().pan({187, 560}, {187, 300}, 0.4, 12);
      advance(1);
      ASSERT_EQ(page->calendarPicker()->currentState(), KRCalendarPickerStateWeek);
    }
    const auto tiles = readyTiles(*host.table(screen), 2);
    ASSERT_EQ(tiles.size(), 2u);

    driver().tap(tiles[0]->sound());
    ASSERT_EQ(tiles[0]->state(), KRAudioPlayViewStatePlaying);
    advance(0.5);
    driver().tap(tiles[1]->sound());
    EXPECT_EQ(tiles[0]->state(), KRAudioPlayViewStateReady);
    EXPECT_EQ(tiles[0]->progressView()->counter(), 0);
    EXPECT_EQ(tiles[1]->state(), KRAudioPlayViewStatePlaying);
    EXPECT_TRUE(handler()->isPlaying());

    // Back to the screen below: nothing keeps playing.
    ASSERT_NE(nav->navigationBar()->backButtonView(), nullptr);
    driver().tap(nav->navigationBar()->backButtonView());
    advance(1);
    EXPECT_NE(nav->topViewController(), screen);
    EXPECT_EQ(tiles[1]->state(), KRAudioPlayViewStateReady);
    EXPECT_FALSE(handler()->isPlaying());
    ASSERT_EQ(output_->played().size(), 2);
    EXPECT_FALSE(output_->played()[0].completed);
    EXPECT_FALSE(output_->played()[1].completed);
  }
}

}  // namespace
