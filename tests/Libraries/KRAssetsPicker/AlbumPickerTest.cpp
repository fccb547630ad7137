/*
 * Runs the photo picker end to end on a live window: photos are saved to the library, a picker is
 * presented from a host controller, cells and buttons are tapped, and the results are read from a
 * recording delegate, the view tree and screenshots. The fixture owns the host, the delegate and
 * the current picker, and its helpers reach the grid and the strip through that picker, so they
 * need a presented picker first. Taps and presentations are followed by a step of the test clock
 * that lets their effects finish. Grid item 0 is the camera, which shifts photos by one: the
 * newest photo, assets()[0], is item 1.
 */
#include "tests/support/AnalyticsLog.h"
#include "tests/support/UIDriver.h"

#include "Classes/shell/helpers/ALAsset+Extension.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Libraries/KRAssetsPicker/KRAssetsGroupViewCell.h"
#include "Libraries/KRAssetsPicker/KRAssetsGroupViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRAssetsPicker/KRAssetsSelectedAssetsView.h"
#include "Libraries/KRAssetsPicker/KRAssetsSupplementaryView.h"
#include "Libraries/KRAssetsPicker/KRAssetsTableViewCell.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewCell.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewController.h"
#include "Libraries/KRAssetsPicker/KRPhotoRollSaver.h"
#include "Libraries/KRCamera/KRCameraContainerViewController.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerControlView.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Controls/BarButtonItem.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Photos/AssetsGroup.h"
#include "Platform/UI/Photos/AssetsLibrary.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <sys/inotify.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace {

using ui::AssetsLibrary;

// Keeps what the picker reports, in order of arrival, so that tests can check the content of a
// callback as well as how often it came.
class RecordingDelegate : public KRAssetsPickerControllerDelegate {
 public:
  std::vector<KRAssetList> picked;
  // Entry i belongs to picked[i]. The flag is read from the picker during the callback, because
  // the test looks at the results after the picker has been dismissed.
  std::vector<bool> hd;
  int cancels = 0;
  std::vector<ui::Image::Ptr> crops;
  void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                    const KRAssetList& assets) override {
    picked.push_back(assets);
    hd.push_back(picker.isHDImage());
  }
  void assetsPickerControllerDidCancel(KRAssetsPickerController&) override { ++cancels; }
  void assetsPickerControllerDidFinishPickerCropImage(KRAssetsPickerController&, const ui::Image::Ptr& image) override {
    crops.push_back(image);
  }
};

class AlbumPickerTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    host = std::make_shared<ui::ViewController>();
    window()->setRootViewController(host);
    // The toast history is shared by the whole process, so toasts of an earlier test would
    // otherwise count in this one.
    KRToast::clearHistory();
    analytics.start();
  }
  void TearDown() override {
    // Camera availability is a process-wide setting too. It is put back here so that a test which
    // turned it on, or stopped halfway, does not change the next one.
    fnd::Device::setCameraAvailable(false);
    picker.reset();
    host.reset();
    UITestCase::TearDown();
  }

  // A photo of one colour in the camera roll, a second later than the one before.
  std::shared_ptr<ui::Asset> savePhoto(QColor color, int width = 40, int height = 30) {
    QImage bitmap(width, height, QImage::Format_RGB32);
    bitmap.fill(color);
    std::shared_ptr<ui::Asset> saved;
    // Two steps in a chain: the write reports a URL, and the lookup by that URL yields the asset.
    // The queue is drained twice below, once for each step. Both callbacks write to a local
    // variable by reference, so they must have run before the method returns. If the write gives
    // no URL, the result stays null.
    library.writeImageToSavedPhotosAlbum(bitmap, ui::ImageOrientation::Up, [&](const auto& url, const auto&) {
      if (!url) return;
      library.assetForURL(*url, [&](const std::shared_ptr<ui::Asset>& a) { saved = a; }, [](const fnd::Error&) {});
    });
    drainMainQueue();
    drainMainQueue();
    advance(1);
    return saved;
  }

  // The first argument carries two meanings: nullopt gives a picker without a strip, while a list,
  // even an empty one, gives a strip that starts with those pictures. Mode and HD switch are set
  // before the picker is presented. Each call replaces the fixture's picker, so a test that
  // presents twice has to have the first one closed by then.
  void present(const std::optional<KRAssetList>& assets, int mode = KRAssetsPickerModeMultiple, bool showHD = false) {
    picker = KRAssetsPickerController::create(assets);
    picker->setPickerDelegate(delegate);
    picker->setMode(mode);
    picker->setShowHDButton(showHD);
    host->presentViewController(picker, false);
    advance(1);
  }

  std::shared_ptr<KRAssetsViewController> grid() const { return picker->assetsViewController(); }
  // Takes an item number, not an index into assets(): assets()[n] is item n + 1. An item without a
  // cell of this type comes back as null.
  std::shared_ptr<KRAssetsViewCell> cell(int item) const {
    return std::dynamic_pointer_cast<KRAssetsViewCell>(
        grid()->collectionView()->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(item, 0)));
  }
  void tapItem(int item) {
    driver().tap(cell(item));
    advance(0.5);
  }
  // The reference points into the grid controller, so it is good for as long as the current picker
  // keeps that controller. The pointer itself is null when the picker was made without a list.
  const std::shared_ptr<KRAssetsSelectedAssetsView>& strip() const { return grid()->selectedAssetsView(); }
  static QRgb centre(const ui::Image::Ptr& image) {
    const QImage& b = image->uprightBitmap();
    // The mask drops the alpha byte, so an opaque red reads 0xFF0000 rather than 0xFFFF0000. The
    // image must not be null.
    return b.pixel(b.width() / 2, b.height() / 2) & 0xFFFFFFu;
  }
  // The bar's own view of the top screen's left or right item.
  void tapBarButton(bool left) {
    const auto& bar = picker->navigationBar();
    const auto& views = left ? bar->leftViews() : bar->rightViews();
    // A failed ASSERT leaves this helper but not the test that called it, which runs on with the
    // failure recorded.
    ASSERT_FALSE(views.empty());
    driver().tap(views.front());
    advance(1);
  }

  AssetsLibrary library;
  std::shared_ptr<ui::ViewController> host;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  KRAssetsPickerController::Ptr picker;
  korrintest::AnalyticsLog analytics;
};

TEST_F(AlbumPickerTest, GridShowsTheCameraRollNewestFirstBehindTheCameraItem) {
  savePhoto(Qt::red);
  savePhoto(Qt::green);
  const auto newest = savePhoto(Qt::blue);
  present(KRAssetList{});

  ASSERT_NE(grid(), nullptr);
  // Three photos and the camera item.
  EXPECT_EQ(grid()->collectionView()->numberOfItemsInSection(0), 4);
  EXPECT_EQ(grid()->numberOfPhotos(), 3);
  EXPECT_EQ(cell(0)->asset(), nullptr);
  ASSERT_NE(cell(1)->asset(), nullptr);
  EXPECT_EQ(cell(1)->asset()->assetURL(), newest->assetURL());
  // Bounds instead of equality, since a saved and scaled photo need not keep its exact colour.
  EXPECT_GT(qBlue(centre(cell(1)->image())), 240);
  EXPECT_LT(qRed(centre(cell(1)->image())), 16);
  const auto footer = std::dynamic_pointer_cast<KRAssetsSupplementaryView>(
      grid()->collectionView()->supplementaryViewForElementKind(ui::CollectionElementKindSectionFooter,
                                                                ui::IndexPath::indexPathForItem(0, 0)));
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->sectionLabel()->text(), "3张图片");
  // Chosen over allowed; the test sets no maximum, so 9 is the picker's default.
  EXPECT_EQ(strip()->doneButton()->titleForState(ui::ControlStateNormal), "确认\n0/9");
}

