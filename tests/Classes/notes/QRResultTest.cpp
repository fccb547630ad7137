#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "Classes/Http/KRHttpClient.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/media/audio/KRAudioPlayView.h"
#include "Classes/media/widgets/KRVideoPlayerView.h"
#include "Classes/notes/KRQRCode.h"
#include "Classes/notes/KRQRNotePreviewController.h"
#include "Classes/notes/KRQRNoteViewController.h"
#include "Classes/notes/KRQRResultViewController.h"
#include "Classes/notes/KRQRViewController.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewController.h"
#include "Libraries/KRCamera/KRCameraDevice.h"

#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/FrameDamage.h"
#include "Platform/UI/Views/Screen.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class QRResultTest : public MainInterface {
 protected:
  void SetUp() override {
    MainInterface::SetUp();
    (void)kServices;
    KRToast::clearHistory();
    KRCameraDevice::resetForTests();
  }
  void TearDown() override {
    KRCameraDevice::resetForTests();
    MainInterface::TearDown();
  }
  [[nodiscard]] static QString host() { return KRHttpClient::domainArray().front(); }
  template <class T>
  std::shared_ptr<T> top() const {
    return std::dynamic_pointer_cast<T>(feedNav()->topViewController());
  }
  void printTarget(const QString& code, const QString& kind, int resType, const QString& href) {
    standin_->database().insert("INSERT OR REPLACE INTO qrcode_targets (code, kind, res_type, href) VALUES (?, ?, ?, ?)",
                                {code, kind, resType, href});
  }
  std::shared_ptr<KRQRViewController> openScanner() {
    auto scanner = std::make_shared<KRQRViewController>();
    feedNav()->pushViewController(scanner, false);
    settle();
    return scanner;
  }
  // A camera picture of grey paper with the code in the middle.
  static QImage paperWithCode(const QString& text) {
    QImage frame(1080, 1920, QImage::Format_RGB32);
    frame.fill(QColor(120, 118, 110));
    QPainter p(&frame);
    p.drawImage(QRectF(290, 700, 500, 500), KRQRCode::imageWithText(text, 300));
    return frame;
  }
};

TEST_F(QRResultTest, TheCameraPreviewFindsACodeUnderTheMaskAndStopsReading) {
  const QString unwritten = QStringLiteral("http://%1/qr/CAM01/").arg(host());
  QImage paper(1080, 1920, QImage::Format_RGB32);
  paper.fill(QColor(120, 118, 110));
  KRCameraDevice::setPicture(paper);
  const auto scanner = openScanner();
  const double w = ui::Screen::mainScreen().bounds().width();
  const double v = scanner->view()->bounds().height();
  EXPECT_EQ(scanner->scanWindow(), ui::Rect(w / 5, (v - 3 * w / 5) / 2, 3 * w / 5, 3 * w / 5));
  ASSERT_NE(scanner->session(), nullptr);
  EXPECT_TRUE(scanner->isRunning());
  EXPECT_TRUE(scanner->session()->isRunning());
  EXPECT_FALSE(scanner->line()->isHidden());
  // The line walks 2 points a step from the window's top.
  EXPECT_EQ(scanner->line()->frame().minY(), scanner->scanWindow().minY() + 2.0 * scanner->num());

  const QImage shot = driver().screenshot(tempPath(QStringLiteral("qr-scanner.png")));
  ASSERT_FALSE(shot.isNull());
  const double scale = shot.width() / window_->bounds().width();
  const auto at = [&](double x, double y) {
    const auto p = scanner->view()->convertPointToView(ui::Point(x, y), nullptr);
    return QColor(shot.pixel(int(p.x * scale), int(p.y * scale)));
  };
  // Outside the window the grey paper is darkened; inside it shows as the camera sees it.
  const ui::Rect window = scanner->scanWindow();
  const QColor outside = at(4, window.minY() + 4);
  const QColor inside = at(window.minX() + 2, window.midY());
  EXPECT_LT(outside.lightness() + 20, inside.lightness()) << outside.name().toStdString() << inside.name().toStdString();

  // The frames are read on the line's timer: the code opens the entry for an unwritten code, once.
  KRCameraDevice::setPicture(paperWithCode(unwritten));
  ASSERT_TRUE(waitUntil([&] {
    return top<KRQRNoteViewController>() != nullptr;
  }));
  EXPECT_EQ(top<KRQRNoteViewController>()->url(), unwritten);
  EXPECT_FALSE(scanner->isRunning());
  EXPECT_FALSE(scanner->session()->isRunning());
  EXPECT_EQ(feedNav()->viewControllers().size(), 3u);
  // Back on the scanner it reads again.
  feedNav()->popViewControllerAnimated(false);
  settle(0.1);
  EXPECT_TRUE(scanner->isRunning());
  (void)feedNav()->popToRootViewControllerAnimated(false);
  settle();
  EXPECT_FALSE(scanner->isRunning());
}

