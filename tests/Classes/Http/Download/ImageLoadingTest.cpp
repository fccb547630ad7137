#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/MemoryPressure.h"
#include "Platform/Net/ImageDownloader.h"
#include "Platform/Net/URLError.h"
#include "Platform/UI/Animation/LayerAnimation.h"
#include "Platform/UI/Widgets/RadialProgressView.h"
#include "standin/common/Fault.h"
#include "tests/Classes/Http/Upload/CloudStoreFixture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include <limits>
#include <vector>

namespace {

using namespace UIImageView_Progress;

QByteArray pictureBytes(int width, int height, QRgb colour) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

class ImageLoading : public media_test::MediaRoad {
 protected:
  void SetUp() override {
    MediaRoad::SetUp();
    cache_ = net::ImageCache::sharedImageCache();
    cache_->clearMemory();
    cache_->clearDisk();
    net::ImageDownloader::sharedDownloader()->clearFailedURLs();
    KRLogger::instance()->setLevel(15);
    fnd::Console::setCaptureSink([this](const QString& line) { logLines_.append(line); });
    store_->putObject("yunjianji", "red.png", pictureBytes(40, 20, qRgb(255, 0, 0)), "image/png");
    store_->putObject("yunjianji", "blue.png", pictureBytes(40, 20, qRgb(0, 0, 255)), "image/png");
    store_->putObject("yunjianji", "text.png", "not a picture", "image/png");
    placeholder_ = ui::Image::make(QImage(4, 4, QImage::Format_RGB32));
  }
  void TearDown() override {
    fnd::Console::setCaptureSink({});
    MediaRoad::TearDown();
  }
  [[nodiscard]] int gets() const { return static_cast<int>(store_->downloadService("yunjianji").calls().size()); }
  [[nodiscard]] QUrl url(const QString& key) const { return QUrl(downloadAddress(key)); }

  struct Load {
    ui::Image::Ptr image;
    std::optional<fnd::Error> error;
    net::ImageCacheType type = net::ImageCacheType::None;
    int calls = 0;
    std::vector<qint64> received;
  };
  std::shared_ptr<Load> load(const QUrl& address, unsigned options = 0) {
    auto out = std::make_shared<Load>();
    net::ImageDownloader::sharedDownloader()->downloadImageWithURL(
        address, options, [out](qint64 received, qint64) { out->received.push_back(received); },
        [out](const ui::Image::Ptr& image, const std::optional<fnd::Error>& error, net::ImageCacheType type) {
          ++out->calls;
          out->image = image;
          out->error = error;
          out->type = type;
        });
    return out;
  }