// The names of the media files opened in the library's DCIM folder while `open` runs, as the kernel saw them.
std::set<QString> filesOpenedWhile(const std::function<void()>& open) {
  // Places a kernel watch on the folder, runs the action, then reads the queued events. Being a
  // set, it counts a file opened several times once.
  std::set<QString> names;
  // Non-blocking, so that read() returns -1 once the queue is empty and ends the loop below; a
  // blocking descriptor would hang there.
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // A failure returns a name no photo has, so a comparison with the expected files fails instead
  // of passing on nothing observed.
  if (fd < 0) return {QStringLiteral("<inotify unavailable>")};
  const QByteArray media = QDir(AssetsLibrary::libraryPath()).filePath(QStringLiteral("DCIM")).toLocal8Bit();
  if (inotify_add_watch(fd, media.constData(), IN_OPEN) < 0) {
    close(fd);
    return {QStringLiteral("<no watch>")};
  }
  // Events are collected after this returns, so the action must have finished its file access by
  // then. Files opened later would go unseen.
  open();
  // The events are read in place through a cast pointer, so the byte buffer needs the alignment of
  // the event struct.
  alignas(inotify_event) char buffer[64 * 1024];
  ssize_t length = 0;
  while ((length = read(fd, buffer, sizeof buffer)) > 0) {
    // Events vary in length: a fixed header, then len bytes holding the name padded with zeros.
    // With a 16-byte header, a 12-character name is padded to 16 bytes and the next event starts
    // 32 bytes on.
    for (char* p = buffer; p < buffer + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      // An event for the folder itself carries no name and is passed over. The conversion stops at
      // the first zero, so the padding does not reach the name.
      if (event->len > 0) names.insert(QString::fromLocal8Bit(event->name));
      p += sizeof(inotify_event) + event->len;
    }
  }
  close(fd);
  return names;
}

TEST_F(AlbumPickerTest, OpeningTheGridReadsOnlyThePicturesOfItsVisibleCells) {
  // Hues run from 0 to 354 in steps of 6, so no two photos share a colour. They are saved before
  // the watch starts, which leaves just the files opened by presenting the picker.
  for (int i = 0; i < 60; ++i) savePhoto(QColor::fromHsv(i * 6, 255, 255), 64, 48);
  const auto opened = filesOpenedWhile([&] { present(KRAssetList{}); });

  std::set<QString> shown;
  for (const auto& visible : grid()->collectionView()->visibleCells()) {
    const auto item = std::dynamic_pointer_cast<KRAssetsViewCell>(visible);
    // The camera item has no asset and so no file to expect.
    if (!item || !item->asset()) continue;
    EXPECT_NE(item->image(), nullptr);
    shown.insert(item->asset()->defaultRepresentation()->filename());
  }
  ASSERT_EQ(grid()->assets().size(), 60u);
  // These bounds keep the comparison meaningful: enough cells on screen to count, yet fewer than
  // all the photos. With all 60 visible, reading everything would pass as well.
  ASSERT_GT(shown.size(), 8u);
  ASSERT_LT(shown.size(), 60u) << "the fixture needs pictures below the first screen";
  // Equality works both ways: a file opened for a picture below the screen fails, and so does a
  // visible picture whose file was not read.
  EXPECT_EQ(opened, shown);
}

TEST_F(AlbumPickerTest, StripExistsOnlyWithAListAndStartsWithThePreselectedPictures) {
  const auto a = savePhoto(Qt::red);
  const auto b = savePhoto(Qt::green);
  const auto c = savePhoto(Qt::blue);
  present(std::nullopt);
  EXPECT_EQ(strip(), nullptr);
  // The first picker must leave the host before another one is presented from it.
  host->dismissViewControllerAnimated(false);
  advance(1);

  present(KRAssetList{a, b, c});
  ASSERT_NE(strip(), nullptr);
  EXPECT_EQ(strip()->doneButton()->titleForState(ui::ControlStateNormal), "确认\n3/9");
  // The grid runs newest first, so items 1, 2 and 3 are c, b and a, the reverse of the list handed
  // in.
  for (int item = 1; item <= 3; ++item) EXPECT_TRUE(cell(item)->isSelected()) << item;
  // Tapping a preselected picture takes it out of the strip.
  tapItem(1);
  EXPECT_FALSE(cell(1)->isSelected());
  ASSERT_EQ(strip()->assets().size(), 2u);
  // Taking out c leaves a and b in the order of the list, not in the grid's order.
  EXPECT_EQ(strip()->assets()[0]->assetURL(), a->assetURL());
  EXPECT_EQ(strip()->assets()[1]->assetURL(), b->assetURL());
}

