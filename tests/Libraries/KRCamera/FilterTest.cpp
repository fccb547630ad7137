/*
 * Checks the camera's picture filters in two layers. Plain tests run filters on solid images and
 * compare single pixels, lookup tables or a refused load with worked values. Fixture tests then
 * show the result screen in a window of 320 × 568 points at scale 2, tap its controls, and read
 * back layout, pixels and the picture handed to the delegate. One painted photo serves the screen
 * tests, so their pixel positions and expected greys depend on its colours and size. The screen
 * must be on show before use() taps its button, and the delegate object collects what comes back.
 */
#include "tests/support/UIDriver.h"

#include "Libraries/KRCamera/GrayscaleContrastFilter.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"
#include "Libraries/KRCamera/KRImageFilter.h"

#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Screen.h"

#include <QColor>
#include <QPainter>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Format_ARGB32 stores colour and alpha apart, so a half-transparent fill reads back with its
// exact colour; a premultiplied format could round it.
QImage solid(const QColor& colour, int w = 4, int h = 4) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// Builds curve data in the layout readACV takes: big-endian 16-bit values, starting with 4 and the
// number of curves, then for each curve its point count and points. Points are passed here as
// (input, output) but written output first, so {0, 20} becomes the bytes 00 14 00 00. Swapping the
// two put calls would mirror the curves.
QByteArray acv(const std::vector<std::vector<std::pair<int, int>>>& curves) {
  QByteArray data;
  const auto put = [&](int v) {
    data.append(char((v >> 8) & 0xFF));
    data.append(char(v & 0xFF));
  };
  put(4);
  put(int(curves.size()));
  for (const auto& curve : curves) {
    put(int(curve.size()));
    for (const auto& [in, out] : curve) {
      put(out);
      put(in);
    }
  }
  return data;
}

// The input has alpha 100 to tell the filters apart: grey keeps it, contrast returns an opaque
// pixel. The contrast column fits a stretch of the luminance about 127.5 by the intensity: 200
// gives 127.5 + 72.5 × 1.5 = 236.25, so 236. Blue's 18 would land below zero and is held at 0;
// white is held at 255. At intensity 1 the stretch changes nothing.
TEST(Filters, LuminanceAndContrastOnKnownColours) {
  struct Case {
    std::string name;
    QColor in;
    int gray;
    int contrast;
  };
  const std::vector<Case> cases{
      {"red", QColor(255, 0, 0), 54, 18},
      {"green", QColor(0, 255, 0), 182, 210},
      {"blue", QColor(0, 0, 255), 18, 0},
      {"middle grey stays", QColor(128, 128, 128), 128, 128},
      {"light grey goes lighter", QColor(200, 200, 200), 200, 236},
      {"white", QColor(255, 255, 255), 255, 255},
  };
  KRGrayscaleFilter gray;
  GrayscaleContrastFilter contrast;
  EXPECT_EQ(contrast.intensity(), 1.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QColor half = c.in;
    half.setAlpha(100);
    const QColor g = gray.apply(solid(half)).pixelColor(1, 1);
    EXPECT_EQ(g, QColor(c.gray, c.gray, c.gray, 100));
    const QColor k = contrast.apply(solid(half)).pixelColor(1, 1);
    EXPECT_EQ(k, QColor(c.contrast, c.contrast, c.contrast, 255));
  }
  contrast.setIntensity(1.0);
  EXPECT_EQ(contrast.apply(solid(QColor(200, 200, 200))).pixelColor(0, 0), QColor(200, 200, 200));
}