// The scanner draws what moves and no more: a step of the line draws the line's band, a frame of the camera the part
// of the preview where it changed (the test card's moving mark), each frame drawn in part equal to the same frame
// drawn whole. A frame is read away from the main thread: the step that reads it returns before the code is found,
// and the code found arrives on the main queue.
TEST_F(QRResultTest, TheScannerDrawsOnlyWhatMovesAndReadsFramesOffTheMainThread) {
  KRCameraDevice::setPicture(QImage());
  const bool checking = ui::FrameDamage::checking();
  ui::FrameDamage::setChecking(true);
  ui::FrameDamage::resetCheck();
  const auto scanner = openScanner();
  ASSERT_TRUE(scanner->isRunning());
  (void)window_->renderImage();
  const double whole = window_->bounds().width() * window_->bounds().height() * 4;
  int partial = 0;
  double largest = 0;
  double drawn = 0;
  const int beats = 120;
  for (int i = 0; i < beats; ++i) {
    advance(1.0 / 60);
    QCoreApplication::processEvents();
    (void)window_->renderImage();
    ASSERT_FALSE(ui::FrameDamage::lastWasWhole()) << "frame " << i;
    const QRegion& part = ui::FrameDamage::lastDrawn();
    if (part.isEmpty()) continue;
    ++partial;
    double area = 0;
    for (const QRect& r : part) area += double(r.width()) * r.height();
    largest = std::max(largest, area / whole);
    drawn += area / whole;
  }
  EXPECT_EQ(ui::FrameDamage::firstMismatch().toStdString(), "");
  EXPECT_GE(partial, beats * 3 / 4) << "the line steps fifty times a second";
  EXPECT_LT(largest, 0.15);
  EXPECT_LT(drawn / beats, 0.03) << "on average a frame draws a few hundredths of the window";
  ui::FrameDamage::setChecking(checking);
  ui::FrameDamage::resetCheck();

  // A frame with a code: the step that reads it leaves the scanner running; the code opens the entry afterwards.
  const QString unwritten = QStringLiteral("http://%1/qr/OFFMAIN/").arg(host());
  ASSERT_TRUE(waitUntil([&] { return !scanner->isReadingFrame(); }));
  KRCameraDevice::setPicture(paperWithCode(unwritten));
  while (!scanner->isReadingFrame()) {
    scanner->anim();
    EXPECT_TRUE(scanner->isRunning());
  }
  EXPECT_TRUE(scanner->isRunning()) << "the code is not read on the main thread";
  ASSERT_TRUE(waitUntil([&] { return top<KRQRNoteViewController>() != nullptr; }));
  EXPECT_EQ(top<KRQRNoteViewController>()->url(), unwritten);
  EXPECT_FALSE(scanner->isRunning());
  EXPECT_FALSE(scanner->isReadingFrame());
}

// The bar's "相册" opens the album; a chosen picture with a code opens what the code holds once the album has
// closed, and one without a code leaves the scanner reading.
TEST_F(QRResultTest, APictureFromTheAlbumIsReadLikeACameraFrame) {
  const QString unwritten = QStringLiteral("http://%1/qr/ALBUM1/").arg(host());
  const auto save = [](const QImage& bitmap) {
    const auto library = KRAssetsPickerController::defaultAssetsLibrary();
    bool saved = false;
    library->writeImageToSavedPhotosAlbum(bitmap, ui::ImageOrientation::Up,
                                          [&saved](const auto& url, const auto&) { saved = url.has_value(); });
    EXPECT_TRUE(waitUntil([&] { return saved; }));
  };
  QImage blank(600, 800, QImage::Format_RGB32);
  blank.fill(QColor(200, 190, 180));
  KRCameraDevice::setPicture(QImage());
  const auto scanner = openScanner();
  // The newest photo comes first in the grid, after the camera item.
  const auto pick = [&] {
    ASSERT_EQ(feedNav()->navigationBar()->rightViews().size(), 1u);
    driver().tap(feedNav()->navigationBar()->rightViews().front());
    settle(1);
    const auto picker =
        std::dynamic_pointer_cast<KRAssetsPickerController>(window_->rootViewController()->presentedViewController());
    ASSERT_TRUE(picker);
    const auto cell =
        picker->assetsViewController()->collectionView()->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(1, 0));
    ASSERT_TRUE(cell);
    driver().tap(cell);
    settle(1);
    EXPECT_FALSE(window_->rootViewController()->presentedViewController());
  };

  save(blank);
  pick();
  EXPECT_EQ(KRToast::history().back().text, QStringLiteral("未发现二维码"));
  EXPECT_EQ(top<KRQRViewController>(), scanner);
  EXPECT_TRUE(scanner->isRunning());

  save(paperWithCode(unwritten));
  pick();
  ASSERT_TRUE(waitUntil([&] {
    return top<KRQRNoteViewController>() != nullptr;
  }));
  EXPECT_EQ(top<KRQRNoteViewController>()->url(), unwritten);
  EXPECT_FALSE(scanner->isRunning());
}

