/*
 * Checks Image from decoding to drawing: cap insets, orientation, JPEG and GIF data, named lookup,
 * tinting, patterns and masks. Test bitmaps are built in memory from flat colours, so a probed
 * pixel tells which part of the source landed there. Sizes are in points and bitmaps in pixels,
 * with the image's scale between them, and many expectations check that conversion. The drawing
 * tests go through an ImageContext or a rendered window, while the lookup test writes files to a
 * temporary resource folder and puts the global path back when it is done.
 */
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

using namespace ui;

namespace {

QImage solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(c);
  return img;
}

// Left cap red, right cap blue, middle green; caps are `cap` pixels wide.
QImage capped(int w, int h, int cap) {
  // Both caps are written in one pass, the right one mirrored from the far edge. With w = 30 and
  // cap = 10, columns 0..9 are red, 10..19 green and 20..29 blue. Keep 2 * cap within w, or the
  // two caps overwrite each other.
  QImage img = solid(w, h, Qt::green);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < cap; ++x) {
      img.setPixelColor(x, y, Qt::red);
      img.setPixelColor(w - 1 - x, y, Qt::blue);
    }
  }
  return img;
}

QColor pixelAt(const Image::Ptr& img, double x, double y) {
  // Turns points into a pixel index and cuts the fraction: x = 10.5 at scale 3 gives 31.5 and
  // reads column 31.
  return img->cgImage().pixelColor(int(x * img->scale()), int(y * img->scale()));
}

bool isColour(const QColor& c, QColor want) {
  // The margin of 7 per channel absorbs rounding and resampling. Alpha is compared too, so a
  // transparent pixel does not pass for black.
  return std::abs(c.red() - want.red()) < 8 && std::abs(c.green() - want.green()) < 8 &&
         std::abs(c.blue() - want.blue()) < 8 && std::abs(c.alpha() - want.alpha()) < 8;
}

// A two-frame 1 × 1 GIF: red for 0.1 s, then black for 0.2 s.
QByteArray twoFrameGif() {
  const unsigned char bytes[] = {'G',  'I', 'F',  '8',  '9', 'a', 1,  0,    1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0x21,
                                 0xF9, 4,   0,    10,   0,   0,   0,  0x2C, 0, 0, 0,    0, 1, 0,    1, 0, 0, 2, 2, 0x44,
                                 0x01, 0,   0x21, 0xF9, 4,   0,   20, 0,    0, 0, 0x2C, 0, 0, 0,    0, 1, 0, 1, 0, 0,
                                 2,    2,   0x4C, 0x01, 0,   0x3B};
  // The length is passed explicitly because the data contains zero bytes, at which a plain C
  // string would end.
  return {reinterpret_cast<const char*>(bytes), int(sizeof(bytes))};
}

}  // namespace

TEST(Image, StretchableDrawingKeepsCapsAtEveryScale) {
  struct Case {
    double imageScale;
    double contextScale;
  };
  for (const auto& c : {Case{1, 1}, Case{1, 2}, Case{2, 2}, Case{2, 3}}) {
    SCOPED_TRACE(testing::Message() << c.imageScale << "x image into " << c.contextScale << "x context");
    // The bitmap grows with the image scale, so base is 30 × 30 points with caps of 10 points in
    // all four cases. At 2x that is 60 pixels with 20-pixel caps.
    const int px = int(30 * c.imageScale);
    const auto base = Image::make(capped(px, px, int(10 * c.imageScale)), c.imageScale);
    // The middle is plain green, so stretching and tiling must give the same colours and share the
    // checks below.
    for (auto mode : {ImageResizingMode::Stretch, ImageResizingMode::Tile}) {
      const auto img = base->resizableImageWithCapInsets({0, 10, 0, 10}, mode);
      ImageContext ctx({100, 30}, false, c.contextScale);
      // At 100 points wide the caps keep 0..10 and 90..100, and the middle fills the 80 between.
      // The probes sit half a point either side of both seams; a cap scaled with the image would
      // be about 33 points wide and turn 10.5 red.
      img->drawInRect({0, 0, 100, 30});
      const auto out = ctx.image();
      EXPECT_TRUE(isColour(pixelAt(out, 0.5, 15), Qt::red));
      EXPECT_TRUE(isColour(pixelAt(out, 9.5, 15), Qt::red));
      EXPECT_TRUE(isColour(pixelAt(out, 10.5, 15), Qt::green));
      EXPECT_TRUE(isColour(pixelAt(out, 50, 15), Qt::green));
      EXPECT_TRUE(isColour(pixelAt(out, 89.5, 15), Qt::green));
      EXPECT_TRUE(isColour(pixelAt(out, 90.5, 15), Qt::blue));
      EXPECT_TRUE(isColour(pixelAt(out, 99.5, 15), Qt::blue));
    }
  }
  // Narrower than both caps: they shrink in proportion and nothing of the middle shows.
  const auto img = Image::make(capped(30, 30, 10))->resizableImageWithCapInsets({0, 10, 0, 10});
  ImageContext ctx({10, 10}, false, 2);
  // Two caps of 10 points compete for a width of 10, so each shrinks to 5 and the seam falls at x
  // = 5, between the probes at 2 and 7.5.
  img->drawInRect({0, 0, 10, 10});
  const auto out = ctx.image();
  EXPECT_TRUE(isColour(pixelAt(out, 2, 5), Qt::red));
  EXPECT_TRUE(isColour(pixelAt(out, 7.5, 5), Qt::blue));
}

