/*
 * Draws small shapes into offscreen ImageContext bitmaps and reads single pixels back to check
 * geometry, clipping, transforms, blending and antialiasing. Outside the antialiasing count, a
 * probed pixel is covered by a shape wholly or not at all, so an exact value settles the matter.
 * An ImageContext object or a begin/end pair becomes the current context, and image drawing that
 * names no context goes to the innermost one. The last two tests use a window instead, for layer
 * shadows and then for view order and key window lifetime.
 */
#include "Platform/UI/Drawing/BezierPath.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace ui;

namespace {
constexpr double kPi = std::numbers::pi;

// Alpha of the pixel under a point of a scale-1 context.
int alphaAt(const ImageContext& ctx, double x, double y) {
  // The cast lets the helper take a const context although it reads through bitmap(). int() cuts
  // the fraction, so x = 9.5 reads column 9.
  return const_cast<ImageContext&>(ctx).bitmap().pixelColor(int(x), int(y)).alpha();
}
QColor colourAt(ImageContext& ctx, double x, double y) { return ctx.bitmap().pixelColor(int(x), int(y)); }
}  // namespace

TEST(DrawingContext, ArcsRunClockwiseOnScreenWithGrowingAngles) {
  for (bool clockwise : {true, false}) {
    ImageContext ctx({40, 40}, false, 1);
    DrawingContext& c = ctx.context();
    c.setFillColor(Color::red());
    // Starting at the centre makes the fill a pie wedge. Without this point the closing line would
    // be the chord from (35, 20) to (20, 35), which runs through pixel (27, 27) and would leave it
    // only partly covered.
    c.moveToPoint(20, 20);
    c.addArc(20, 20, 15, 0, kPi / 2, clockwise);
    c.closePath();
    c.fillPath();
    // Clockwise from 0 to π/2 is the lower-right quarter; the other way round the remaining three.
    EXPECT_EQ(alphaAt(ctx, 27, 27) == 255, clockwise);
    EXPECT_EQ(alphaAt(ctx, 27, 13) == 255, !clockwise);
    EXPECT_EQ(alphaAt(ctx, 13, 27) == 255, !clockwise);
  }
}

TEST(DrawingContext, TangentArcRoundsACorner) {
  ImageContext ctx({40, 40}, false, 1);
  DrawingContext& c = ctx.context();
  c.setFillColor(Color::black());
  c.moveToPoint(0, 0);
  // With the corner at (30, 0) and radius 10, the arc touches the edges at (20, 0) and (30, 10)
  // around the centre (20, 10). Pixel (29, 1) lies more than 10 from that centre and stays empty.
  // The path goes on from (30, 10), so the next line finishes the right edge.
  c.addArcToPoint(30, 0, 30, 30, 10);
  c.addLineToPoint(30, 30);
  c.addLineToPoint(0, 30);
  c.closePath();
  c.fillPath();
  EXPECT_EQ(alphaAt(ctx, 29, 1), 0);  // cut off by the rounding
  EXPECT_EQ(alphaAt(ctx, 22, 5), 255);
  EXPECT_EQ(alphaAt(ctx, 28, 15), 255);
}