TEST_F(AlbumPickerTest, MultiplePickingStopsAtTheMaximumAndConfirmsInStripOrderWithTheHDChoice) {
  for (int i = 0; i < 4; ++i) savePhoto(QColor::fromHsv(i * 60, 255, 255));
  present(KRAssetList{}, KRAssetsPickerModeMultiple, true);
  // Set on a picker already on screen; the button's count below shows that the new limit is taken
  // up.
  picker->setMaximumNumberOfSelection(2);
  tapItem(3);
  tapItem(1);
  EXPECT_EQ(strip()->doneButton()->titleForState(ui::ControlStateNormal), "确认\n2/2");
  // At the limit a photo is refused silently and the camera item with a toast.
  tapItem(2);
  EXPECT_FALSE(cell(2)->isSelected());
  // Checked before the camera item is tapped, so that the toast found afterwards can come from
  // that tap alone.
  EXPECT_TRUE(KRToast::history().isEmpty());
  tapItem(0);
  ASSERT_FALSE(KRToast::history().isEmpty());
  EXPECT_EQ(KRToast::history().back().text, "图片数量已达上限");
  // Deselecting one allows another.
  tapItem(3);
  tapItem(2);
  EXPECT_TRUE(cell(2)->isSelected());

  ASSERT_FALSE(strip()->imageQualityButton()->isHidden());
  // The switch starts off, so one tap selects HD, which the delegate and the analytics event then
  // both report.
  driver().tap(strip()->imageQualityButton());
  advance(0.5);
  driver().tap(strip()->doneButton());
  advance(1);
  ASSERT_EQ(delegate->picked.size(), 1u);
  ASSERT_EQ(delegate->picked[0].size(), 2u);
  // The strip held items 3 and 1; taking out 3 and adding 2 leaves 1 and 2, which are assets()[0]
  // and assets()[1]. A picture added again goes to the end.
  EXPECT_EQ(delegate->picked[0][0]->assetURL(), grid()->assets()[0]->assetURL());
  EXPECT_EQ(delegate->picked[0][1]->assetURL(), grid()->assets()[1]->assetURL());
  EXPECT_TRUE(delegate->hd[0]);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_TRUE(analytics.events().contains("4_imagePicker_select_confirm|高清"));
}

TEST_F(AlbumPickerTest, AStripThumbnailOpensTheViewerOnTheChosenPicturesWithoutSaving) {
  fnd::UserDefaults::standardUserDefaults()->setBool(true, KRFullImageViewer::kGuideShownKey);
  const auto first = savePhoto(Qt::red, 60, 40);
  const auto second = savePhoto(Qt::blue, 60, 40);
  present(KRAssetList{first, second});
  const auto row = std::dynamic_pointer_cast<KRAssetsTableViewCell>(
      strip()->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(1, 0)));
  ASSERT_NE(row, nullptr);
  // Thumbnails run left to right in strip order.
  const ui::Rect second_ = row->thumbImageView()->convertRectToView(row->thumbImageView()->bounds(), nullptr);
  // The strip's table runs sideways, so a row's height is its extent along x: row 0 covers 0 to
  // kRowHeight and row 1 starts there.
  EXPECT_NEAR(second_.minX(), KRAssetsSelectedAssetsView::kRowHeight, 1e-6);
  driver().tap(row->thumbImageView());
  advance(1);
  std::shared_ptr<KRFullImageViewer> viewer;
  // The viewer is attached to the host as a child controller rather than presented by the picker,
  // so it is looked for among the host's children.
  for (const auto& child : host->childViewControllers()) {
    if (auto v = std::dynamic_pointer_cast<KRFullImageViewer>(child)) viewer = v;
  }
  ASSERT_NE(viewer, nullptr);
  // The index counts from 0 and the label from 1, so index 1 of two pictures reads "2/2".
  EXPECT_EQ(viewer->imageIndex(), 1);
  EXPECT_EQ(viewer->controlView()->counterLabel()->text(), "2/2");
  EXPECT_TRUE(viewer->controlView()->saveButton()->isHidden());
  ASSERT_NE(viewer->currentCell(), nullptr);
  const auto shown = viewer->currentCell()->imageView()->image();
  ASSERT_NE(shown, nullptr);
  EXPECT_GT(qBlue(centre(shown)), 200);
}