TEST(Filters, CurveFilesAreReadAndDamagedOnesRefused) {
  // The first curve is the composite one and the second is red's; green and blue have none of
  // their own, so their tables equal the composite.
  const QByteArray file = acv({{{0, 20}, {128, 140}, {255, 240}}, {{0, 0}, {255, 128}}});
  const auto curves = KRToneCurveFilter::readACV(file);
  ASSERT_TRUE(curves.has_value());
  ASSERT_EQ(curves->size(), 2u);
  EXPECT_EQ((*curves)[0], (KRToneCurveFilter::Points{{0, 20}, {128, 140}, {255, 240}}));

  // One byte short, the last input value is cut in half, and the whole file is refused instead of
  // yielding the curves read so far.
  EXPECT_FALSE(KRToneCurveFilter::readACV(file.left(file.size() - 1)).has_value());
  EXPECT_FALSE(KRToneCurveFilter::readACV(acv({})).has_value());
  // The header announces one curve of two points, but the bytes of just one follow. The length is
  // passed because the data contains zero bytes, where the constructor would otherwise stop.
  EXPECT_FALSE(KRToneCurveFilter::readACV(QByteArray("\x00\x04\x00\x01\x00\x02\x01\x00\x00\x00", 10)).has_value());
  EXPECT_EQ(KRToneCurveFilter::fromACVData(QByteArray("junk")), nullptr);

  const auto filter = KRToneCurveFilter::fromACVData(file);
  ASSERT_NE(filter, nullptr);
  // The spline runs through its points; red goes through its own curve, then the composite one.
  EXPECT_EQ(filter->greenTable()[0], 20);
  EXPECT_EQ(filter->greenTable()[128], 140);
  EXPECT_EQ(filter->greenTable()[255], 240);
  EXPECT_EQ(filter->blueTable(), filter->greenTable());
  // Red's own curve takes 255 to 128 and the composite takes 128 to 140. In the opposite order 255
  // would become 240 first and then about 120.
  EXPECT_EQ(filter->redTable()[255], filter->greenTable()[128]);
  EXPECT_EQ(filter->apply(solid(QColor(255, 128, 0, 77))).pixelColor(0, 0),
            QColor(filter->redTable()[255], 140, 20, 77));
}

