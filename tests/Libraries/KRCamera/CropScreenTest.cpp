/*
 * Tests the crop screen from two sides. The rendering tests call its static drawing functions on a
 * picture with four coloured quarters and compare pixels, so a wrong turn, shift or scale shows as
 * a wrong colour. The screen tests put a crop controller and its overlay on a simulated 320 by 568
 * screen, send touches and check the transform the photo settles at. They advance time by hand,
 * because layouts, animations and the sharper picture arrive after the call that causes them.
 */
#include "tests/support/UIDriver.h"

#include "Libraries/KRCamera/KRCameraBaseCropViewController.h"
#include "Libraries/KRCamera/KRCameraCropView.h"

#include "Platform/UI/Views/Screen.h"

#include <QColor>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Adds nothing to the base controller but a way to see when it is destroyed.
class PlainCrop : public KRCameraBaseCropViewController {
 public:
  PlainCrop() = default;
  // The flag is shared, so the test can still read it once the controller is gone. It stays null
  // in tests that don't watch for this.
  ~PlainCrop() override {
    if (destroyed) *destroyed = true;
  }
  std::shared_ptr<bool> destroyed;
};

// Four clearly different colours, one per quarter, so that a mirrored picture can't pass for a
// turned one.
const QColor kTL(220, 30, 30);
const QColor kTR(30, 200, 30);
const QColor kBL(30, 30, 220);
const QColor kBR(240, 240, 40);

// The right and bottom quarters take what is left after halving, so odd sizes are covered to the
// last pixel too. That matters because a new QImage starts with undefined contents.
QImage quadrants(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  QPainter p(&image);
  p.fillRect(0, 0, w / 2, h / 2, kTL);
  p.fillRect(w / 2, 0, w - w / 2, h / 2, kTR);
  p.fillRect(0, h / 2, w / 2, h - h / 2, kBL);
  p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, kBR);
  return image;
}

TEST(CropRendering, TheOutputIsWhatTheWindowShowsUprightAtTheOutputWidth) {
  const QImage source = quadrants(640, 640);
  const ui::Rect window(0, 0, 320, 320);
  // The window is 320 points wide and the output 640 pixels, so one point is two pixels in all the
  // renders made through this helper.
  const auto render = [&](const ui::AffineTransform& t) {
    return KRCameraBaseCropViewController::newTransformedImage(t, source, {640, 640}, ui::ImageOrientation::Up, 640,
                                                               window, {320, 320});
  };
  const QImage plain = render(ui::AffineTransform::identity());
  ASSERT_EQ(plain.size(), QSize(640, 640));
  EXPECT_EQ(plain.pixelColor(160, 160), kTL);
  EXPECT_EQ(plain.pixelColor(480, 160), kTR);
  EXPECT_EQ(plain.pixelColor(160, 480), kBL);
  EXPECT_EQ(plain.pixelColor(480, 480), kBR);

  // Zoomed twice about the centre: the quadrants still meet in the middle, and the corners show their own.
  const QImage zoomed = render(ui::AffineTransform::makeScale(2, 2));
  EXPECT_EQ(zoomed.pixelColor(300, 300), kTL);
  EXPECT_EQ(zoomed.pixelColor(340, 340), kBR);
  EXPECT_EQ(zoomed.pixelColor(5, 635), kBL);

  // Moved 80 points right: a quarter of the window on the left is uncovered.
  const QImage moved = render(ui::AffineTransform::makeTranslation(80, 0));
  EXPECT_EQ(moved.pixelColor(40, 320).alpha(), 0);
  EXPECT_EQ(moved.pixelColor(200, 100), kTL);
  EXPECT_EQ(moved.pixelColor(400, 100), kTL);  // the left half of the photo now reaches past the middle
  EXPECT_EQ(moved.pixelColor(500, 100), kTR);

  // The height follows the window's shape: 1280 * 180 / 320 = 720.
  const QImage wide = KRCameraBaseCropViewController::newTransformedImage(
      ui::AffineTransform::identity(), source, {640, 640}, ui::ImageOrientation::Up, 1280, {0, 0, 320, 180},
      {320, 320});
  EXPECT_EQ(wide.size(), QSize(1280, 720));
}