TEST_F(AlbumPickerTest, ConfirmingNothingDeliversAnEmptyListAndAHiddenSwitchIsNeverHD) {
  savePhoto(Qt::red);
  present(KRAssetList{});
  EXPECT_TRUE(strip()->imageQualityButton()->isHidden());
  driver().tap(strip()->doneButton());
  advance(1);
  // Confirming with nothing chosen still counts as a finished pick: one callback with an empty
  // list, not a cancel.
  ASSERT_EQ(delegate->picked.size(), 1u);
  EXPECT_TRUE(delegate->picked[0].empty());
  EXPECT_FALSE(delegate->hd[0]);
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(AlbumPickerTest, SinglePickReturnsTheTappedPhotoAndCancelReports) {
  savePhoto(Qt::red);
  const auto newest = savePhoto(Qt::green);
  present(std::nullopt, KRAssetsPickerModeSingle);
  // In single mode the tap is the whole choice: it delivers the photo and closes the picker
  // without a confirm button.
  tapItem(1);
  ASSERT_EQ(delegate->picked.size(), 1u);
  ASSERT_EQ(delegate->picked[0].size(), 1u);
  EXPECT_EQ(delegate->picked[0][0]->assetURL(), newest->assetURL());
  EXPECT_EQ(host->presentedViewController(), nullptr);

  present(std::nullopt, KRAssetsPickerModeSingle);
  tapBarButton(true);
  EXPECT_EQ(delegate->cancels, 1);
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

// The delegate may already have replaced the picker by the time its callback returns. If the
// picker then told the host to dismiss once more, it would take down the screen the delegate has
// just presented.
TEST_F(AlbumPickerTest, AStillPresentedPickerIsNotDismissedTwice) {
  // A delegate that dismisses the picker itself and presents the next screen from the same host.
  class Replacing : public KRAssetsPickerControllerDelegate {
   public:
    std::shared_ptr<ui::ViewController> host, next;
    void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController&, const KRAssetList&) override {
      host->dismissViewControllerAnimated(false);
      host->presentViewController(next, false);
    }
  };
  savePhoto(Qt::red);
  auto replacing = std::make_shared<Replacing>();
  replacing->host = host;
  replacing->next = std::make_shared<ui::ViewController>();
  present(std::nullopt, KRAssetsPickerModeSingle);
  // present() installs the fixture's recording delegate, so the replacement has to be set after
  // it.
  picker->setPickerDelegate(replacing);
  tapItem(1);
  // A second dismissal would leave nothing presented here.
  EXPECT_EQ(host->presentedViewController(), replacing->next);
}

TEST_F(AlbumPickerTest, AlbumListShowsTheRollFirstSkipsEmptyAlbumsAndSendsTheChoiceToTheGrid) {
  savePhoto(Qt::red);
  const auto inAlbum = savePhoto(Qt::green);
  std::shared_ptr<ui::AssetsGroup> album;
  library.findOrCreateAlbum("旅行", [&](const auto& g) { album = g; }, [](const fnd::Error&) {});
  library.findOrCreateAlbum("空的", [](const auto&) {}, [](const fnd::Error&) {});
  drainMainQueue();
  ASSERT_NE(album, nullptr);
  // The photo stays in the camera roll as well, so the roll holds two pictures and the album one.
  album->addAsset(*inAlbum);
  present(KRAssetList{});
  tapBarButton(false);
  const auto list = std::dynamic_pointer_cast<KRAssetsGroupViewController>(picker->topViewController());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->title(), "相册");
  // Three groups exist in the library: the roll, "旅行" and "空的". The last has no pictures and gets
  // no row.
  ASSERT_EQ(list->groups().size(), 2u);
  EXPECT_EQ(list->groups()[0]->type(), AssetsLibrary::kGroupSavedPhotos);
  EXPECT_EQ(list->groups()[1]->name(), "旅行");
  const auto row = std::dynamic_pointer_cast<KRAssetsGroupViewCell>(
      list->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(1, 0)));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->detailTextLabel()->text(), "1");
  EXPECT_EQ(row->accessibilityLabel(), "旅行1 资源");
  ASSERT_NE(row->imageView()->image(), nullptr);
  EXPECT_DOUBLE_EQ(row->imageView()->image()->size().height, KRAssetsGroupViewCell::kPosterHeight);
  // The list's screenshot: the album's green poster on its white row.
  const QImage shot = driver().screenshot(tempPath("album-list.png"));
  const auto at = [&](const ui::Point& p) {
    // Screenshots have two pixels to a point, hence the doubling before rounding down: x = 10.75
    // reads pixel column 21.
    return QColor(shot.pixel(static_cast<int>(std::floor(p.x * 2)), static_cast<int>(std::floor(p.y * 2))));
  };
  const ui::Rect poster = row->imageView()->convertRectToView(row->imageView()->bounds(), nullptr);
  const QColor green = at(poster.center());
  EXPECT_GT(green.green(), 100);
  EXPECT_LT(green.red(), 60);
  const ui::Rect rowFrame = row->convertRectToView(row->bounds(), nullptr);
  EXPECT_EQ(at({rowFrame.midX(), rowFrame.maxY() - 3}).rgb() & 0xFFFFFFu, 0xFFFFFFu);

  driver().tap(row);
  advance(1);
  // Choosing an album returns to the same grid controller, now filled from that album, instead of
  // opening another grid.
  EXPECT_EQ(picker->topViewController(), grid());
  EXPECT_EQ(grid()->title(), "旅行");
  EXPECT_EQ(grid()->assets().size(), 1u);
}