TEST(Filters, SplinesOfTwoPointsAreStraightAndEveryShippedCurveLoads) {
  const auto down = KRToneCurveFilter::splineTable({{0, 255}, {255, 0}});
  EXPECT_EQ(down[100], 155);
  const auto flat = KRToneCurveFilter::splineTable({{0, 0}, {255, 255}});
  for (int i = 0; i < 256; ++i) EXPECT_EQ(flat[std::size_t(i)], i);
  // Outside the points the ends hold.
  const auto inner = KRToneCurveFilter::splineTable({{50, 60}, {200, 180}});
  // Carried on to 0, the line with slope 0.8 through (50, 60) would give 20; the table holds 60
  // instead.
  EXPECT_EQ(inner[0], 60);
  EXPECT_EQ(inner[255], 180);
  for (const char* name : {"1977", "amaro", "Hudson", "mayfair", "Nashville", "Valencia", "Vignette"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(KRToneCurveFilter::named(name), nullptr);
  }
  EXPECT_EQ(KRToneCurveFilter::named("../etc/passwd"), nullptr);
}

TEST(Filters, VignetteDarkensTowardsTheCornersOnly) {
  KRVignetteFilter vignette;
  const QImage out = vignette.apply(solid(QColor(255, 255, 255), 101, 101));
  EXPECT_EQ(out.pixelColor(50, 50), QColor(255, 255, 255));
  EXPECT_EQ(out.pixelColor(50, 30), QColor(255, 255, 255));  // within the start distance
  const QColor corner = out.pixelColor(0, 0);
  EXPECT_LT(corner.red(), 16);
  EXPECT_EQ(corner.alpha(), 255);
  EXPECT_GT(out.pixelColor(50, 5).red(), corner.red());

  KRFilterGroup group;
  group.addFilter(std::make_shared<KRGrayscaleFilter>());
  group.addFilter(std::make_shared<KRVignetteFilter>());
  // The group feeds one filter's output to the next: red becomes grey 54, which the vignette
  // leaves alone in the middle. A corner that keeps less than 16/255 of its brightness takes 54
  // below 4.
  const QImage grouped = group.apply(solid(QColor(255, 0, 0), 101, 101));
  EXPECT_EQ(grouped.pixelColor(50, 50), QColor(54, 54, 54));
  EXPECT_LT(grouped.pixelColor(0, 0).red(), 5);
}

// Records what the screen delivers. Image and metadata are pushed in the same call, so equal
// positions in the two vectors belong to one delivery.
class Receiver : public KRCameraViewControllerDelegate {
 public:
  std::vector<ui::Image::Ptr> images;
  std::vector<QVariantMap> metadata;
  void camera(ui::ViewController&, const ui::Image::Ptr& image, const QVariantMap& m) override {
    images.push_back(image);
    metadata.push_back(m);
  }
};

// A 900 × 600 photo: red left, green right, a white band across the top third.
ui::Image::Ptr photo() {
  QImage picture(900, 600, QImage::Format_RGB32);
  QPainter p(&picture);
  p.fillRect(0, 0, 450, 600, QColor(200, 40, 40));
  p.fillRect(450, 0, 450, 600, QColor(40, 200, 40));
  p.fillRect(0, 0, 900, 200, QColor(255, 255, 255));
  return ui::Image::make(picture);
}

// Takes points and doubles them, because the fixture sets the screen to scale 2: x = 74.5 reads
// pixel column 149.
QColor at(const QImage& shot, double x, double y) {
  return shot.pixelColor(int(std::floor(x * 2)), int(std::floor(y * 2)));
}

class FilterScreenTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    korrintest::UITestCase::SetUp();
    ui::Screen::mainScreen().configure({320, 568}, 2);
  }

  // The result screen pushed over a camera-like first screen, as the camera does.
  KRCameraSegueViewController::Ptr show(bool forceQuad) {
    const auto source = photo();
    screen = KRCameraSegueViewController::initWithImage(source, KRCameraBaseCropViewController::scaledImage(
                                                                    *source, {300, 200}, true));
    screen->setForceQuadCrop(forceQuad);
    screen->enableGestures(true);
    screen->setDelegate(receiver);
    screen->setCapturedImageMetadata({{kKRCameraSourceKey, kKRCameraSourceCamera}});
    nav = ui::NavigationController::withRootViewController(std::make_shared<ui::ViewController>());
    nav->setNavigationBarHidden(true);
    window()->setRootViewController(nav);
    nav->pushViewController(screen, false);
    advance(1.0);
    // The sharper picture is drawn off the main thread; wait for it so none is left running.
    EXPECT_TRUE(runUntil([&] { return screen->imageView()->image()->size().width == 1024; }, 30));
    // From here on the shown image is 1024 wide while the photo is 900, so pixel positions on it
    // differ from those on a result.
    return screen;
  }
  std::shared_ptr<KRCameraFilterCell> cell(int item) {
    return std::dynamic_pointer_cast<KRCameraFilterCell>(
        screen->filtersView()->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(item, 0)));
  }
  // Waits until the receiver holds a picture and returns the newest. It fits one use per test: on
  // a second call the earlier picture would end the wait at once. After a timeout it returns
  // nullptr, so callers assert on the result.
  ui::Image::Ptr use() {
    driver().tap(screen->useButton());
    EXPECT_TRUE(runUntil([&] { return !receiver->images.empty(); }));
    return receiver->images.empty() ? nullptr : receiver->images.back();
  }

  std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
  std::shared_ptr<ui::NavigationController> nav;
  KRCameraSegueViewController::Ptr screen;
};

