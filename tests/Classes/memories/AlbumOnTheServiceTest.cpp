// The album of a signed-in couple reached from the feed's stack on the couple stand-in, as the cover's shortcut
// opens it: its photos open the full-screen viewer over the main interface, closed in every way it closes.
#include "tests/Classes/notes/FeedFixture.h"

#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerCell.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerControlView.h"

#include "Platform/Foundation/PendingWork.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Lists/CollectionView.h"

#include <httplib.h>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class AlbumOnTheServiceTest : public FeedScreens {
 protected:
  // A picture note written into the phone's store as the synchronisation writes it, its thumbnails on disk.
  void storePictures(qint64 id, qint64 when, int count) {
    QJsonArray images;
    QImage picture(150, 150, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    for (int i = 0; i < count; ++i) {
      const QString path = QStringLiteral("p%1_%2.jpg").arg(id).arg(i);
      images.append(QJsonObject{{"host", "img.korrin.test"}, {"path", path}});
      const auto thumbnail = KRCloudStoreUtils::imageURLWithPath(path, QStringLiteral("img.korrin.test"), 0);
      net::ImageCache::sharedImageCache()->storeImage(ui::Image::make(picture), std::nullopt, thumbnail.toString(), true);
    }
    const KRRestNote note(QJsonObject{{"id", id},
                                      {"event_happen_datetime", when},
                                      {"resource_type", 5},
                                      {"status", 10},
                                      {"resource", QJsonObject{{"images", images}, {"description", "照片"}}}});
    ASSERT_TRUE(engine()->insertModel(note.toDBModel()));
  }
  std::shared_ptr<KRFullImageViewer> viewerOnScreen() const {
    for (const auto& child : window_->rootViewController()->childViewControllers()) {
      if (auto viewer = std::dynamic_pointer_cast<KRFullImageViewer>(child)) return viewer;
    }
    return nullptr;
  }
};

TEST_F(AlbumOnTheServiceTest, AfterTheViewerClosesByItsNoteButtonTheNextPhotoOpensIt) {
  const qint64 day = qint64(fnd::Date::now().timeIntervalSince1970()) - 10 * 86400;
  storePictures(1, day, 9);
  storePictures(2, day + 86400, 1);
  fnd::UserDefaults::standardUserDefaults()->setBool(true, KRFullImageViewer::kGuideShownKey);
  auto album = std::make_shared<KRAlbumViewController>();
  feedNav()->pushViewController(album, true);
  ASSERT_TRUE(waitUntil([&] { return album->album().groups.size() == 2; }));
  settle();
  const auto& grid = album->collectionView();
  const size_t windowViews = window_->subviews().size();
  const auto tapPhoto = [&](int row, int section) {
    const auto cell = grid->cellForItemAtIndexPath({row, section});
    EXPECT_TRUE(cell);
    if (cell) driver().tapAt(cell->convertPointToView(cell->bounds().center(), nullptr));
    settle();
  };

  // The left column of the older day: its first photo, closed by the note button.
  tapPhoto(0, 1);
  auto viewer = viewerOnScreen();
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->initialIndex(), 1);
  driver().tap(viewer->controlView()->noteButton());
  ASSERT_TRUE(waitUntil([&] {
    return std::dynamic_pointer_cast<KRNoteDetailViewController>(feedNav()->topViewController()) != nullptr;
  }));
  settle();
  EXPECT_FALSE(viewerOnScreen());
  EXPECT_EQ(window_->subviews().size(), windowViews) << "nothing is left over the window";
  (void)feedNav()->popViewControllerAnimated(true);
  settle();
  ASSERT_EQ(feedNav()->topViewController(), album);

  // The photo below it in the same column opens the viewer.
  tapPhoto(3, 1);
  viewer = viewerOnScreen();
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->initialIndex(), 4);
  viewer->dismissViewControllerWithCompletion({});
  settle();
  EXPECT_EQ(window_->subviews().size(), windowViews);
  tapPhoto(6, 1);
  viewer = viewerOnScreen();
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->initialIndex(), 7);
  // The viewer is still fetching its pictures; they land before the test ends, or a request outlives it.
  EXPECT_TRUE(waitUntil([] { return fnd::PendingWork::count() == 0; }, 30));
}