TEST_F(AlbumPickerTest, AlbumListPagesForDeniedAccessAndForNoPictures) {
  // No photo has been saved, so the list has no album to show and puts up its empty page.
  present(KRAssetList{});
  tapBarButton(false);
  auto list = std::dynamic_pointer_cast<KRAssetsGroupViewController>(picker->topViewController());
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->showsNoAssets());
  EXPECT_FALSE(list->tableView()->isScrollEnabled());

  host->dismissViewControllerAnimated(false);
  advance(1);
  // Changed between the two pickers, so the second one is built and opened with access already
  // denied.
  AssetsLibrary::setAuthorizationStatus(ui::PhotoAuthorizationStatus::Denied);
  present(KRAssetList{});
  tapBarButton(false);
  list = std::dynamic_pointer_cast<KRAssetsGroupViewController>(picker->topViewController());
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->showsNotAllowed());
  EXPECT_EQ(list->title(), "没有访问权限T_T");
}

TEST_F(AlbumPickerTest, ACameraPhotoIsSavedFiledInTheAlbumAndJoinsTheStrip) {
  savePhoto(Qt::red);
  present(KRAssetList{});
  // Looks the camera up afresh on each call, since every opening presents a new navigation
  // controller. It gives null while nothing is presented or when another screen is on top.
  const auto camera = [this]() -> std::shared_ptr<KRCameraContainerViewController> {
    const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(picker->presentedViewController());
    return nav ? std::dynamic_pointer_cast<KRCameraContainerViewController>(nav->topViewController()) : nullptr;
  };
  fnd::Device::setCameraAvailable(false);
  tapItem(0);
  EXPECT_EQ(picker->presentedViewController(), nullptr) << "no camera on the device";
  fnd::Device::setCameraAvailable(true);
  tapItem(0);
  const auto shown = camera();
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->delegate(), nullptr);

  // The camera's photo, as the camera reports it.
  QImage shot(20, 20, QImage::Format_RGB32);
  shot.fill(Qt::yellow);
  // Calling the delegate directly takes the place of pressing the shutter, so the test needs no
  // capture device.
  shown->delegate()->camera(*shown, ui::Image::make(shot), {});
  advance(2);
  EXPECT_EQ(picker->presentedViewController(), nullptr);
  ASSERT_EQ(strip()->assets().size(), 1u);
  // The mask keeps the upper four bits of red and green: 0xFEFC03 becomes 0xF0F000 and passes.
  // Small colour shifts are allowed, and blue is not looked at.
  EXPECT_EQ(centre(strip()->assets()[0]->thumbnail()) & 0xF0F000u, 0xF0F000u);
  EXPECT_EQ(grid()->assets().size(), 2u);
  // The new photo comes first in the grid, chosen: ticked and under the veil, which lifts its yellow's blue.
  ASSERT_TRUE(ALAsset_Extension::isEqualToAsset(*grid()->assets()[0], *strip()->assets()[0]));
  EXPECT_TRUE(cell(1)->isSelected());
  EXPECT_FALSE(cell(2)->isSelected());
  const QImage screen = driver().screenshot(tempPath("album-picker-camera.png"));
  const ui::Rect taken = cell(1)->convertRectToView(cell(1)->bounds(), nullptr);
  const QColor veiled(screen.pixel(static_cast<int>(taken.minX() + 10) * 2, static_cast<int>(taken.maxY() - 10) * 2));
  // Plain yellow has almost no blue, so a value above 50 can come only from the white veil.
  EXPECT_GT(veiled.blue(), 50) << veiled.name().toStdString();
  std::shared_ptr<ui::AssetsGroup> album;
  // This call would create the album if the picker had not, so finding one proves little; the
  // count of 1 below shows that the photo was filed there.
  library.findOrCreateAlbum(KRPhotoRollSaver::kAlbumName, [&](const auto& g) { album = g; }, [](const fnd::Error&) {});
  drainMainQueue();
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(album->numberOfAssets(), 1);

  // Closed without a photo: the camera goes, the picker stays.
  tapItem(0);
  ASSERT_NE(camera(), nullptr);
  camera()->delegate()->dismissCamera(*camera());
  advance(2);
  EXPECT_EQ(picker->presentedViewController(), nullptr);
  EXPECT_EQ(host->presentedViewController(), picker);
  // Still the red photo and the yellow one: closing the camera added nothing.
  EXPECT_EQ(grid()->assets().size(), 2u);
}

