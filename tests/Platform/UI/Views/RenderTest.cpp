/*
 * Builds small view trees, renders them to images off screen and compares single pixels with
 * colours worked out by hand from the frames. Views are placed in points while the images are in
 * pixels, so a sample point is doubled before the lookup and holds only for images at scale 2.
 * Small views that draw themselves count their draws, paint one-pixel stripes or add a child while
 * drawing, which brings bitmap reuse and redraw under test. The main screen is shared by the
 * tests, so the one that reconfigures it resets it at its end.
 */
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Views/GradientLayer.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <numbers>

using namespace ui;

namespace {

View::Ptr coloured(const Rect& f, const Color& c) {
  auto v = std::make_shared<View>(f);
  v->setBackgroundColor(c);
  return v;
}

// The pixel under a point, in a window image rendered at scale 2.
QColor at(const QImage& img, double x, double y) { return img.pixelColor(int(x * 2), int(y * 2)); }

// Compares the three colour channels but not alpha. The checks are non-fatal, so one call can
// report several wrong channels, and a failure points at this helper rather than at the sample
// that called it.
void expectColour(const QColor& c, int r, int g, int b, int tolerance = 2) {
  EXPECT_NEAR(c.red(), r, tolerance);
  EXPECT_NEAR(c.green(), g, tolerance);
  EXPECT_NEAR(c.blue(), b, tolerance);
}

class CrossView final : public View {
 public:
  using View::View;
  void drawRect(const Rect& rect) override {
    ++draws;
    DrawingContext* ctx = DrawingContext::current();
    // A fatal assertion returns from drawRect alone, not from the test. The draw has already been
    // counted by then, so the count stays right even when nothing is painted.
    ASSERT_NE(ctx, nullptr);
    ctx->setFillColor(Color::blue());
    ctx->fillRect({0, 0, rect.size.width / 2, rect.size.height});
    ctx->setStrokeColor(Color::green());
    ctx->setLineWidth(4);
    ctx->beginPath();
    // The stroke straddles its path, two points to each side, so a centre line two points above
    // the bottom fills exactly the last four. In the 40-point view at y 300 that is 336 to 340,
    // which the sample at 338.5 hits.
    ctx->moveToPoint(rect.size.width / 2, rect.size.height - 2);
    ctx->addLineToPoint(rect.size.width, rect.size.height - 2);
    ctx->strokePath();
  }
  int draws = 0;
};

}  // namespace

TEST(WindowRendering, SmallScreenDrawsExpectedPixelsAtScaleTwo) {
  // The sampling helper doubles coordinates, and the image size expected below is 375 by 667
  // points doubled. With another scale the later checks would read the wrong pixels, so the test
  // stops here.
  ASSERT_EQ(Screen::mainScreen().scale(), 2.0);
  auto window = std::make_shared<Window>();
  window->makeKeyAndVisible();
  auto root = coloured(window->bounds(), Color::white());
  window->setRootView(root);

  root->addSubview(coloured({10, 20, 30, 40}, Color::red()));

  auto turned = coloured({100, 100, 100, 20}, Color::blue());  // centred at (150, 110)
  // The turn is about the centre (150, 110), so the 100 by 20 bar comes to cover x 140 to 160 and
  // y 60 to 160. The sample at (150, 65) is blue only after the turn, and (120, 110) would be blue
  // only without it.
  turned->setTransform(AffineTransform::makeRotation(std::numbers::pi / 2));
  root->addSubview(turned);

  auto clip = coloured({10, 200, 50, 50}, Color::white());
  clip->setClipsToBounds(true);
  // The child reaches from (35, 225) to (135, 325) in the window, but its parent ends at (60,
  // 250). The sample at (70, 240) therefore lies inside the child's frame and stays white only
  // through clipping.
  clip->addSubview(coloured({25, 25, 100, 100}, Color::black()));
  root->addSubview(clip);

  auto half = coloured({200, 200, 40, 40}, Color::black());
  half->setAlpha(0.5);
  root->addSubview(half);

  auto framed = coloured({10, 300, 40, 40}, Color::white());
  framed->layer()->setBorderWidth(3);
  framed->layer()->setBorderColor(Color::green());
  root->addSubview(framed);

  auto drawn = std::make_shared<CrossView>(Rect{100, 300, 40, 40});
  root->addSubview(drawn);

  auto hidden = coloured({300, 300, 40, 40}, Color::red());
  hidden->setHidden(true);
  root->addSubview(hidden);

  auto gradientHost = std::make_shared<View>(Rect{200, 400, 100, 100});
  auto gradient = GradientLayer::layer();
  gradient->setFrame({0, 0, 100, 100});
  gradient->setColors({Color::black(), Color::white()});
  gradientHost->layer()->addSublayer(gradient);
  root->addSubview(gradientHost);

  const QImage img = window->renderImage();
  ASSERT_EQ(img.width(), 750);
  ASSERT_EQ(img.height(), 1334);

  expectColour(at(img, 10.5, 20.5), 255, 0, 0);
  // The last pixel inside the red view: 39.5 and 59.5 become column 79 and row 119, while the view
  // ends before column 80 and row 120. The next sample, at column 81, is just past the right edge.
  expectColour(at(img, 39.5, 59.5), 255, 0, 0);
  expectColour(at(img, 40.5, 20.5), 255, 255, 255);
  // Turned a quarter: tall and narrow around its centre.
  expectColour(at(img, 150, 65), 0, 0, 255);
  expectColour(at(img, 120, 110), 255, 255, 255);
  // Clipped child stops at its parent's edge.
  expectColour(at(img, 50, 240), 0, 0, 0);
  expectColour(at(img, 70, 240), 255, 255, 255);
  // Half-transparent black over white.
  expectColour(at(img, 220, 220), 128, 128, 128, 3);
  // A border lies inside the bounds, over the background.
  expectColour(at(img, 11, 320), 0, 255, 0);
  expectColour(at(img, 20, 320), 255, 255, 255);
  // drawRect output.
  expectColour(at(img, 105, 310), 0, 0, 255);
  expectColour(at(img, 130, 310), 255, 255, 255);
  expectColour(at(img, 130, 338.5), 0, 255, 0);
  expectColour(at(img, 320, 320), 255, 255, 255);
  // Gradient from black at the top to white at the bottom.
  EXPECT_LT(at(img, 250, 402).red(), 20);
  EXPECT_GT(at(img, 250, 498).red(), 235);
  EXPECT_NEAR(at(img, 250, 450).red(), 128, 8);

  // drawRect runs again only after setNeedsDisplay.
  (void)window->renderImage();
  // Two renders have run by now and the count is still one, so the second reused what the first
  // had drawn.
  EXPECT_EQ(drawn->draws, 1);
  drawn->setNeedsDisplay();
  (void)window->renderImage();
  EXPECT_EQ(drawn->draws, 2);
}