TEST_F(FilterScreenTest, TheStripShowsTenFiltersAndTheChosenOneFiltersThePhoto) {
  show(false);
  EXPECT_FALSE(screen->cropMode());
  EXPECT_TRUE(screen->cropView()->isHidden());
  EXPECT_FALSE(screen->filtersView()->isHidden());
  EXPECT_EQ(screen->filtersView()->frame(), ui::Rect(0, 478, 320, 90));
  EXPECT_EQ(screen->filtersList().size(), 10);
  // A wide photo is laid out for a 320 × 240 window.
  EXPECT_EQ(screen->cropRect().size, ui::Size(320, 240));
  // At the window's height of 240 the 900 × 600 photo is 360 wide, 40 points more than the window
  // shows.
  EXPECT_EQ(screen->initialImageFrame().size, ui::Size(360, 240));
  ASSERT_NE(cell(0), nullptr);
  EXPECT_EQ(cell(0)->imageView()->layer()->borderWidth(), 1);
  EXPECT_EQ(cell(1)->label()->text(), "怀旧");
  EXPECT_EQ(cell(1)->imageView()->layer()->borderWidth(), 0);

  driver().tap(cell(3));
  advance(0.5);
  EXPECT_EQ(screen->loadingView()->superview(), nullptr);
  EXPECT_EQ(cell(3)->imageView()->layer()->borderWidth(), 1);
  EXPECT_EQ(cell(0)->imageView()->layer()->borderWidth(), 0);
  // In the 1024-wide picture the white band ends near row 227, so row 400 lies in the red part.
  // With luminance weights of about 0.21 for red and 0.79 for the rest, (200, 40, 40) gives 42 +
  // 31.6, so 74.
  const QColor shown = screen->imageView()->image()->cgImage().pixelColor(100, 400);
  EXPECT_EQ(shown, QColor(74, 74, 74));  // the red side in grey

  const auto result = use();
  ASSERT_NE(result, nullptr);
  // Outside crop mode the window does not cut the result: the whole photo is filtered at its own
  // size.
  EXPECT_EQ(result->size(), ui::Size(900, 600));
  EXPECT_EQ(result->cgImage().pixelColor(700, 400), QColor(154, 154, 154));
  EXPECT_EQ(receiver->metadata.back().value(kKRCameraSourceKey).toString(), "Camera");
}

TEST_F(FilterScreenTest, WithoutAChoiceTheWholePhotoComesBackUnchanged) {
  show(false);
  const auto result = use();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->cgImage().pixelColor(100, 400).rgb(), QColor(200, 40, 40).rgb());
  EXPECT_EQ(result->cgImage().pixelColor(700, 100).rgb(), QColor(255, 255, 255).rgb());
}

TEST_F(FilterScreenTest, CropModeWithTheWidescreenChoiceCropsWhatTheWindowShows) {
  show(false);
  driver().tap(screen->cropButton());
  advance(0.5);
  EXPECT_TRUE(screen->cropMode());
  EXPECT_TRUE(screen->cropButton()->isSelected());
  EXPECT_FALSE(screen->cropView()->isHidden());
  EXPECT_TRUE(screen->filtersView()->isHidden());
  EXPECT_FALSE(screen->bottomBar()->isHidden());
  EXPECT_EQ(screen->cropRect().size, ui::Size(320, 320));

  driver().tap(screen->bottomBar()->subviews().front());
  ASSERT_FALSE(ui::ActionSheet::visibleSheets().empty());
  EXPECT_TRUE(driver().tapAlertButton("16:9"));
  advance(0.5);
  EXPECT_EQ(screen->cropRect().size, ui::Size(320, 180));
  const auto result = use();
  ASSERT_NE(result, nullptr);
  // The result keeps the photo's width and takes the window's shape: 900 × 180 / 320 = 506.25,
  // rounded to 506.
  EXPECT_EQ(result->size(), ui::Size(900, std::lround(900 * 180.0 / 320)));
  // The window shows the middle of the photo: red left of centre, green right, no white band.
  EXPECT_EQ(result->cgImage().pixelColor(200, 250).rgb(), QColor(200, 40, 40).rgb());
  // Row 250 is near the middle of the 506 rows and so near row 300 of the photo, below the white
  // band that ends at 200.
  EXPECT_EQ(result->cgImage().pixelColor(700, 250).rgb(), QColor(40, 200, 40).rgb());

  // Cancel leaves the window alone; the icon switches crop mode off again.
  driver().tap(screen->bottomBar()->subviews().front());
  EXPECT_TRUE(driver().tapAlertButton("取消"));
  EXPECT_EQ(screen->cropRect().size, ui::Size(320, 180));
  driver().tap(screen->cropButton());
  advance(0.5);
  EXPECT_FALSE(screen->cropMode());
  // Leaving crop mode drops the 16:9 choice and brings back the window the screen opened with.
  EXPECT_EQ(screen->cropRect().size, ui::Size(320, 240));
}