TEST_F(AlbumPickerTest, CropModeReturnsTheSquareCropAfterThePickerCloses) {
  // Deliberately not square, so that equal sides in the result show a crop took place.
  savePhoto(Qt::red, 60, 40);
  present(std::nullopt, KRAssetsPickerModeCrop);
  tapItem(1);
  // A tap in crop mode opens the crop screen and does not mark the photo as chosen.
  EXPECT_FALSE(cell(1)->isSelected());
  // The crop screen is presented by the grid controller, unlike the camera, which the picker
  // presents.
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(grid()->presentedViewController());
  ASSERT_NE(nav, nullptr);
  const auto crop = std::dynamic_pointer_cast<KRCameraSegueViewController>(nav->topViewController());
  ASSERT_NE(crop, nullptr);
  EXPECT_TRUE(crop->forceQuadCrop());
  EXPECT_EQ(crop->retakeButton()->titleForState(ui::ControlStateNormal), QStringLiteral("返回"));
  driver().tap(crop->useButton());
  // The crop arrives some time after the tap, once the picker has closed, so the test waits for
  // the callback instead of stepping the clock by a fixed amount.
  ASSERT_TRUE(waitUntil([&] { return !delegate->crops.empty(); }));
  ASSERT_EQ(delegate->crops.size(), 1u);
  ASSERT_TRUE(delegate->crops[0]);
  EXPECT_EQ(delegate->crops[0]->size().width, delegate->crops[0]->size().height);
  EXPECT_EQ(host->presentedViewController(), nullptr) << "sent only once the picker is gone";
}