// The viewer opened on the newest photo and closed by a tap, frame by frame through the close. Closed on the next
// photo, that photo falls off the screen and the tapped photo's tile shows in the grid all the while, as the dark
// fades; closed on the tapped photo, its tile stays empty until the photo has flown back onto it.
TEST_F(AlbumOnTheServiceTest, TheTappedPhotosTileShowsThroughACloseOnAnotherPhotoOnly) {
  const qint64 day = qint64(fnd::Date::now().timeIntervalSince1970()) - 10 * 86400;
  storePictures(1, day, 3);
  storePictures(2, day + 86400, 1);
  // The pictures themselves are on the phone already: each page shows its photo fitted to the screen's width.
  QImage picture(150, 150, QImage::Format_RGB32);
  picture.fill(QColor(30, 120, 200));
  for (const char* path : {"p1_0.jpg", "p1_1.jpg", "p1_2.jpg", "p2_0.jpg"}) {
    net::ImageCache::sharedImageCache()->storeImage(ui::Image::make(picture), std::nullopt,
                                                    QStringLiteral("http://img.korrin.test/%1").arg(QLatin1String(path)),
                                                    true);
  }
  fnd::UserDefaults::standardUserDefaults()->setBool(true, KRFullImageViewer::kGuideShownKey);
  auto album = std::make_shared<KRAlbumViewController>();
  feedNav()->pushViewController(album, true);
  ASSERT_TRUE(waitUntil([&] { return album->album().groups.size() == 2; }));
  settle();
  const auto tile = album->collectionView()->cellForItemAtIndexPath({0, 0});
  ASSERT_TRUE(tile);
  const ui::Rect tileRect = tile->convertRectToView(tile->bounds(), nullptr);
  const ui::Rect screen = window_->bounds();
  // A strip at the tile's top: the full-width picture never comes over it, whether it falls or flies back.
  const ui::Point probe{tileRect.midX(), tileRect.minY() + 3};
  ASSERT_LT(probe.y + 3, (screen.height() - screen.width()) / 2) << "the probe lies in the picture's path";
  // The thumbnails are blue (30, 120, 200); what lies under an empty tile is white or grey.
  const auto tileShows = [&](const QImage& shot) {
    const double scale = shot.width() / screen.width();
    const QColor c = shot.pixelColor(int(probe.x * scale), int(probe.y * scale));
    return c.blue() - c.red() > 20;
  };

  struct Case {
    const char* what;
    bool toNextPhoto;
    bool tileShowsMidway;
  };
  for (const Case& c : {Case{"closed on the next photo", true, true}, Case{"closed on the tapped photo", false, false}}) {
    SCOPED_TRACE(c.what);
    driver().tapAt(tileRect.center());
    settle();
    ASSERT_TRUE(waitUntil([] { return fnd::PendingWork::count() == 0; }, 30));
    settle();
    const auto viewer = viewerOnScreen();
    ASSERT_TRUE(viewer);
    ASSERT_EQ(viewer->initialIndex(), 0);
    if (c.toNextPhoto) {
      driver().swipe({300, screen.midY()}, {40, screen.midY()});
      settle();
      ASSERT_EQ(viewer->imageIndex(), 1);
    }
    const auto page = viewer->currentCell();
    ASSERT_TRUE(page);
    EXPECT_FALSE(tileShows(driver().screenshot())) << "the viewer's dark covers the grid";

    driver().tapAt({screen.midX(), screen.midY()});
    // The single tap is known once no second tap can follow; the close starts on the next turn of the loop.
    ASSERT_TRUE(korrintest::UIDriver::runUntil([&] { return page->isAnimating(); }, 1, 0.01));
    runUntil([] { return false; }, 0.01);
    const double step = KRFullImageViewerCell::kCloseDuration / 4;
    for (int i = 1; i <= 3; ++i) {
      advance(step);
      EXPECT_EQ(tileShows(driver().screenshot()), c.tileShowsMidway) << "at " << i << "/4 of the close";
    }
    settle();
    EXPECT_FALSE(viewerOnScreen());
    EXPECT_TRUE(tileShows(driver().screenshot())) << "after the close";
  }
  EXPECT_TRUE(waitUntil([] { return fnd::PendingWork::count() == 0; }, 30));
}

// The partner deletes a picture note while the album is open here: the pull that synchronises the deletion
// takes its pictures out of the album, and the viewer then holds only the photos still in the store.
TEST_F(AlbumOnTheServiceTest, APictureNoteThePartnerDeletedLeavesTheAlbumAfterThePull) {
  ASSERT_TRUE(waitUntil([] { return KRDataSyncManager::shareManager()->state() == 0; }));
  const qint64 when = qint64(fnd::Date::now().timeIntervalSince1970()) - 3 * 86400;
  const auto pictures = [this](const QString& stem, int count) {
    QJsonArray images;
    for (int i = 0; i < count; ++i) {
      images.append(QJsonObject{{"host", "img.korrin.test"}, {"path", QStringLiteral("%1_%2.jpg").arg(stem).arg(i)}});
    }
    return QJsonObject{{"owner_user_id", couple_.femaleId},
                       {"resource", QJsonObject{{"images", images}, {"description", stem}}}};
  };
  const qint64 kept = serviceNote(when, QStringLiteral("留下"), 2, pictures(QStringLiteral("留下"), 1));
  const qint64 gone = serviceNote(when + 60, QStringLiteral("删掉"), 5, pictures(QStringLiteral("删掉"), 2));
  refresh();
  ASSERT_TRUE(waitUntil([&] { return storedNote(kept) && storedNote(gone); }));
  ASSERT_TRUE(waitUntil([] { return KRDataSyncManager::shareManager()->state() == 0; }));
  auto album = std::make_shared<KRAlbumViewController>();
  feedNav()->pushViewController(album, true);
  ASSERT_TRUE(waitUntil([&] { return album->album().numberOfPhotos == 3; }));
  settle();

  httplib::Client service("127.0.0.1", standin_->service().port());
  const auto partner = standin_->issueTokens(couple_.femaleId);
  const auto deleted = service.Delete(
      QStringLiteral("/api/v2/note/%1/?udid=partner&access_token=%2").arg(gone).arg(partner.accessToken).toStdString());
  ASSERT_TRUE(deleted);
  ASSERT_EQ(deleted->status, 200) << deleted->body;

  refresh();
  ASSERT_TRUE(waitUntil([&] { return !storedNote(gone); })) << "the pull synchronises the deletion";
  ASSERT_TRUE(waitUntil([&] { return album->album().numberOfPhotos == 1; }));
  settle();
  const auto& grid = album->collectionView();
  ASSERT_EQ(grid->numberOfSections(), 1);
  EXPECT_EQ(grid->numberOfItemsInSection(0), 1);
  const auto photo = KRAlbumViewController::imageAtIndex(album->album(), 0);
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(fnd::integerValueOf(photo->note_id()), kept);
}

}  // namespace