  std::shared_ptr<net::ImageCache> cache_;
  ui::Image::Ptr placeholder_;
  QStringList logLines_;
};

TEST_F(ImageLoading, TheCacheAnswersFromMemoryThenDiskThenTheNetwork) {
  const QUrl red = url("red.png");
  auto first = load(red);
  auto joined = load(red);
  ASSERT_TRUE(runUntil([&] { return first->calls && joined->calls; }, 10));
  EXPECT_EQ(gets(), 1);
  for (const auto& out : {first, joined}) {
    ASSERT_TRUE(out->image);
    EXPECT_EQ(out->type, net::ImageCacheType::None);
    EXPECT_EQ(out->image->size().width, 20);  // 40 pixels at the screen's scale 2
    EXPECT_FALSE(out->received.empty());
  }
  EXPECT_TRUE(cache_->diskImageExistsWithKey(net::ImageCache::cacheKeyForURL(red)));

  auto memory = load(red);
  EXPECT_EQ(memory->calls, 1);  // before the call returned
  EXPECT_EQ(memory->type, net::ImageCacheType::Memory);

  cache_->clearMemory();
  auto disk = load(red);
  EXPECT_EQ(disk->calls, 0);
  ASSERT_TRUE(runUntil([&] { return disk->calls == 1; }, 10));
  EXPECT_EQ(disk->type, net::ImageCacheType::Disk);
  EXPECT_EQ(load(red)->type, net::ImageCacheType::Memory);

  bool cleared = false;
  cache_->clearMemory();
  cache_->clearDisk([&] { cleared = true; });
  ASSERT_TRUE(runUntil([&] { return cleared; }, 5));
  auto again = load(red);
  ASSERT_TRUE(runUntil([&] { return again->calls == 1; }, 10));
  EXPECT_EQ(again->type, net::ImageCacheType::None);
  EXPECT_EQ(gets(), 2);
}

TEST_F(ImageLoading, FailedAddressesAreRefusedWithMinusOneUnlessRetried) {
  auto missing = load(url("gone.png"));
  ASSERT_TRUE(runUntil([&] { return missing->calls == 1; }, 10));
  ASSERT_TRUE(missing->error);
  EXPECT_EQ(missing->error->code, net::kURLErrorBadServerResponse);
  EXPECT_TRUE(net::ImageDownloader::sharedDownloader()->hasFailed(url("gone.png")));

  auto refused = load(url("gone.png"));
  ASSERT_TRUE(runUntil([&] { return refused->calls == 1; }, 10));
  EXPECT_EQ(refused->error->code, -1);
  EXPECT_EQ(gets(), 1);

  store_->putObject("yunjianji", "gone.png", pictureBytes(2, 2, qRgb(0, 255, 0)), "image/png");
  auto retried = load(url("gone.png"), net::ImageDownloader::RetryFailed);
  ASSERT_TRUE(runUntil([&] { return retried->calls == 1; }, 10));
  EXPECT_TRUE(retried->image);
  EXPECT_FALSE(net::ImageDownloader::sharedDownloader()->hasFailed(url("gone.png")));

  auto notPicture = load(url("text.png"));
  ASSERT_TRUE(runUntil([&] { return notPicture->calls == 1; }, 10));
  ASSERT_TRUE(notPicture->error);
  EXPECT_EQ(notPicture->error->code, -1);
  EXPECT_FALSE(cache_->diskImageExistsWithKey(net::ImageCache::cacheKeyForURL(url("text.png"))));
}

TEST_F(ImageLoading, AViewShowsThePlaceholderThenFadesToTheImage) {
  auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 100, 100});
  ui::Image::Ptr loaded;
  int successKind = 0;
  setImageWithURL(view, url("red.png"), placeholder_, {},
                  [&](int kind, const ui::Image::Ptr& image) {
                    successKind = kind;
                    loaded = image;
                  },
                  {});
  EXPECT_EQ(view->image(), placeholder_);
  ASSERT_TRUE(runUntil([&] { return loaded != nullptr; }, 10));
  EXPECT_EQ(successKind, 1);
  EXPECT_EQ(view->image(), loaded);
  const auto fade = view->layer()->animationForKey(kFadeKey);
  ASSERT_TRUE(fade);
  EXPECT_EQ(fade->keyPath(), QStringLiteral("opacity"));
  EXPECT_EQ(fade->duration(), 0.3);
  EXPECT_EQ(fade->curve(), ui::AnimationCurve::EaseInOut);
  EXPECT_EQ(events_, QStringList{"4_download_success|1"});

  // From the memory store: no count; with the animation switched off: no fade.
  auto second = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 100, 100});
  setSwitchOffAnimation(second, true);
  setImageWithURL(second, url("red.png"), placeholder_);
  EXPECT_EQ(second->image(), loaded);
  EXPECT_FALSE(second->layer()->animationForKey(kFadeKey));
  EXPECT_EQ(events_.size(), 1);
}

