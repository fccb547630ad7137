// The memory screens that open the note detail or change the couple's records, reached from the feed's stack of
// a signed-in couple on the couple stand-in: the album's image viewer and its note button, and the birthday editor.
#include "tests/Classes/notes/FeedFixture.h"

#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/memories/KRBirthdayViewController.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerControlView.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Lists/CollectionView.h"

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class MemoryScreensOnTheServiceTest : public FeedScreens {
 protected:
  // A picture note of `count` pictures written into the phone's store as the synchronisation writes it.
  void storePictures(qint64 id, qint64 when, int count, const QString& text) {
    QJsonArray images;
    for (int i = 0; i < count; ++i) {
      images.append(QJsonObject{{"host", "img.korrin.test"}, {"path", QStringLiteral("p%1_%2.jpg").arg(id).arg(i)}});
    }
    const KRRestNote note(QJsonObject{{"id", id},
                                      {"event_happen_datetime", when},
                                      {"resource_type", 5},
                                      {"status", 10},
                                      {"resource", QJsonObject{{"images", images}, {"description", text}}}});
    ASSERT_TRUE(engine()->insertModel(note.toDBModel()));
  }
  std::shared_ptr<KRFullImageViewer> viewerOnScreen() const {
    for (const auto& child : window_->rootViewController()->childViewControllers()) {
      if (auto viewer = std::dynamic_pointer_cast<KRFullImageViewer>(child)) return viewer;
    }
    return nullptr;
  }
  static std::shared_ptr<ui::Button> buttonTitled(const ui::View::Ptr& root, const QString& title) {
    if (const auto button = std::dynamic_pointer_cast<ui::Button>(root);
        button && button->titleForState(ui::ControlStateNormal) == title) {
      return button;
    }
    for (const auto& sub : root->subviews()) {
      if (auto found = buttonTitled(sub, title)) return found;
    }
    return nullptr;
  }
};

TEST_F(MemoryScreensOnTheServiceTest, AnAlbumPhotoOpensTheViewerOverTheAlbumAndItsNoteButtonTheNote) {
  const qint64 day = qint64(fnd::Date::now().timeIntervalSince1970()) - 10 * 86400;
  storePictures(1, day, 3, QStringLiteral("海边"));
  storePictures(2, day + 86400, 2, QStringLiteral("山顶"));
  // The grid's thumbnail of the older day's first photo is on disk already: the viewer shows it while loading.
  const auto thumbnail = KRCloudStoreUtils::imageURLWithPath(QStringLiteral("p1_0.jpg"), QStringLiteral("img.korrin.test"), 0);
  EXPECT_TRUE(thumbnail.toString().endsWith(QStringLiteral("?imageView2/1/w/150/h/150")));
  QImage picture(150, 150, QImage::Format_RGB32);
  picture.fill(QColor(30, 120, 200));
  net::ImageCache::sharedImageCache()->storeImage(ui::Image::make(picture), std::nullopt, thumbnail.toString(), true);

  // The viewer's one-time guide has been seen.
  fnd::UserDefaults::standardUserDefaults()->setBool(true, KRFullImageViewer::kGuideShownKey);
  auto album = std::make_shared<KRAlbumViewController>();
  feedNav()->pushViewController(album, false);
  ASSERT_TRUE(waitUntil([&] {
    return album->album().groups.size() == 2;
  }));
  settle();
  const auto& grid = album->collectionView();
  ASSERT_EQ(grid->numberOfSections(), 2);
  // Newest day first: the older day's first photo is the third of the album.
  EXPECT_EQ(KRAlbumViewController::indexOfIndexPath(album->album(), {0, 1}), 2);
  const auto photo = KRAlbumViewController::imageAtIndex(album->album(), 2);
  ASSERT_TRUE(photo);
  EXPECT_EQ(KRAlbumViewController::thumbnailURL(*photo), thumbnail);

  const auto cell = grid->cellForItemAtIndexPath({0, 1});
  ASSERT_TRUE(cell);
  std::shared_ptr<ui::ImageView> picture0;
  for (const auto& sub : cell->subviews()) {
    if (!picture0) picture0 = std::dynamic_pointer_cast<ui::ImageView>(sub);
  }
  ASSERT_TRUE(picture0);
  driver().tap(picture0);
  settle();
  const auto viewer = viewerOnScreen();
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->initialIndex(), 2);
  EXPECT_EQ(album->numberImagesForImageViewer(*viewer), 5);
  EXPECT_EQ(album->imageURLAtIndex(2, *viewer), QUrl(QStringLiteral("http://img.korrin.test/p1_0.jpg")));
  EXPECT_EQ(album->captionAtIndex(2, *viewer), std::optional<QString>(QStringLiteral("海边")));
  EXPECT_EQ(album->captionAtIndex(5, *viewer), std::nullopt);
  ASSERT_TRUE(album->imageDefaultAtIndex(2, *viewer));
  EXPECT_EQ(album->imageDefaultAtIndex(0, *viewer), nullptr);

  // The note button closes the viewer, then the photo's note opens.
  const auto& note = viewer->controlView()->noteButton();
  ASSERT_FALSE(note->isHidden());
  driver().tap(note);
  ASSERT_TRUE(waitUntil([&] {
    return std::dynamic_pointer_cast<KRNoteDetailViewController>(feedNav()->topViewController()) != nullptr;
  }));
  EXPECT_FALSE(viewerOnScreen());
  const auto detail = std::dynamic_pointer_cast<KRNoteDetailViewController>(feedNav()->topViewController());
  EXPECT_EQ(detail->note_id().toString(), "1");
  ASSERT_TRUE(waitUntil([&] {
    return detail->feedLayoutInfo() != nullptr;
  }));
}