TEST_F(AlbumPickerTest, ScreenshotShowsThumbnailsTheSelectionVeilAndTheStrip) {
  savePhoto(QColor(200, 0, 0));
  savePhoto(QColor(0, 0, 200));
  present(KRAssetList{});
  // Item 2 is the older, red photo; the blue one, saved last, is item 1.
  tapItem(2);
  const QImage shot = driver().screenshot(tempPath("album-picker.png"));
  const auto rgb = [&](const ui::Point& p) {
    return QColor(shot.pixel(static_cast<int>(std::floor(p.x * 2)), static_cast<int>(std::floor(p.y * 2))));
  };
  const ui::Rect first = cell(1)->convertRectToView(cell(1)->bounds(), nullptr);
  const ui::Rect second = cell(2)->convertRectToView(cell(2)->bounds(), nullptr);
  // The newest (blue) unselected; the red one under the white veil is lighter than its own red.
  const QColor blue = rgb({first.minX() + 10, first.maxY() - 10});
  EXPECT_GT(blue.blue(), 150);
  EXPECT_LT(blue.red(), 40);
  const QColor veiled = rgb({second.minX() + 10, second.maxY() - 10});
  // White mixed into (200, 0, 0) raises every channel, so red passes 200 and green leaves 0. An
  // uncovered red would fail the green check.
  EXPECT_GT(veiled.red(), 200);
  EXPECT_GT(veiled.green(), 50);
  // The strip is white between its first thumbnail and the confirm button.
  const ui::Rect bar = strip()->convertRectToView(strip()->bounds(), nullptr);
  EXPECT_EQ(rgb({bar.midX(), bar.midY()}).rgb() & 0xFFFFFFu, 0xFFFFFFu);
}

// However many pictures there are, every one sits in one of the columns of a full line: a short line neither
// spreads over the width nor centres a lone picture.
TEST_F(AlbumPickerTest, AShortLineKeepsToTheGridsColumns) {
  // Newest first, this order of saving puts the green photos at items 1 to 3, blue at 4 and red at
  // 5, so the two on the short line can be told apart by colour.
  savePhoto(QColor(200, 0, 0));
  savePhoto(QColor(0, 0, 200));
  for (int i = 0; i < 3; ++i) savePhoto(QColor(0, 200, 0));
  present(KRAssetList{});
  // The camera and five pictures: a full line of four, then two.
  ASSERT_EQ(grid()->collectionView()->numberOfItemsInSection(0), 6);
  const auto frame = [&](int item) { return cell(item)->frame(); };
  EXPECT_EQ(frame(0).minX(), 0);
  EXPECT_EQ(frame(3).maxX(), grid()->collectionView()->bounds().width()) << "a full line spreads over the width";
  // Item 4 opens the second line and shares its left edge with the camera, and item 5 shares the
  // edge of item 1. Spread over the width, item 5 would sit at the right border instead.
  EXPECT_EQ(frame(4).minX(), frame(0).minX());
  EXPECT_EQ(frame(5).minX(), frame(1).minX());
  EXPECT_GT(frame(4).minY(), frame(0).maxY());
  EXPECT_EQ(frame(5).minY(), frame(4).minY());

  // On screen: the oldest picture (red) in the second column, the one after it (blue) under the camera.
  const QImage shot = driver().screenshot(tempPath("album-grid.png"));
  // Reads a pixel dx points from the view's left edge and 10 above its bottom, at two pixels to a
  // point.
  const auto rgb = [&](const ui::View::Ptr& v, double dx) {
    const ui::Rect r = v->convertRectToView(v->bounds(), nullptr);
    return QColor(shot.pixel(static_cast<int>((r.minX() + dx) * 2), static_cast<int>((r.maxY() - 10) * 2)));
  };
  EXPECT_GT(rgb(cell(5), 10).red(), 150) << "the oldest picture in the second column";
  EXPECT_GT(rgb(cell(4), 10).blue(), 150) << "the one before it in the first";
}

}  // namespace