// A view set up again for the address whose picture it shows (a row reused or reloaded) keeps showing it: no
// placeholder comes between and no fade blanks it, whichever store answers. Another address still shows the
// placeholder and fades its picture in.
TEST_F(ImageLoading, AViewSetUpAgainForThePictureItShowsKeepsItWithoutAFade) {
  auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 100, 100});
  ui::Image::Ptr red;
  setImageWithURL(view, url("red.png"), placeholder_, {}, [&](int, const ui::Image::Ptr& image) { red = image; }, {});
  ASSERT_TRUE(runUntil([&] { return red != nullptr; }, 10));
  view->layer()->removeAllAnimations();
  for (const bool memory : {true, false}) {
    SCOPED_TRACE(memory ? "from memory" : "from disk");
    if (!memory) cache_->clearMemory();
    int answers = 0;
    setImageWithURL(view, url("red.png"), placeholder_, {}, [&](int, const ui::Image::Ptr&) { ++answers; }, {});
    EXPECT_NE(view->image(), placeholder_);
    ASSERT_TRUE(runUntil([&] { return answers == 1; }, 10));
    EXPECT_EQ(view->image()->cgImage().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_FALSE(view->layer()->animationForKey(kFadeKey));
  }

  // Another picture, already in memory: the placeholder, then the picture faded in.
  bool blue = false;
  setImageWithURL(view, url("blue.png"), placeholder_, {}, [&](int, const ui::Image::Ptr&) { blue = true; }, {});
  ASSERT_TRUE(runUntil([&] { return blue; }, 10));
  view->layer()->removeAllAnimations();
  setImageWithURL(view, url("red.png"), placeholder_);
  EXPECT_EQ(view->image()->cgImage().pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_TRUE(view->layer()->animationForKey(kFadeKey));
  // A picture set on the view by other means is not the address's: the placeholder comes first again.
  view->setImage(ui::Image::imageWithColor(ui::Color::green(), {4, 4}));
  cache_->clearMemory();
  setImageWithURL(view, url("red.png"), placeholder_);
  EXPECT_EQ(view->image(), placeholder_);
}

TEST_F(ImageLoading, FailuresReachTheCallerAndOnlyRealOnesAreLoggedAndCounted) {
  auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 100, 100});
  std::optional<fnd::Error> failed;
  setImageWithURL(view, url("nothing.png"), placeholder_, {}, {}, [&](const fnd::Error& e) { failed = e; });
  ASSERT_TRUE(runUntil([&] { return failed.has_value(); }, 10));
  EXPECT_EQ(failed->code, net::kURLErrorBadServerResponse);
  EXPECT_EQ(view->image(), placeholder_);
  EXPECT_EQ(events_, QStringList{"4_download_fail|-1011"});
  EXPECT_EQ(logLines_.filter("image ").size(), 1);

  events_.clear();
  logLines_.clear();
  failed.reset();
  setImageWithURL(view, std::nullopt, placeholder_, {}, {}, [&](const fnd::Error& e) { failed = e; });
  ASSERT_TRUE(runUntil([&] { return failed.has_value(); }, 10));
  EXPECT_EQ(failed->code, -1);
  EXPECT_TRUE(events_.isEmpty());
  EXPECT_TRUE(logLines_.filter("image ").isEmpty());
}

TEST_F(ImageLoading, AReusedViewTakesOnlyItsLatestLoad) {
  store_->downloadService("yunjianji").injectFault(standin::Fault::delay("/red.png", 1));
  auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 100, 100});
  int redAnswers = 0;
  int blueAnswers = 0;
  setImageWithURL(view, url("red.png"), placeholder_, {}, [&](int, const ui::Image::Ptr&) { ++redAnswers; }, {});
  setImageWithURL(view, url("blue.png"), placeholder_, {}, [&](int, const ui::Image::Ptr&) { ++blueAnswers; }, {});
  ASSERT_TRUE(runUntil([&] { return blueAnswers == 1; }, 10));
  auto other = load(url("red.png"));  // the red load goes on for others
  ASSERT_TRUE(runUntil([&] { return other->calls == 1; }, 10));
  EXPECT_EQ(redAnswers, 0);
  EXPECT_EQ(view->image()->cgImage().pixel(0, 0), qRgb(0, 0, 255));
}

TEST_F(ImageLoading, AFileLoadShowsARingThatFollowsTheBytesAndGoesAtTheEnd) {
  store_->putObject("yunjianji", "voice.amr", QByteArray(200000, 'a'), "audio/amr");
  store_->downloadService("yunjianji").injectFault(standin::Fault::delay("/voice.amr", 0.3));
  auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 100, 80});
  std::vector<qint64> reads;
  std::optional<QUrl> file;
  int kind = 0;
  setDataWithURL(
      view, url("voice.amr"), placeholder_, [&](qint64 read, qint64) { reads.push_back(read); },
      [&](int k, const KRDownloadedObject&, const QUrl& f) {
        kind = k;
        file = f;
      },
      {}, nullptr);
  auto ring = std::dynamic_pointer_cast<ui::RadialProgressView>(progressView(view));
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->frame(), (ui::Rect{25, 15, 50, 50}));
  EXPECT_EQ(ring->total(), 100);
  EXPECT_EQ(ring->counter(), 0);
  EXPECT_TRUE(ring->theme().sliceDividerHidden);
  EXPECT_EQ(ring->theme().thickness, 10);
  EXPECT_TRUE(downloader(view));
  ASSERT_TRUE(runUntil([&] { return file.has_value(); }, 10));
  EXPECT_EQ(kind, KRMediaTypeAny);
  EXPECT_FALSE(reads.empty());
  EXPECT_FALSE(progressView(view));

  // Cached now: answered at once, still with no ring left behind.
  file.reset();
  setDataWithURL(
      view, url("voice.amr"), placeholder_, {},
      [&](int, const KRDownloadedObject& o, const QUrl& f) {
        EXPECT_TRUE(o.isNil());
        file = f;
      },
      {}, nullptr);
  EXPECT_TRUE(file.has_value());
  EXPECT_FALSE(progressView(view));
}