TEST_F(FilterScreenTest, AForcedSquareHasNoCropIconAndGivesASquareAsWideAsThePhoto) {
  show(true);
  EXPECT_TRUE(screen->cropMode());
  // With the square forced before the push, the icon is out of the view tree and the bar of ratio
  // choices is empty. Unlike crop mode entered through the icon, this one keeps the filter strip
  // visible.
  EXPECT_EQ(screen->cropButton()->superview(), nullptr);
  EXPECT_TRUE(screen->bottomBar()->subviews().empty());
  EXPECT_TRUE(screen->bottomBar()->isHidden());
  EXPECT_FALSE(screen->filtersView()->isHidden());
  EXPECT_FALSE(screen->cropView()->isHidden());
  EXPECT_EQ(screen->cropRect().size, ui::Size(320, 320));
  const auto result = use();
  ASSERT_NE(result, nullptr);
  // The side follows the photo's width and not its shorter side: 900 × 600 gives 900 × 900.
  EXPECT_EQ(result->size(), ui::Size(900, 900));
}

TEST_F(FilterScreenTest, TheAlbumPathsSquareCannotBeSwitchedOff) {
  const auto source = photo();
  // The options go in through the callback here. The result is stored in the fixture's screen
  // member because use() taps the button through it.
  screen = KRCameraSegueViewController::initWithImage(source, source, [](KRCameraSegueViewController& s) {
    s.retakeButton()->setTitle("返回", ui::ControlStateNormal);
    s.setForceQuadCrop(true);
    s.enableGestures(true);
  });
  screen->setDelegate(receiver);
  auto presented = ui::NavigationController::withRootViewController(screen);
  presented->setNavigationBarHidden(true);
  auto root = std::make_shared<ui::ViewController>();
  window()->setRootViewController(root);
  root->presentViewController(presented, false);
  advance(1.0);
  EXPECT_EQ(screen->retakeButton()->currentTitle(), "返回");
  EXPECT_TRUE(screen->cropMode());
  EXPECT_TRUE(screen->cropButton()->isHidden());
  // A hidden icon cannot be tapped, so its action is called directly; crop mode must survive that.
  screen->cropModeAction(*screen->cropButton());
  EXPECT_TRUE(screen->cropMode());
  const auto result = use();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->size().width, result->size().height);

  driver().tap(screen->retakeButton());
  advance(1.0);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(FilterScreenTest, ScreenShowsBarsPhotoAndStrip) {
  show(false);
  advance(1.0);
  const QImage shot = driver().screenshot(qEnvironmentVariableIsSet("KR_SHOTS") ? "/tmp/result.png" : tempPath("result.png"));
  EXPECT_EQ(at(shot, 160, 62).rgb() & 0xFFFFFF, 0x000000u);  // the top bar between its buttons
  // The strip's tile colour at a cell's left edge, and its black container inside.
  EXPECT_EQ(at(shot, 74.5, 530).rgb() & 0xFFFFFF, 0x101010u);
  EXPECT_EQ(at(shot, 78, 475 + 4).rgb() & 0xFFFFFF, 0x000000u);
  // The photo in the middle: red on the left, green on the right, white band above.
  const QColor left = at(shot, 60, 320);
  EXPECT_GT(left.red(), 150);
  EXPECT_LT(left.green(), 90);
  const QColor right = at(shot, 260, 320);
  EXPECT_GT(right.green(), 150);
  EXPECT_LT(right.red(), 90);
  // The photo is 240 points high on this screen, so its white band is 80 high; this point lies in
  // it, above the coloured ones at y = 320.
  EXPECT_EQ(at(shot, 160, 222).rgb() & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