TEST(CropRendering, APhotoTakenOnItsSideRendersLikeItsUprightCopy) {
  // Stored landscape, to be turned a quarter clockwise to stand upright.
  const QImage stored = quadrants(80, 60);
  const QImage upright = stored.transformed(QTransform().rotate(90));
  ASSERT_EQ(upright.size(), QSize(60, 80));
  for (auto orientation : {ui::ImageOrientation::Right, ui::ImageOrientation::Left, ui::ImageOrientation::Down}) {
    SCOPED_TRACE(int(orientation));
    const QImage expected = orientation == ui::ImageOrientation::Right  ? upright
                            : orientation == ui::ImageOrientation::Left ? stored.transformed(QTransform().rotate(-90))
                                                                        : stored.transformed(QTransform().rotate(180));
    // The view is as large as the upright picture, so nothing is scaled and colours can be
    // compared exactly.
    const ui::Size viewSize(expected.width(), expected.height());
    const QImage out = KRCameraBaseCropViewController::newTransformedImage(
        ui::AffineTransform::identity(), stored, viewSize, orientation, viewSize.width,
        {0, 0, viewSize.width, viewSize.height}, viewSize);
    ASSERT_EQ(out.size(), expected.size());
    // One point in each quarter, 10 pixels in from the corner and well away from the seams, where
    // colours could blend.
    for (const QPoint p : {QPoint(10, 10), QPoint(expected.width() - 10, 10), QPoint(10, expected.height() - 10),
                           QPoint(expected.width() - 10, expected.height() - 10)}) {
      EXPECT_EQ(out.pixelColor(p), expected.pixelColor(p));
    }
    // The same turn when only scaling.
    const QImage scaled = KRCameraBaseCropViewController::newScaledImage(stored, orientation, viewSize, true);
    EXPECT_EQ(scaled.pixelColor(10, 10), expected.pixelColor(10, 10));
  }
}

class CropScreenTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    korrintest::UITestCase::SetUp();
    // At scale 2 a screenshot has two pixels per point, which the veil test relies on.
    ui::Screen::mainScreen().configure({320, 568}, 2);
  }

  // Builds a new screen on each call, replacing the one from the previous round. The crop
  // rectangle is given at the origin and the overlay centres it: with 464 points of height from y
  // = 64, the middle is at 296, so a window 320 high starts at 136. Returns once the final picture
  // is in place.
  std::shared_ptr<PlainCrop> show(const ui::Image::Ptr& source, ui::Size window = {320, 320}) {
    crop = std::make_shared<PlainCrop>();
    overlay = KRCameraCropView::create({0, 64, 320, 464});
    crop->setFrameView(overlay);
    crop->setSourceImage(source);
    crop->enableGestures(true);
    (void)crop->view();
    crop->setCropRect({0, 0, window.width, window.height});
    // The parameter named window hides the method of that name, hence the explicit this.
    this->window()->setRootViewController(crop);
    advance(0.5);
    settle();
    return crop;
  }
  // The sharper picture is drawn off the main thread; the test waits for it so none is left running.
  void settle() {
    // A small photo is its own preview, so no sharper one will come and waiting for it would only
    // time out.
    if (crop->previewImage() == crop->sourceImage()) return;
    EXPECT_TRUE(runUntil([&] {
      const auto image = crop->imageView()->image();
      // The sharper picture is recognised by its longer side of 1024; the preview of a big photo
      // is far smaller, 160 in the cases below.
      return image != nullptr && std::max(image->size().width, image->size().height) == 1024;
    }, 30));
  }
  ui::AffineTransform shown() const { return crop->imageView()->transform(); }

  std::shared_ptr<PlainCrop> crop;
  std::shared_ptr<KRCameraCropView> overlay;
};