TEST(DrawingContext, DashesCapsClipsAndTransforms) {
  ImageContext ctx({40, 40}, false, 1);
  DrawingContext& c = ctx.context();
  c.setStrokeColor(Color::black());
  c.setLineWidth(2);
  c.setLineDash(0, {4, 4});
  // Four on, four off from x = 0 paints 0..4 and 8..12 and leaves 4..8 empty. Width 2 around y = 5
  // covers rows 4 and 5.
  c.strokeLineSegments({{0, 5}, {40, 5}});
  EXPECT_EQ(alphaAt(ctx, 2, 5), 255);
  EXPECT_EQ(alphaAt(ctx, 6, 5), 0);
  EXPECT_EQ(alphaAt(ctx, 10, 5), 255);

  // An empty pattern goes back to a solid line; otherwise the dashes would carry over into the cap
  // check.
  c.setLineDash(0, {});
  c.setLineCap(LineCap::Square);
  // A square cap adds half the line width, here 1, so the stroke covers x 9..21 and reaches column
  // 9.
  c.strokeLineSegments({{10, 15}, {20, 15}});
  EXPECT_EQ(alphaAt(ctx, 9.5, 15), 255);  // square caps reach past the end points

  c.saveGState();
  c.addEllipseInRect({20, 20, 20, 20});
  // The clip is the circle of radius 10 around (30, 30). It has to be undone by restoreGState, or
  // the green rectangle further down, at x 3..5, would be clipped away.
  c.clip();
  c.setFillColor(Color::blue());
  c.fillRect({0, 0, 40, 40});
  c.restoreGState();
  EXPECT_EQ(colourAt(ctx, 30, 30).blue(), 255);
  EXPECT_EQ(alphaAt(ctx, 21, 21), 0);  // outside the circle
  EXPECT_EQ(alphaAt(ctx, 15, 30), 0);

  c.saveGState();
  c.translateCTM(5, 30);
  c.rotateCTM(kPi / 2);
  // The rotation applies inside the translated space, so the origin stays at (5, 30) and a point
  // (x, y) lands at (5 - y, 30 + x).
  EXPECT_NEAR(c.getCTM().tx, 5, 1e-9);
  c.setFillColor(Color::green());
  c.fillRect({0, 0, 4, 2});  // turned: x 3..5, y 30..34
  c.restoreGState();
  EXPECT_EQ(colourAt(ctx, 4, 33).green(), 255);
  // This pixel would be green if only the translation had taken effect, since the unturned
  // rectangle would span x 5..9, y 30..32.
  EXPECT_EQ(alphaAt(ctx, 7, 31), 0);
  EXPECT_TRUE(c.getCTM().isIdentity());
}

TEST(DrawingContext, SourceInAndDestinationInBlending) {
  ImageContext ctx({20, 10}, false, 1);
  DrawingContext& c = ctx.context();
  c.setFillColor(Color::red());
  c.fillRect({0, 0, 10, 10});
  // SourceIn scales the new colour by the alpha already there: the opaque left half turns blue,
  // while the empty right half stays empty although the fill covers it.
  c.setBlendMode(BlendMode::SourceIn);
  c.setFillColor(Color::blue());
  c.fillRect({0, 0, 20, 10});
  EXPECT_EQ(colourAt(ctx, 5, 5), QColor(Qt::blue));
  EXPECT_EQ(alphaAt(ctx, 15, 5), 0);

  ImageContext masked({20, 10}, false, 1);
  masked.context().setFillColor(Color::green());
  masked.context().fillRect({0, 0, 20, 10});
  QImage shape(20, 10, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined contents, so it must be cleared before the opaque columns 0..4 are
  // set.
  shape.fill(Qt::transparent);
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 10; ++y) {
      shape.setPixelColor(x, y, QColor(0, 0, 0, 255));
    }
  }
  // DestinationIn keeps what is already drawn only where the shape is opaque, so green survives at
  // x = 2 and is erased at x = 10.
  Image::make(shape)->drawInRect({0, 0, 20, 10}, BlendMode::DestinationIn, 1.0);
  EXPECT_EQ(colourAt(masked, 2, 5), QColor(Qt::green));
  EXPECT_EQ(alphaAt(masked, 10, 5), 0);
  // Drawing goes to the innermost context; the outer one is untouched by it.
  EXPECT_EQ(colourAt(ctx, 5, 5), QColor(Qt::blue));
}

TEST(DrawingContext, AntialiasingSwitchAndClear) {
  const auto edgeAlphas = [](bool antialias) {
    ImageContext ctx({30, 30}, false, 1);
    ctx.context().setShouldAntialias(antialias);
    ctx.context().setFillColor(Color::black());
    // The fractional rectangle makes the outline cut through pixels, which gives antialiasing
    // partial coverage to show. With it switched off, a pixel must be either empty or opaque.
    ctx.context().fillEllipseInRect({2.3, 2.3, 25.1, 25.1});
    int partial = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 30; ++x) {
        const int a = ctx.bitmap().pixelColor(x, y).alpha();
        partial += (a != 0 && a != 255) ? 1 : 0;
      }
    }
    return partial;
  };
  EXPECT_GT(edgeAlphas(true), 0);
  EXPECT_EQ(edgeAlphas(false), 0);

  ImageContext ctx({10, 10}, false, 1);
  ctx.context().setFillColor(Color::black());
  ctx.context().fillRect({0, 0, 10, 10});
  ctx.context().clearRect({0, 0, 5, 10});
  EXPECT_EQ(alphaAt(ctx, 2, 2), 0);
  EXPECT_EQ(alphaAt(ctx, 7, 2), 255);
}

