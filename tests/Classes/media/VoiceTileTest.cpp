#include "tests/Classes/media/VoiceTestFixture.h"

#include "Classes/Http/Download/KRDownloader.h"
#include "Classes/media/audio/KRAudioPlayView.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/Media/AudioPlayer.h"
#include "standin/common/Fault.h"
#include "tests/Classes/Http/Upload/CloudStoreFixture.h"

#include <QFile>

namespace {

using voice_test::VoiceTestCase;

class Taps final : public KRAudioPlayViewDelegate {
 public:
  std::vector<int> statesSeen;
  void didClickedAudioPlayView(KRAudioPlayView& view) override { statesSeen.push_back(view.state()); }
};

class VoiceTileTest : public VoiceTestCase {
 protected:
  void SetUp() override {
    VoiceTestCase::SetUp();
    store_ = &media_test::cloudStore();
    store_->clear();
    downloads().clearFaults();
    downloads().clearCalls();
  }

  static standin::Service& downloads() {
    return media_test::cloudStore().downloadService(standin::CloudStore::kNoteBucket);
  }

  // A clip uploaded as the composer names it (".amr", content M4A), and its address.
  QUrl upload(const QString& key, double seconds) {
    QFile file(writeClip(key + QStringLiteral(".m4a"), seconds));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    store_->putObject(standin::CloudStore::kNoteBucket, key, file.readAll(), QStringLiteral("audio/amr"));
    return QUrl(QStringLiteral("http://") + store_->downloadHost(standin::CloudStore::kNoteBucket) +
                QLatin1Char('/') + key);
  }

  KRAudioPlayView::Ptr makeTile(const ui::Rect& frame, const QUrl& url) {
    auto tile = KRAudioPlayView::init();
    tile->setFrame(frame);
    window()->addSubview(tile);
    tile->layoutIfNeeded();
    tile->setUrl(url);
    return tile;
  }

  static ui::Point iconCentre(const KRAudioPlayView& tile) {
    return {tile.frame().origin.x + tile.sound()->center().x, tile.frame().origin.y + tile.sound()->center().y};
  }

  static bool loaded(const KRAudioPlayView::Ptr& tile) {
    return runUntil([&] { return tile->state() == KRAudioPlayViewStateReady; }, 20);
  }