TEST(Image, OldStyleStretchableLeavesOnePixelMiddle) {
  // The right and bottom caps are what remains after the left or top cap and one pixel: 21 - 10 -
  // 1 = 10 and 11 - 5 - 1 = 5. The insets are listed top, left, bottom, right.
  const auto img = Image::make(solid(21, 11, Qt::red))->stretchableImageWithLeftCapWidth(10, 5);
  EXPECT_EQ(img->capInsets(), (EdgeInsets{5, 10, 5, 10}));
  EXPECT_EQ(img->resizingMode(), ImageResizingMode::Stretch);
}

TEST(Image, OrientationTurnsTheBitmapUpright) {
  // 3 × 2 stored pixels, red at the stored top-left.
  QImage stored = solid(3, 2, Qt::white);
  // One marked corner on a bitmap that is not square is enough: no two of the eight orientations
  // share both the upright size and the place of the red pixel.
  stored.setPixelColor(0, 0, Qt::red);
  struct Case {
    ImageOrientation orientation;
    QSize uprightSize;
    QPoint redAt;
  };
  // Quarter turns swap the sides. For Right, stored (x, y) moves to (1 - y, x), so red goes from
  // (0, 0) to (1, 0); for Left it moves to (y, 2 - x), which gives (0, 2).
  const Case cases[] = {
      {ImageOrientation::Up, {3, 2}, {0, 0}},           {ImageOrientation::Down, {3, 2}, {2, 1}},
      {ImageOrientation::Right, {2, 3}, {1, 0}},        {ImageOrientation::Left, {2, 3}, {0, 2}},
      {ImageOrientation::UpMirrored, {3, 2}, {2, 0}},   {ImageOrientation::DownMirrored, {3, 2}, {0, 1}},
      {ImageOrientation::LeftMirrored, {2, 3}, {0, 0}}, {ImageOrientation::RightMirrored, {2, 3}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.orientation));
    const auto img = Image::make(stored, 1, c.orientation);
    EXPECT_EQ(img->size(), (Size{double(c.uprightSize.width()), double(c.uprightSize.height())}));
    const QImage& up = img->uprightBitmap();
    // Stops here on a wrong size, since redAt could then lie outside the bitmap.
    ASSERT_EQ(up.size(), c.uprightSize);
    EXPECT_TRUE(isColour(up.pixelColor(c.redAt), Qt::red));
    EXPECT_EQ(img->uprightImage()->imageOrientation(), ImageOrientation::Up);
  }
}

TEST(Image, JpegRoundTripQualityAndExifOrientation) {
  QImage noisy(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Neighbouring pixels differ strongly, so there is much detail for JPEG to discard and the
      // quality setting shows clearly in the byte count.
      noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x * 5 + y * 91) % 256));
    }
  }
  const auto img = Image::make(noisy);
  const QByteArray low = img->jpegData(0.1);
  const QByteArray high = img->jpegData(0.9);
  ASSERT_FALSE(low.isEmpty());
  EXPECT_LT(low.size(), high.size());
  const auto back = Image::imageWithData(high);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->size(), (Size{64, 64}));

  // An EXIF orientation becomes the image's orientation; the stored bitmap stays as written.
  QByteArray tagged;
  QBuffer buffer(&tagged);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(solid(40, 20, Qt::red).save(&buffer, "jpeg"));
  // An EXIF block saying "rotate 90° clockwise to view" (orientation 6), right after the start marker.
  const unsigned char exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8,
                                0,    1,    0x01, 0x12, 0,   3,   0,   0,   0, 1, 0,   6,   0, 0,    0, 0, 0, 0};
  // Offset 2 skips the two-byte marker that opens a JPEG stream.
  tagged.insert(2, reinterpret_cast<const char*>(exif), int(sizeof(exif)));
  const auto rotated = Image::imageWithData(tagged);
  ASSERT_NE(rotated, nullptr);
  EXPECT_EQ(rotated->imageOrientation(), ImageOrientation::Right);
  // cgImage() gives the stored 40 × 20 pixels, while size() already counts the turn and reports 20
  // × 40.
  EXPECT_EQ(rotated->cgImage().size(), QSize(40, 20));
  EXPECT_EQ(rotated->size(), (Size{20, 40}));
  // Encoding writes the upright pixels.
  EXPECT_EQ(Image::imageWithData(rotated->jpegData(0.8))->size(), (Size{20, 40}));
  EXPECT_EQ(Image::imageWithData(QByteArray("not an image")), nullptr);
}