TEST_F(MemoryScreensOnTheServiceTest, TheBirthdayEditorPushedFromAStackSavesThePartnersBirthday) {
  std::vector<std::pair<QString, int>> heard;
  std::vector<fnd::NotificationCenter::ObserverId> ids;
  for (const QString& name : {kKRRefreshProfileNotification, kKRRefreshMemoryNotification}) {
    ids.push_back(fnd::NotificationCenter::defaultCenter().addObserver(name, [&heard](const fnd::Notification& n) {
      heard.emplace_back(n.name(), NSNotification_KRNotification::type(n).value_or(0));
    }));
  }
  auto editor = KRBirthdayViewController::initWithMeOrOther(false);
  feedNav()->pushViewController(editor, true);
  settle();
  EXPECT_EQ(editor->title(), QStringLiteral("设置对方生日"));
  const auto day = NSDate_Extension::dateFromDateString(QStringLiteral("1995-06-01"));
  ASSERT_TRUE(day);
  editor->datePicker()->setDate(*day);
  editor->datePicker()->sendActionsForControlEvents(ui::ControlEventValueChanged);
  EXPECT_TRUE(editor->lovedateField()->text().startsWith(QStringLiteral("1995-06-01  ")));
  const auto confirm = buttonTitled(editor->view(), QStringLiteral("确认"));
  ASSERT_TRUE(confirm);
  driver().tap(confirm);
  ASSERT_TRUE(waitUntil([&] {
    return feedNav()->topViewController() == feed_;
  }));
  for (const auto id : ids) fnd::NotificationCenter::defaultCenter().removeObserver(id);
  EXPECT_EQ(requests(QStringLiteral("/api/v2/user/%1/").arg(couple_.femaleId), "PUT"), 1);
  EXPECT_EQ(KRUserInfo::shareInfo()->other()->birthday().toString(), QStringLiteral("1995-06-01"));
  const std::vector<std::pair<QString, int>> expected{
      {kKRRefreshProfileNotification, 0}, {kKRRefreshMemoryNotification, 13}, {kKRRefreshMemoryNotification, 3}};
  EXPECT_EQ(heard, expected);
}

// Her birthday's year wheel flicked past this year and 确认 pressed while it shows a year to come: nothing is sent
// and the editor stays, wheel and field turned back to today; the next 确认 saves today.
TEST_F(MemoryScreensOnTheServiceTest, AConfirmThatMeetsTheBirthdayWheelPastTodaySavesNothing) {
  auto editor = KRBirthdayViewController::initWithMeOrOther(false);
  feedNav()->pushViewController(editor, true);
  settle();
  const QString path = QStringLiteral("/api/v2/user/%1/").arg(couple_.femaleId);
  const QString before = KRUserInfo::shareInfo()->other()->birthday().toString();
  const fnd::Date today(fnd::Clock::now());
  const QString todayText = NSDate_Extension::getDateString(today);
  ASSERT_NE(before, todayText);
  const auto& wheels = editor->datePicker()->pickerView();
  const int thisYear = fnd::Calendar::current().components(today).year;
  const ui::Point onYear = wheels->convertPointToView(wheels->rectForComponent(0).center(), nullptr);
  driver().pan(onYear, {onYear.x, onYear.y - 200}, 0.05, 4);
  const auto confirm = buttonTitled(editor->view(), QStringLiteral("确认"));
  ASSERT_TRUE(confirm);
  const ui::Point onConfirm = confirm->convertPointToView(confirm->bounds().center(), nullptr);
  driver().touchDown(onConfirm);
  for (int i = 0; i < 60 && wheels->shownRowInComponent(0) <= thisYear; ++i) advance(1.0 / 60);
  ASSERT_TRUE(wheels->isTurning(0));
  ASSERT_GT(wheels->shownRowInComponent(0), thisYear) << "the wheel shows a year to come";
  driver().touchUp(onConfirm);
  EXPECT_FALSE(waitUntil([&] { return requests(path, "PUT") > 0; }, 1.0)) << "a day never shown is not sent";
  EXPECT_EQ(feedNav()->topViewController(), editor) << "the editor stays";
  EXPECT_EQ(wheels->shownRowInComponent(0), thisYear);
  EXPECT_TRUE(editor->lovedateField()->text().startsWith(todayText + "  ")) << "the field shows today";
  EXPECT_EQ(KRUserInfo::shareInfo()->other()->birthday().toString(), before);

  driver().tap(confirm);
  ASSERT_TRUE(waitUntil([&] { return feedNav()->topViewController() == feed_; }));
  EXPECT_EQ(requests(path, "PUT"), 1);
  EXPECT_EQ(KRUserInfo::shareInfo()->other()->birthday().toString(), todayText);
}

}  // namespace