  standin::CloudStore* store_ = nullptr;
};

TEST_F(VoiceTileTest, DownloadsAtOnceAndATapOnTheIconPlaysTheCopyFillingTheRing) {
  const QUrl url = upload(QStringLiteral("audio_voice1.amr"), 4.5);
  auto taps = std::make_shared<Taps>();
  auto tile = makeTile({100, 100, 60, 60}, url);
  tile->setDelegate(taps);
  EXPECT_EQ(tile->state(), KRAudioPlayViewStateDownloading);
  ASSERT_TRUE(loaded(tile));
  ASSERT_TRUE(tile->audioURL());
  EXPECT_EQ(*tile->audioURL(), QUrl::fromLocalFile(KRDownloader::cachePathWithURL(url)));
  ASSERT_EQ(downloads().calls().size(), 1u);

  // The tile's layout: the ring lies exactly under the centred icon.
  EXPECT_EQ(tile->backgroundView()->frame(), ui::Rect(0, 0, 60, 60));
  EXPECT_EQ(tile->sound()->center(), ui::Point(30, 30));
  EXPECT_EQ(tile->progressView()->frame(), tile->sound()->frame());
  EXPECT_EQ(tile->layer()->cornerRadius(), 5.0);

  // Only the icon takes the tap.
  driver().tapAt({103, 157});
  EXPECT_TRUE(taps->statesSeen.empty());
  EXPECT_FALSE(handler()->isPlaying());

  driver().tapAt(iconCentre(*tile));
  EXPECT_EQ(taps->statesSeen, std::vector<int>{KRAudioPlayViewStateReady});
  EXPECT_EQ(tile->state(), KRAudioPlayViewStatePlaying);
  ASSERT_TRUE(handler()->isPlaying());
  EXPECT_NEAR(handler()->player()->duration(), 4.5, 1e-3);
  EXPECT_EQ(tile->progressView()->total(), 90);
  // Ticks every 0.05 s: at 1.05 s the ring shows 21 twentieths.
  advance(1.0);
  EXPECT_EQ(tile->progressView()->counter(), 20);
  advance(0.05);
  EXPECT_EQ(tile->progressView()->counter(), 21);

  advance(3.6);
  EXPECT_EQ(tile->state(), KRAudioPlayViewStateReady);
  ASSERT_EQ(output_->played().size(), 1);
  EXPECT_TRUE(output_->played().front().completed);
  EXPECT_TRUE(toastTexts().isEmpty());
  EXPECT_EQ(KRAudioPlayView::stepsFor(1.01), 21);
}

TEST_F(VoiceTileTest, ATapWhileDownloadingOrWithoutAFileOnlyTellsTheDelegate) {
  downloads().injectFault(standin::Fault::delay(QStringLiteral("/"), 1.0));
  auto taps = std::make_shared<Taps>();
  auto slow = makeTile({20, 100, 60, 60}, upload(QStringLiteral("audio_slow.amr"), 3.0));
  slow->setDelegate(taps);
  driver().tapAt(iconCentre(*slow));
  EXPECT_EQ(taps->statesSeen, std::vector<int>{KRAudioPlayViewStateDownloading});
  EXPECT_EQ(slow->state(), KRAudioPlayViewStateDownloading);
  EXPECT_FALSE(handler()->isPlaying());
  EXPECT_TRUE(toastTexts().isEmpty());
  ASSERT_TRUE(loaded(slow));

  // Nothing stored at the address: the download fails and a tap says so.
  const QUrl missing(QStringLiteral("http://") + store_->downloadHost(standin::CloudStore::kNoteBucket) +
                     QStringLiteral("/audio_missing.amr"));
  auto broken = makeTile({120, 100, 60, 60}, missing);
  broken->setDelegate(taps);
  ASSERT_TRUE(loaded(broken));
  EXPECT_FALSE(broken->audioURL());
  driver().tapAt(iconCentre(*broken));
  EXPECT_EQ(taps->statesSeen.size(), 2u);
  EXPECT_EQ(broken->state(), KRAudioPlayViewStateReady);
  EXPECT_FALSE(handler()->isPlaying());
  EXPECT_EQ(toastTexts(), QStringList{"播放失败"});
}

TEST_F(VoiceTileTest, TappingAPlayingTileStopsTheClipAndEmptiesTheRingAtOnce) {
  auto taps = std::make_shared<Taps>();
  auto tile = makeTile({100, 100, 60, 60}, upload(QStringLiteral("audio_stop.amr"), 3.0));
  tile->setDelegate(taps);
  ASSERT_TRUE(loaded(tile));
  driver().tapAt(iconCentre(*tile));
  advance(1.0);
  EXPECT_GT(tile->progressView()->counter(), 0);
  driver().tapAt(iconCentre(*tile));
  EXPECT_EQ(taps->statesSeen, (std::vector<int>{KRAudioPlayViewStateReady, KRAudioPlayViewStatePlaying}));
  EXPECT_EQ(tile->state(), KRAudioPlayViewStateReady);
  EXPECT_EQ(tile->progressView()->counter(), 0);
  EXPECT_FALSE(handler()->isPlaying());
  ASSERT_EQ(output_->played().size(), 1);
  EXPECT_FALSE(output_->played().front().completed);

  // A clip that cannot be played ends the tile's turn with the toast.
  QFile::resize(tile->audioURL()->toLocalFile(), 100);
  driver().tapAt(iconCentre(*tile));
  EXPECT_EQ(tile->state(), KRAudioPlayViewStateReady);
  EXPECT_EQ(toastTexts(), QStringList{"播放失败"});
}

// A tile whose clip another caller replaced goes back to rest without stopping that caller's clip.
TEST_F(VoiceTileTest, AStaleTileDoesNotStopTheClipThatReplacedIt) {
  auto first = makeTile({20, 100, 60, 60}, upload(QStringLiteral("audio_a.amr"), 3.0));
  auto second = makeTile({120, 100, 60, 60}, upload(QStringLiteral("audio_b.amr"), 2.0));
  ASSERT_TRUE(loaded(first));
  ASSERT_TRUE(loaded(second));
  driver().tapAt(iconCentre(*first));
  advance(0.5);
  driver().tapAt(iconCentre(*second));
  EXPECT_EQ(first->state(), KRAudioPlayViewStatePlaying);  // not told
  EXPECT_EQ(second->state(), KRAudioPlayViewStatePlaying);

  driver().tapAt(iconCentre(*first));
  EXPECT_EQ(first->state(), KRAudioPlayViewStateReady);
  EXPECT_EQ(first->progressView()->counter(), 0);
  EXPECT_TRUE(handler()->isPlaying());
  EXPECT_EQ(second->state(), KRAudioPlayViewStatePlaying);
  advance(2.5);
  EXPECT_EQ(second->state(), KRAudioPlayViewStateReady);
  ASSERT_EQ(output_->played().size(), 2);
  EXPECT_TRUE(output_->played()[1].completed);
}

// A reused tile takes the new clip only: the earlier download and playback no longer touch it.
TEST_F(VoiceTileTest, ANewAddressForgetsTheEarlierDownloadAndPlayback) {
  const QUrl old = upload(QStringLiteral("audio_old.amr"), 3.0);
  const QUrl fresh = upload(QStringLiteral("audio_new.amr"), 2.0);
  downloads().injectFault(standin::Fault::delay(QStringLiteral("/audio_old"), 1.0));
  auto tile = makeTile({100, 100, 60, 60}, old);
  tile->setUrl(fresh);
  ASSERT_TRUE(loaded(tile));
  // Wait for the slow download of the old address to land in the cache too.
  ASSERT_TRUE(runUntil([&] { return QFile::exists(KRDownloader::cachePathWithURL(old)); }, 20));
  drainMainQueue();
  EXPECT_EQ(tile->state(), KRAudioPlayViewStateReady);
  ASSERT_TRUE(tile->audioURL());
  EXPECT_EQ(*tile->audioURL(), QUrl::fromLocalFile(KRDownloader::cachePathWithURL(fresh)));

  driver().tapAt(iconCentre(*tile));
  advance(0.5);
  ASSERT_GT(tile->progressView()->counter(), 0);
  tile->setUrl(old);  // answered from the cache at once
  EXPECT_FALSE(handler()->isPlaying());
  EXPECT_EQ(tile->progressView()->counter(), 0);
  EXPECT_EQ(tile->state(), KRAudioPlayViewStateReady);
  EXPECT_EQ(*tile->audioURL(), QUrl::fromLocalFile(KRDownloader::cachePathWithURL(old)));
  advance(0.5);
  EXPECT_EQ(tile->progressView()->counter(), 0);
}

TEST_F(VoiceTileTest, ScreenshotOfATileHalfwayThroughItsClip) {
  auto tile = makeTile({100, 100, 60, 60}, upload(QStringLiteral("audio_shot.amr"), 2.0));
  ASSERT_TRUE(loaded(tile));
  driver().tapAt(iconCentre(*tile));
  advance(1.0);  // one second in: half the ring
  ASSERT_EQ(tile->progressView()->counter(), 20);
  const QImage shot = driver().screenshot(tempPath("voice-tile.png"));
  const ui::Color voice =
      KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSkinVoiceBGColor")).value_or(ui::Color::black());
  const ui::Point c = iconCentre(*tile);
  EXPECT_TRUE(near(at(shot, {104, 130}), voice));
  // The ring's filled right half melts into the tile; the rest of it is white.
  EXPECT_TRUE(near(at(shot, {c.x + 8.8, c.y - 8.8}), voice, 24));
  EXPECT_TRUE(near(at(shot, {c.x - 8.8, c.y + 8.8}), ui::Color::white(), 24));
  EXPECT_TRUE(near(at(shot, {c.x - 12.5, c.y}), ui::Color::white(), 24));
  // Outside the tile the window shows through its rounded corner.
  EXPECT_FALSE(near(at(shot, {100.3, 100.3}), voice));
}

}  // namespace