TEST(Image, GifFramesAndDuration) {
  const auto animated = Image::animatedImageWithData(twoFrameGif());
  ASSERT_NE(animated, nullptr);
  ASSERT_EQ(animated->images().size(), 2u);
  // The duration is the sum of the frame delays, 0.1 + 0.2.
  EXPECT_NEAR(animated->duration(), 0.3, 1e-9);
  EXPECT_TRUE(isColour(animated->images()[0]->cgImage().pixelColor(0, 0), Qt::red));
  EXPECT_TRUE(isColour(animated->images()[1]->cgImage().pixelColor(0, 0), Qt::black));
  // The same bytes through the still-image call give the first frame alone, with an empty frame
  // list.
  const auto first = Image::imageWithData(twoFrameGif());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->images().empty());
  EXPECT_TRUE(isColour(first->cgImage().pixelColor(0, 0), Qt::red));
}

TEST(Image, NamedLookupPrefersTheScreenDensity) {
  QTemporaryDir dir;
  // The resource path is global, so it is kept here and put back at the end. The named cache is
  // cleared on both sides of the test, so that no image found under one path answers a lookup
  // under the other.
  const QString previous = fnd::Sandbox::resourcesPath();
  fnd::Sandbox::setResourcesPath(dir.path());
  Image::clearNamedCache();
  ASSERT_TRUE(solid(10, 10, Qt::red).save(QDir(dir.path()).filePath("icon.png")));
  ASSERT_TRUE(solid(20, 20, Qt::blue).save(QDir(dir.path()).filePath("icon@2x.png")));
  {
    // The inner block closes the file, and so flushes it, before the lookup reads it.
    QFile photo(QDir(dir.path()).filePath("photo.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write(Image::make(solid(6, 4, Qt::green))->jpegData(0.8));
  }
  ASSERT_TRUE(QDir(dir.path()).mkpath("skin"));
  ASSERT_TRUE(solid(4, 4, Qt::red).save(QDir(dir.path()).filePath("skin/tab@3x.png")));

  // The two icon files differ in colour and size, so blue at scale 2 proves that the @2x file was
  // chosen; 20 pixels then make 10 points. The test sets no screen density and relies on one that
  // favours 2x over 1x.
  const auto icon = Image::named("icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->scale(), 2);
  EXPECT_EQ(icon->size(), (Size{10, 10}));
  EXPECT_TRUE(isColour(icon->cgImage().pixelColor(0, 0), Qt::blue));
  EXPECT_EQ(Image::named("icon"), icon);  // cached
  // Naming the extension does not pin the plain file: the @2x variant still wins. In the next line
  // the .jpg is found without its extension.
  EXPECT_EQ(Image::named("icon.png")->scale(), 2);
  EXPECT_EQ(Image::named("photo")->size(), (Size{6, 4}));
  // Only a @3x file exists here, so it is used whatever the preferred density, and 4 pixels become
  // 4/3 points.
  EXPECT_EQ(Image::named("skin/tab")->scale(), 3);
  EXPECT_EQ(Image::named("skin/tab")->size(), (Size{4.0 / 3, 4.0 / 3}));
  EXPECT_EQ(Image::named("missing"), nullptr);
  // Loading by full path looks for the denser variant too, although the path names the plain file.
  EXPECT_EQ(Image::imageWithContentsOfFile(QDir(dir.path()).filePath("icon.png"))->scale(), 2);

  Image::clearNamedCache();
  fnd::Sandbox::setResourcesPath(previous);
}

TEST(Image, TintOneColourAndPatterns) {
  QImage shape = solid(4, 2, Qt::transparent);
  for (int y = 0; y < 2; ++y) {
    shape.setPixelColor(0, y, QColor(0, 0, 0, 255));
    shape.setPixelColor(1, y, QColor(0, 0, 0, 128));
  }
  // Tinting replaces the colour and keeps the alpha: opaque black becomes opaque red, the
  // half-transparent column stays near 128 and the empty ones stay empty.
  const auto tinted = Image::make(shape)->imageWithTintColor(Color::red());
  EXPECT_TRUE(isColour(tinted->cgImage().pixelColor(0, 0), QColor(255, 0, 0, 255)));
  EXPECT_NEAR(tinted->cgImage().pixelColor(1, 0).alpha(), 128, 2);
  EXPECT_EQ(tinted->cgImage().pixelColor(3, 0).alpha(), 0);

  const auto plain = Image::imageWithColor(Color::blue(), {3, 2});
  EXPECT_EQ(plain->scale(), 1);
  EXPECT_EQ(plain->cgImage().size(), QSize(3, 2));
  EXPECT_TRUE(isColour(plain->cgImage().pixelColor(2, 1), Qt::blue));

  // A pattern repeats its image from the view's corner, at the image's point size.
  QImage stripes(4, 2, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      stripes.setPixelColor(x, y, x < 2 ? Qt::red : Qt::blue);
    }
  }
  auto window = std::make_shared<Window>(Rect{0, 0, 20, 10});
  auto patterned = std::make_shared<View>(Rect{3, 0, 10, 10});
  // At scale 2 the 4 × 2 pixel stripes make a tile of 2 × 1 points.
  patterned->setBackgroundColor(Color::colorWithPatternImage(Image::make(stripes, 2)));
  window->addSubview(patterned);
  const QImage out = window->renderImage(2);
  // The view starts at 3 points, pixel 6 of the 2x render, so pixels 6 and 7 are red, 8 and 9
  // blue, and so on. A pattern counted from the window's corner would be blue at pixel 6, which is
  // why the view is offset by 3.
  for (int x = 6; x < 14; ++x) {
    EXPECT_TRUE(isColour(out.pixelColor(x, 5), ((x - 6) / 2) % 2 == 0 ? Qt::red : Qt::blue)) << x;
  }
}

TEST(Image, MaskFromAStretchableImageShapesTheView) {
  // Mask: left cap transparent, the rest opaque.
  QImage maskBits = solid(30, 30, Qt::black);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 10; ++x) {
      maskBits.setPixelColor(x, y, Qt::transparent);
    }
  }
  auto window = std::make_shared<Window>(Rect{0, 0, 120, 40});
  window->setBackgroundColor(Color::white());
  auto bubble = std::make_shared<View>(Rect{10, 0, 100, 40});
  bubble->setBackgroundColor(Color::blue());
  // In the view, 100 points wide, the transparent cap must stay 10 points wide and cover window x
  // 10..20. Were the whole mask stretched, it would reach about x = 43 and the probe at 25 would
  // be white.
  bubble->addMaskWithImage(Image::make(maskBits)->resizableImageWithCapInsets({10, 10, 10, 10}));
  window->addSubview(bubble);
  EXPECT_TRUE(bubble->clipsToBounds());
  // Rendered at 2x, so the probes double their window coordinates, and row 40 is the middle of the
  // view's height.
  const QImage out = window->renderImage(2);
  EXPECT_TRUE(isColour(out.pixelColor(2 * 15, 40), Qt::white));   // inside the transparent cap
  EXPECT_TRUE(isColour(out.pixelColor(2 * 25, 40), Qt::blue));    // stretched middle
  EXPECT_TRUE(isColour(out.pixelColor(2 * 105, 40), Qt::blue));   // right cap
  EXPECT_TRUE(isColour(out.pixelColor(2 * 115, 40), Qt::white));  // outside the view
}

TEST(Image, DecodesTheOtherStillFormats) {
  for (const char* format : {"png", "bmp", "tiff", "ico"}) {
    SCOPED_TRACE(format);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saving fails if Qt has no writer for the format, so the test needs the matching image
    // plugins installed.
    ASSERT_TRUE(solid(16, 8, Qt::red).save(&buffer, format));
    // No file name or format is passed along, so the decoder must recognise the type from the
    // bytes. The 2 is the scale, which makes 16 × 8 pixels 8 × 4 points.
    const auto img = Image::imageWithData(bytes, 2);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->size(), (Size{8, 4}));
    EXPECT_TRUE(isColour(img->cgImage().pixelColor(3, 3), Qt::red));
  }
}