TEST(ImageContext, StackStyleContextsAtAScale) {
  ImageContext::begin({10, 5}, false, 3);
  ASSERT_NE(DrawingContext::current(), nullptr);
  DrawingContext::current()->setFillColor(Color::red());
  DrawingContext::current()->fillRect({0, 0, 5, 5});
  // The image has to be taken before end(), after which there is no current context.
  const auto img = ImageContext::imageFromCurrent();
  ImageContext::end();
  EXPECT_EQ(DrawingContext::current(), nullptr);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->scale(), 3);
  EXPECT_EQ(img->size(), (Size{10, 5}));
  // Five points at scale 3 fill pixel columns 0..14, so 14 is the last red one.
  EXPECT_EQ(img->cgImage().pixelColor(14, 7), QColor(Qt::red));
  EXPECT_EQ(img->cgImage().pixelColor(16, 7).alpha(), 0);
  // Cropping works on the upright pixels.
  const auto part = img->imageByCroppingToRect({10, 0, 100, 100});
  EXPECT_EQ(part->cgImage().size(), QSize(20, 15));
  EXPECT_EQ(part->cgImage().pixelColor(4, 0), QColor(Qt::red));
  // Turned right, the bitmap is 15 wide and 30 high, and upright pixel (14, 0) is the stored pixel
  // (0, 0).
  EXPECT_EQ(Image::make(img->cgImage(), 3, ImageOrientation::Right)
                ->imageByCroppingToRect({0, 0, 15, 1})
                ->cgImage()
                .pixelColor(14, 0),
            QColor(Qt::red));
}

TEST(LayerRendering, ShadowFallsOutsideTheViewByItsOffset) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  window->setBackgroundColor(Color::white());
  auto card = std::make_shared<View>(Rect{20, 20, 40, 40});
  card->setBackgroundColor(Color::white());
  card->layer()->setShadowOpacity(1);
  card->layer()->setShadowOffset({10, 10});
  // Radius 0 keeps the shadow unblurred: it is the card's square moved to 30..70, so (65, 65) is
  // full black and (15, 15) is outside both.
  card->layer()->setShadowRadius(0);
  window->addSubview(card);
  const QImage img = window->renderImage(1);
  EXPECT_EQ(img.pixelColor(65, 65), QColor(Qt::black));  // shadow below-right
  EXPECT_EQ(img.pixelColor(40, 40), QColor(Qt::white));  // the card covers its own shadow
  EXPECT_EQ(img.pixelColor(15, 15), QColor(Qt::white));
}

TEST(Window, RootViewStaysBelowOverlaysAndKeyWindowIsWeak) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  window->makeKeyAndVisible();
  EXPECT_EQ(Window::keyWindow(), window);
  auto overlay = std::make_shared<View>(Rect{0, 0, 100, 100});
  window->addSubview(overlay);
  auto first = std::make_shared<View>(Rect{});
  window->setRootView(first);
  auto second = std::make_shared<View>(Rect{});
  // A new root replaces the old one at index 0, below the overlay added earlier, and grows from an
  // empty frame to the window's bounds.
  window->setRootView(second);
  ASSERT_EQ(window->subviews().size(), 2u);
  EXPECT_EQ(window->subviews()[0], second);
  EXPECT_EQ(window->subviews()[1], overlay);
  EXPECT_EQ(second->frame(), window->bounds());
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(window->hitTest({50, 50}, nullptr), overlay);
  // This drops the test's own reference while the overlay and the root view are still held, so
  // neither the views nor the key window record may keep the window alive.
  window.reset();
  EXPECT_EQ(Window::keyWindow(), nullptr);
}