TEST_F(ImageLoading, TheRingIsAddedOnceUpdatedAndRemovedOnDemand) {
  auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 60, 60});
  removeProgressView(view);
  EXPECT_TRUE(view->subviews().empty());
  addProgressView(view, nullptr);
  addProgressView(view, nullptr);
  ASSERT_EQ(view->subviews().size(), 1U);
  updateProgress(view, 0.5F);
  EXPECT_EQ(std::dynamic_pointer_cast<ui::RadialProgressView>(progressView(view))->counter(), 50);
  removeProgressView(view);
  EXPECT_FALSE(progressView(view));

  auto given = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
  addProgressView(view, given);
  EXPECT_EQ(progressView(view), given);
  EXPECT_EQ(given->tag(), kProgressViewTag);

  // The image form with a progress view shows no ring.
  auto other = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 60, 60});
  bool done = false;
  setImageWithURL(
      other, url("red.png"), placeholder_, {}, [&](int, const ui::Image::Ptr&) { done = true; }, {}, nullptr);
  EXPECT_FALSE(progressView(other));
  ASSERT_TRUE(runUntil([&] { return done; }, 10));
  EXPECT_FALSE(progressView(other));
}

// The ring shows a share of the size the reply announced; without one (an empty file says 0) it stays as it was,
// and a share that is no number, or lies outside the whole, never reaches it as garbage.
TEST_F(ImageLoading, TheRingMovesOnlyWithAKnownSize) {
  auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 60, 60});
  addProgressView(view, nullptr);
  const auto ring = std::dynamic_pointer_cast<ui::RadialProgressView>(progressView(view));
  ASSERT_TRUE(ring);
  const std::pair<float, int> shares[] = {{0.5F, 50},
                                          {0.999F, 99},
                                          {std::numeric_limits<float>::quiet_NaN(), 99},
                                          {std::numeric_limits<float>::infinity(), 99},
                                          {1.7F, 100},
                                          {-0.2F, 0},
                                          {-std::numeric_limits<float>::infinity(), 0},
                                          {0.25F, 25}};
  for (const auto& [share, counter] : shares) {
    updateProgress(view, share);
    EXPECT_EQ(ring->counter(), counter) << share;
  }
  removeProgressView(view);

  store_->putObject("yunjianji", "empty.amr", QByteArray(), "audio/amr");
  std::vector<std::pair<qint64, qint64>> reports;
  std::vector<int> counters;
  bool ended = false;
  setDataWithURL(
      view, url("empty.amr"), placeholder_,
      [&](qint64 read, qint64 expected) {
        reports.emplace_back(read, expected);
        if (const auto shown = std::dynamic_pointer_cast<ui::RadialProgressView>(progressView(view))) {
          counters.push_back(shown->counter());
        }
      },
      [&](int, const KRDownloadedObject&, const QUrl&) { ended = true; },
      [&](const std::optional<fnd::Error>&) { ended = true; }, nullptr);
  ASSERT_TRUE(runUntil([&] { return ended; }, 10));
  for (const int counter : counters) {
    EXPECT_EQ(counter, 0);
  }
  EXPECT_FALSE(progressView(view));
}