TEST_F(QRResultTest, ADeniedCameraShowsTheAlertAndLeavesWhileARestrictedOneScans) {
  KRCameraDevice::setAuthorizationStatus(KRCameraDevice::Denied);
  auto scanner = openScanner();
  EXPECT_EQ(scanner->session(), nullptr);
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  settle();
  EXPECT_EQ(feedNav()->viewControllers().size(), 1u);

  // Only a refusal stops the scanner: a restricted camera is not denied.
  KRCameraDevice::setAuthorizationStatus(KRCameraDevice::Restricted);
  scanner = openScanner();
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  ASSERT_NE(scanner->session(), nullptr);
  EXPECT_TRUE(scanner->isRunning());
  EXPECT_EQ(top<KRQRViewController>(), scanner);
  // Screens opened from the scanner lead back to the discover page by name.
  const auto back = scanner->navigationItem()->backBarButtonItem();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->title(), QStringLiteral("发现"));
  EXPECT_EQ(back->style(), ui::BarButtonItemStyle::Plain);
}

TEST_F(QRResultTest, ResourceCodesOpenAVoiceTileOrASquareVideoTile) {
  printTarget(QStringLiteral("VOICE3"), QStringLiteral("resource"), 3,
              QStringLiteral("http://%1/voice/clip.amr").arg(host()));
  printTarget(QStringLiteral("VIDEO4"), QStringLiteral("resource"), 4,
              QStringLiteral("http://%1/video/clip.mp4").arg(host()));
  KRCameraDevice::setPicture(QImage());
  const auto scanner = openScanner();
  const double w = ui::Screen::mainScreen().bounds().width();

  scanner->handleString(QStringLiteral("http://%1/qr/VOICE3").arg(host()));
  ASSERT_TRUE(waitUntil([&] {
    return top<KRQRResultViewController>() != nullptr;
  }));
  auto result = top<KRQRResultViewController>();
  ASSERT_NE(result->audioView(), nullptr);
  EXPECT_EQ(result->videoView(), nullptr);
  const double v = result->view()->bounds().height();
  EXPECT_EQ(result->audioView()->frame(), ui::Rect(20, (v - 100) / 2, w - 40, 100));
  EXPECT_EQ(result->audioView()->url(), QUrl(QStringLiteral("http://%1/voice/clip.amr").arg(host())));
  feedNav()->popViewControllerAnimated(false);
  settle();

  scanner->startRead();
  scanner->handleString(QStringLiteral("http://%1/qr/VIDEO4/").arg(host()));
  ASSERT_TRUE(waitUntil([&] {
    return top<KRQRResultViewController>() != nullptr;
  }));
  result = top<KRQRResultViewController>();
  ASSERT_NE(result->videoView(), nullptr);
  EXPECT_EQ(result->audioView(), nullptr);
  const auto& tile = result->videoView();
  EXPECT_EQ(tile->frame(), ui::Rect(20, (result->view()->bounds().height() - (w - 40)) / 2, w - 40, w - 40));

  KRToast::dismiss();
  settle();
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("qr-result.png")));
  ASSERT_FALSE(shot.isNull());
  const double scale = shot.width() / window_->bounds().width();
  const auto at = [&](const ui::View::Ptr& view, double x, double y) {
    const auto p = view->convertPointToView(ui::Point(x, y), nullptr);
    return QColor(shot.pixel(int(p.x * scale), int(p.y * scale)));
  };
  // The tile's grey stands out of the page; the page's margin beside it does not.
  const QColor inTile = at(tile, 12, 12);
  const QColor margin = at(result->view(), 8, tile->frame().midY());
  EXPECT_NE(inTile.rgb(), margin.rgb()) << inTile.name().toStdString() << " " << margin.name().toStdString();
  EXPECT_LT(std::abs(inTile.red() - inTile.blue()), 12) << inTile.name().toStdString();
}