TEST_F(CropScreenTest, PreviewsAndTheResetLayoutCoverTheWindow) {
  struct Case {
    std::string name;
    QSize source;
    ui::Size window;
    ui::Size preview;
    ui::Rect frame;
  };
  // Frames come from covering the window, centred on (160, 296). 3000 x 4000 at a width of 320 is
  // 426.67 high and starts at 82.67; 1200 x 600 at a height of 320 is 640 wide and starts at 160 -
  // 320 = -160. The half-point tolerance below takes up the rounding.
  const std::vector<Case> cases{
      {"a big portrait photo gets a small preview", {3000, 4000}, {320, 320}, {120, 160}, {0, 82.5, 320, 427}},
      {"a small one is its own preview", {800, 600}, {320, 240}, {800, 600}, {0, 176, 320, 240}},
      {"a wide one overflows sideways", {1200, 600}, {320, 320}, {120, 60}, {-160, 136, 640, 320}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage bitmap(c.source, QImage::Format_RGB32);
    bitmap.fill(Qt::gray);
    const auto source = ui::Image::make(bitmap);
    show(source, c.window);
    EXPECT_EQ(crop->previewImage()->size(), c.preview);
    // Compares the image objects, not just their sizes: a photo that needs no reduction must be
    // reused, not copied.
    EXPECT_EQ(crop->previewImage() == source, c.preview == ui::Size(c.source.width(), c.source.height()));
    const ui::Rect frame = crop->initialImageFrame();
    EXPECT_NEAR(frame.minX(), c.frame.minX(), 0.5);
    EXPECT_NEAR(frame.minY(), c.frame.minY(), 0.5);
    EXPECT_NEAR(frame.width(), c.frame.width(), 0.5);
    EXPECT_NEAR(frame.height(), c.frame.height(), 0.5);
    EXPECT_TRUE(frame.contains(crop->cropRect()));
    EXPECT_EQ(crop->scale(), 1);
    EXPECT_EQ(crop->minimumScale(), 1);
  }
}

TEST_F(CropScreenTest, ReleasedDragsSettleWhereTheWindowIsCoveredAndADoubleTapResets) {
  QImage bitmap(600, 800, QImage::Format_RGB32);
  bitmap.fill(Qt::darkGreen);
  // At a width of 320 this photo is 426.67 high: nothing to spare sideways and 53.33 points above
  // and below the window. The drags below are chosen by these margins.
  show(ui::Image::make(bitmap));
  ASSERT_EQ(crop->cropRect(), ui::Rect(0, 136, 320, 320));
  const ui::Point middle(160, 296);

  // Right by 100: a strip of the window is uncovered, so the photo slides back to the window's edge.
  driver().pan(middle, {260, 296});
  // Touches are shut off while the photo slides back, so a new gesture can't start from a layout
  // in motion. They must be on again once it has settled.
  EXPECT_FALSE(crop->view()->isUserInteractionEnabled());
  advance(0.3);
  EXPECT_NEAR(shown().tx, 0, 1e-6);
  EXPECT_TRUE(crop->view()->isUserInteractionEnabled());

  // Down by 30 still covers the window: the photo stays there.
  driver().pan(middle, {160, 326});
  advance(0.3);
  // Only bounds are checked, so it doesn't matter how much of the drag goes by before it counts as
  // a pan.
  EXPECT_GT(shown().ty, 0);
  EXPECT_LE(shown().ty, 30);
  EXPECT_EQ(shown(), crop->validTransform());

  // Fingers pinched together until the photo is narrower than the window: back to the last covering layout.
  const ui::AffineTransform before = crop->validTransform();
  // Half size makes the photo 160 wide, too narrow for a window of 320.
  driver().pinch(middle, 120, 0.5);
  advance(0.3);
  EXPECT_EQ(shown(), before);
  // Every gesture that began must also have been counted as ended, or this would stay above zero.
  EXPECT_EQ(crop->gestureCount(), 0);

  driver().doubleTapAt(middle);
  advance(0.5);
  EXPECT_EQ(shown(), ui::AffineTransform::identity());
}

// A screen switch can drop the crop screen while its overlay still shows (held by the switch's animation) and a
// finger is still on it: the rest of the gesture must not reach the destroyed screen (the sanitizer build reports
// the read otherwise).
TEST_F(CropScreenTest, TheCropScreenGoesInTheMiddleOfAPanAPinchOrADoubleTap) {
  QImage bitmap(600, 800, QImage::Format_RGB32);
  bitmap.fill(Qt::darkGreen);
  const ui::Point middle(160, 296);
  // Each gesture is cut in two: the first part leaves at least one finger down, the second
  // finishes it after the controller is gone.
  struct Gesture {
    const char* name;
    std::function<void(korrintest::UIDriver&)> before;
    std::function<void(korrintest::UIDriver&)> after;
  };
  // Time moves a little before each step, so the touches come as a movement and not all at one
  // instant.
  const auto move = [](korrintest::UIDriver& d, double x, int finger = 0) {
    advance(0.02);
    d.touchMove({x, 296}, finger);
  };
  const std::vector<Gesture> gestures{
      {"pan",
       [&](auto& d) {
         d.touchDown(middle);
         for (int i = 1; i <= 4; ++i) move(d, 160 + 10 * i);
       },
       [&](auto& d) {
         for (int i = 5; i <= 8; ++i) move(d, 160 + 10 * i);
         d.touchUp({240, 296});
       }},
      {"pinch",
       [&](auto& d) {
         // The fingers start 60 points apart and are 124 apart when the screen goes, so the pinch
         // is well under way.
         d.touchDown({130, 296}, 0);
         d.touchDown({190, 296}, 1);
         for (int i = 1; i <= 4; ++i) {
           move(d, 130 - 8 * i, 0);
           move(d, 190 + 8 * i, 1);
         }
       },
       [&](auto& d) {
         move(d, 60, 0);
         move(d, 260, 1);
         d.touchUp({60, 296}, 0);
         d.touchUp({260, 296}, 1);
       }},
      {"double tap",
       [&](auto& d) {
         d.tapAt(middle);
         advance(0.1);
         // The second tap stays pressed, so the double tap is still undecided when the controller
         // is destroyed.
         d.touchDown(middle);
       },
       [&](auto& d) {
         advance(0.05);
         d.touchUp(middle);
       }},
  };
  for (const auto& g : gestures) {
    SCOPED_TRACE(g.name);
    show(ui::Image::make(bitmap));
    g.before(driver());
    const auto destroyed = std::make_shared<bool>(false);
    crop->destroyed = destroyed;
    // The order matters: the window lets go of the controller, the overlay is put back to go on
    // receiving touches, and then the test drops its own reference.
    window()->setRootViewController(nullptr);
    window()->addSubview(overlay);
    crop.reset();
    // If anything still held the controller, the rest of the gesture would reach a live object and
    // prove nothing.
    ASSERT_TRUE(*destroyed);
    g.after(driver());
    // Gives timers and animations left over from the gesture time to fire while the controller is
    // gone.
    advance(1);
    // Otherwise the old overlay would stay in the window during the next round.
    overlay->removeFromSuperview();
  }
}

TEST_F(CropScreenTest, TheOverlayCentresItsWindowAndDrawsTheVeilOnce) {
  QImage bitmap(400, 400, QImage::Format_RGB32);
  bitmap.fill(Qt::white);
  show(ui::Image::make(bitmap));
  // Showing the screen may already have drawn the veil, so the test counts from here.
  const int drawn = overlay->veilDrawings();
  // Only the origin differs, and centring ignores it, so the window stays where it is and nothing
  // is redrawn.
  overlay->setCropRect({7, 9, 320, 320});
  EXPECT_EQ(overlay->veilDrawings(), drawn);
  overlay->setCropRect({0, 0, 320, 180});
  overlay->setCropRect({0, 0, 320, 180});
  EXPECT_EQ(overlay->veilDrawings(), drawn + 1);
  // 142 is (464 - 180) / 2, the margin above the window inside the overlay.
  EXPECT_EQ(overlay->cropRect(), ui::Rect(0, 64 + 142, 320, 180));

  const QImage shot = driver().screenshot(tempPath("crop.png"));
  const auto px = [&](double x, double y) { return shot.pixelColor(int(x * 2), int(y * 2)); };
  // Inside the window the white photo shows plainly; outside it the veil darkens it to 30 %.
  EXPECT_EQ(px(160, 296).rgb() & 0xFFFFFF, 0xFFFFFFu);
  // Ten points above the window's new edge at 206. The photo still fills 136 to 456, so the veil
  // lies over white here: 30 % of 255 is about 77.
  const QColor veiled = px(160, 64 + 142 - 10);
  EXPECT_NEAR(veiled.red(), 77, 3);
}

}  // namespace
