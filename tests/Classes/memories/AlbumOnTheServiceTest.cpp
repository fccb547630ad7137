// The album of a signed-in couple reached from the feed's stack on the couple stand-in, as the cover's shortcut
// opens it: its photos open the full-screen viewer over the main interface, closed in every way it closes.
#include "tests/Classes/notes/FeedFixture.h"

#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerControlView.h"

#include "Platform/Foundation/PendingWork.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Lists/CollectionView.h"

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

}  // namespace