TEST(WindowRendering, SnapshotCoversTheSubtreeAtItsBounds) {
  auto host = coloured({50, 50, 20, 10}, Color::red());
  host->addSubview(coloured({10, 0, 10, 10}, Color::blue()));
  // The snapshot is taken without a window, and the host's own origin (50, 50) does not shift it:
  // pixel (5, 5) is already the host's red. The child starts at 10 points, so column 35, or 17.5
  // points, is blue.
  const auto img = host->snapshotImage(2);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->size(), (Size{20, 10}));
  EXPECT_EQ(img->cgImage().width(), 40);
  expectColour(img->cgImage().pixelColor(5, 5), 255, 0, 0);
  expectColour(img->cgImage().pixelColor(35, 5), 0, 0, 255);
}

TEST(WindowRendering, CornerRadiusClipsBackgroundAndChildren) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto root = coloured({0, 0, 100, 100}, Color::white());
  window->addSubview(root);
  auto round = coloured({0, 0, 80, 80}, Color::red());
  // A radius of half the side makes the square a circle. The point (2, 2) is about 54 points from
  // the centre (40, 40), outside the radius of 40, so white there shows that both the red
  // background and the blue child were cut.
  round->layer()->setCornerRadius(40);
  round->setClipsToBounds(true);
  round->addSubview(coloured({0, 0, 80, 80}, Color::blue()));
  root->addSubview(round);
  const QImage img = window->renderImage(2);
  expectColour(at(img, 2, 2), 255, 255, 255);
  expectColour(at(img, 40, 40), 0, 0, 255);
}

TEST(WindowRendering, RoundedLeafRedrawsWhenItsImageChanges) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  window->setBackgroundColor(Color::white());
  auto avatar = std::make_shared<View>(Rect{10, 10, 40, 40});
  avatar->layer()->setCornerRadius(20);
  avatar->setClipsToBounds(true);
  avatar->layer()->setContents(Image::imageWithColor(Color::red(), {40, 40}));
  window->addSubview(avatar);
  QImage img = window->renderImage(2);
  expectColour(at(img, 11, 11), 255, 255, 255);  // cut-off corner
  expectColour(at(img, 30, 30), 255, 0, 0);
  // The first render comes before this change on purpose: a bitmap kept from it would still show
  // red. The radius is then changed on its own, with the same contents, to show that this also
  // takes effect.
  avatar->layer()->setContents(Image::imageWithColor(Color::blue(), {40, 40}));
  img = window->renderImage(2);
  expectColour(at(img, 30, 30), 0, 0, 255);
  avatar->layer()->setCornerRadius(0);
  img = window->renderImage(2);
  expectColour(at(img, 11, 11), 0, 0, 255);
}