TEST_F(ImageLoading, AReusedViewDropsTheEarlierFileLoadAndItsRing) {
  store_->putObject("yunjianji", "slow.mp4", QByteArray(1000, 'v'), "video/mp4");
  store_->putObject("yunjianji", "fast.mp4", QByteArray(1000, 'w'), "video/mp4");
  store_->downloadService("yunjianji").injectFault(standin::Fault::delay("/slow.mp4", 1));
  auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 60, 60});
  int slow = 0;
  int fast = 0;
  setDataWithURL(
      view, url("slow.mp4"), nullptr, {}, [&](int, const KRDownloadedObject&, const QUrl&) { ++slow; }, {}, nullptr);
  setDataWithURL(view, url("fast.mp4"), nullptr, {}, [&](int, const KRDownloadedObject&, const QUrl&) { ++fast; }, {});
  ASSERT_TRUE(runUntil([&] { return fast == 1; }, 10));
  EXPECT_FALSE(progressView(view));
  // The earlier load still fills the cache, but never answers the view's old caller.
  ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(KRDownloader::cachePathWithURL(url("slow.mp4"))); }, 10));
  runUntil([] { return false; }, 0.3);
  EXPECT_EQ(slow, 0);
}

TEST_F(ImageLoading, TheMemoryStoreKeepsToItsBoundOldestFirstAndEmptiesOnAMemoryWarning) {
  // Pictures of 16 MiB decoded each (2048 x 2048 at four bytes a pixel), a few bytes as PNG.
  constexpr int kSide = 2048;
  constexpr qsizetype kDecoded = qsizetype{kSide} * kSide * 4;
  const int kept = static_cast<int>(cache_->memoryLimitBytes() / kDecoded);
  ASSERT_GE(kept, 2);
  std::vector<QUrl> addresses;
  for (int i = 0; i <= kept + 1; ++i) {
    const QString name = QStringLiteral("large-%1.png").arg(i);
    store_->putObject("yunjianji", name, pictureBytes(kSide, kSide, qRgb(10 * i, 0, 0)), "image/png");
    addresses.push_back(url(name));
  }
  const auto inMemory = [this](const QUrl& address) {
    return cache_->imageFromMemoryCacheForKey(net::ImageCache::cacheKeyForURL(address)) != nullptr;
  };
  // The first is still shown by a view when the others arrive.
  auto shown = load(addresses[0]);
  ASSERT_TRUE(runUntil([&] { return shown->calls == 1; }, 30));
  ASSERT_TRUE(shown->image);
  for (std::size_t i = 1; i < addresses.size(); ++i) {
    auto out = load(addresses[i]);
    ASSERT_TRUE(runUntil([&] { return out->calls == 1; }, 30));
    ASSERT_TRUE(out->image);
    EXPECT_LE(cache_->memoryBytes(), cache_->memoryLimitBytes());
  }
  // The two asked for first went (the view keeps its own), the newest stayed; the disk has them all.
  EXPECT_FALSE(inMemory(addresses[0]));
  EXPECT_FALSE(inMemory(addresses[1]));
  EXPECT_TRUE(inMemory(addresses.back()));
  EXPECT_EQ(shown->image->cgImage().width(), kSide);
  auto again = load(addresses[0]);
  ASSERT_TRUE(runUntil([&] { return again->calls == 1; }, 30));
  EXPECT_EQ(again->type, net::ImageCacheType::Disk);
  // A memory hit counts as a use: of the four kept now (3, 4, 5 and 0) the next pushes out 4, not 3 just read.
  ASSERT_EQ(kept, 4);
  EXPECT_EQ(load(addresses[3])->type, net::ImageCacheType::Memory);
  auto next = load(addresses[1]);
  ASSERT_TRUE(runUntil([&] { return next->calls == 1; }, 30));
  EXPECT_FALSE(inMemory(addresses[4]));
  EXPECT_TRUE(inMemory(addresses[3]));

  fnd::MemoryPressure::warn();
  EXPECT_EQ(cache_->memoryBytes(), 0);
  for (const QUrl& address : addresses) EXPECT_FALSE(inMemory(address));
  auto afterWarning = load(addresses.back());
  ASSERT_TRUE(runUntil([&] { return afterWarning->calls == 1; }, 30));
  EXPECT_EQ(afterWarning->type, net::ImageCacheType::Disk);
  EXPECT_EQ(gets(), static_cast<int>(addresses.size()));
}

}  // namespace