TEST_F(QRResultTest, ACodeIsAskedAtItsHostAndPathOnlyAndAnAddressWithoutAHostIsReported) {
  printTarget(QStringLiteral("VOICE3"), QStringLiteral("resource"), 3,
              QStringLiteral("http://%1/voice/clip.amr").arg(host()));
  const auto scanner = openScanner();
  // The code's scheme, port and query go unused: the service's configuration says where its host answers.
  const QString name = QUrl(QStringLiteral("http://") + host()).host();
  standin_->service().clearCalls();
  scanner->handleString(QStringLiteral("ftp://%1:9/qr/VOICE3?from=card").arg(name));
  ASSERT_TRUE(waitUntil([&] {
    return top<KRQRResultViewController>() != nullptr;
  }));
  int lookups = 0;
  for (const auto& call : standin_->service().calls()) {
    if (call.path != QLatin1String("/qr/VOICE3")) continue;
    ++lookups;
    EXPECT_EQ(call.method, QStringLiteral("GET"));
    EXPECT_EQ(call.query.value(QStringLiteral("action")).toString(), QStringLiteral("json"));
    EXPECT_FALSE(call.query.contains(QStringLiteral("from")));
  }
  EXPECT_EQ(lookups, 1);
  feedNav()->popViewControllerAnimated(false);
  settle();

  // A word parses as an address without a host: it is looked up, nothing opens it, and the failure is reported
  // while the scanner returns to the root.
  scanner->startRead();
  KRToast::clearHistory();
  scanner->handleString(QStringLiteral("hello"));
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  ASSERT_TRUE(waitUntil([&] {
    const auto shown = KRToast::history();
    return !shown.empty() && shown.back().kind == KRToast::Kind::Error;
  }));
  settle();
  EXPECT_EQ(feedNav()->viewControllers().size(), 1u);
}

TEST_F(QRResultTest, AnUnknownKindAsksForAnUpdateAndLeaves) {
  printTarget(QStringLiteral("ODD9"), QStringLiteral("sticker"), 0, QStringLiteral("x"));
  const auto scanner = openScanner();
  scanner->handleString(QStringLiteral("http://%1/qr/ODD9/").arg(host()));
  ASSERT_TRUE(waitUntil([&] {
    return !KRToast::history().empty() && KRToast::history().back().text == QStringLiteral("该版本不支持此二维码,请升级哦");
  }));
  settle();
  EXPECT_EQ(feedNav()->viewControllers().size(), 1u);
}

TEST_F(QRResultTest, APictureQRNoteIsUploadedFirstAndAFailedUploadStoresNothingUntilSentAgain) {
  auto image = std::make_shared<KRRestImage>();
  image->setLocalPath(pictureFile(QStringLiteral("qr-picture.jpg"), 64, 48));
  image->setWidth(64);
  image->setHeight(48);
  auto note = std::make_shared<KRRestNote>();
  note->setResource_type(KRNoteResourceTypeImage);
  note->setResource({image});
  auto preview = std::make_shared<KRQRNotePreviewController>(note);
  preview->setUrl(QStringLiteral("http://%1/qr/PIC5").arg(host()));
  feedNav()->pushViewController(preview, false);
  settle();
  const auto stored = [&] { return standin_->database().queryOne("SELECT body FROM qrnotes WHERE code = 'PIC5'"); };

  store_->uploadService().injectFault(standin::Fault::httpStatus(QString(), 500, 500));
  preview->commit();
  ASSERT_TRUE(waitUntil([&] {
    return !KRToast::history().empty() && KRToast::history().back().text == QStringLiteral("发送失败");
  }));
  settle();
  EXPECT_FALSE(stored());
  EXPECT_EQ(top<KRQRNotePreviewController>(), preview);

  store_->uploadService().clearFaults();
  preview->commit();
  ASSERT_TRUE(waitUntil([&] {
    return stored().has_value();
  }));
  const QString key = image->path().toString();
  EXPECT_FALSE(key.isEmpty());
  EXPECT_TRUE(store_->hasObject(standin::CloudStore::kNoteBucket, key));
  EXPECT_TRUE(stored()->value(QStringLiteral("body")).toString().contains(key));
  ASSERT_TRUE(waitUntil([&] {
    return feedNav()->viewControllers().size() == 1;
  }));
}

}  // namespace