namespace {
// Alternating one-pixel rows at scale 2: any stretch or half-pixel shift blends them.
class StripesView final : public View {
 public:
  using View::View;
  void drawRect(const Rect& rect) override {
    DrawingContext* ctx = DrawingContext::current();
    ctx->setFillColor(Color::red());
    for (double y = 0; y < rect.size.height; y += 1) {
      // Half a point is one pixel at scale 2, so 20 points give 20 red rows, each followed by an
      // unpainted one where the white window shows through.
      ctx->fillRect({0, y, rect.size.width, 0.5});
    }
  }
};
}  // namespace

TEST(WindowRendering, CachedBitmapsLandWholeOnTheNearestPixelRow) {
  // Scrolled lists put views at fractional pixels; their bitmaps are copied, not resampled. (Exact half
  // pixels are left out: views placed by their centres reach them with rounding either way.)
  for (const double y : {10.0, 10.1, 10.2, 10.3, 10.6, 10.7, 10.9}) {
    SCOPED_TRACE(y);
    auto window = std::make_shared<Window>(Rect{0, 0, 60, 60});
    window->setBackgroundColor(Color::white());
    auto stripes = std::make_shared<StripesView>(Rect{10, y, 20, 20});
    window->addSubview(stripes);
    auto rounded = std::make_shared<View>(Rect{34, y, 20, 20.3});
    rounded->layer()->setCornerRadius(4);
    rounded->setClipsToBounds(true);
    rounded->layer()->setContents(Image::imageWithColor(Color::blue(), {20, 21}));
    window->addSubview(rounded);
    const QImage img = window->renderImage(2);
    // The nearest pixel row to the view's top. For example y 10.2 is row 20.4 and lands on 20,
    // while 10.3 is row 20.6 and lands on 21.
    const int top = int(std::floor(y * 2 + 0.5));
    for (int row = top; row < top + 40; ++row) {
      const QColor expected = (row - top) % 2 == 0 ? QColor(Qt::red) : QColor(Qt::white);
      // Compared exactly, without the usual tolerance, because a slight blend between rows is the
      // very thing to catch. Column 40 is x 20, the middle of the stripes.
      ASSERT_EQ(img.pixelColor(40, row), expected) << "row " << row;
    }
    // The rows just outside must stay white: a bitmap landing one row too high would put its red
    // first row here.
    EXPECT_EQ(img.pixelColor(40, top - 1), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(40, top + 40), QColor(Qt::white));
    // The rounded leaf's inside is its colour exactly, edge rows included.
    EXPECT_EQ(img.pixelColor(88, top), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(88, top + 39), QColor(Qt::blue));
  }
}

TEST(Screen, SettingsChangeTheWindowAndItsImage) {
  struct Case {
    Size size;
    double scale;
  };
  for (const auto& c : {Case{{320, 568}, 2}, Case{{414, 736}, 3}, Case{{375, 667}, 2}}) {
    Screen::mainScreen().configure(c.size, c.scale);
    EXPECT_EQ(Screen::mainScreen().applicationFrame(), (Rect{0, 20, c.size.width, c.size.height - 20}));
    // Made after the screen is configured, since a window built without a frame takes its size
    // from the screen. At 414 by 736 and scale 3 its image is 1242 by 2208 pixels.
    auto window = std::make_shared<Window>();
    EXPECT_EQ(window->bounds().size, c.size);
    const QImage img = window->renderImage();
    EXPECT_EQ(img.size(), QSize(int(c.size.width * c.scale), int(c.size.height * c.scale)));
  }
  // Puts the shared screen back for tests that run later in the same process and count on 375 by
  // 667 at scale 2.
  Screen::mainScreen().reset();
  EXPECT_EQ(Screen::mainScreen().bounds().size, (Size{375, 667}));
}

namespace {
// Places a child while drawing, as card views place their avatars.
class PlacingView final : public View {
 public:
  using View::View;
  void drawRect(const Rect&) override {
    // Only the first draw adds the child. Without this check, every redraw would stack another one
    // on top.
    if (!placed_) {
      placed_ = coloured({10, 10, 20, 20}, Color::blue());
      addSubview(placed_);
    }
  }

 private:
  View::Ptr placed_;
};
}  // namespace

TEST(WindowRendering, ViewsAddedWhileDrawingShowInTheSameFrame) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto card = std::make_shared<PlacingView>(Rect{0, 0, 60, 60});
  card->setBackgroundColor(Color::white());
  card->layer()->setCornerRadius(5);
  card->setClipsToBounds(true);
  window->addSubview(card);
  // A single render, so the child has to be picked up after its parent's drawRect has already run.
  // It covers 10 to 30 points, which makes (20, 20) blue, while (50, 50) shows the card's own
  // white.
  const QImage img = window->renderImage(2);
  expectColour(at(img, 20, 20), 0, 0, 255);
  expectColour(at(img, 50, 50), 255, 255, 255);
}
