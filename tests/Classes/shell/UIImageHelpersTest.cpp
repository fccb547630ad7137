#include "tests/support/UIDriver.h"

#include "Classes/shell/helpers/ALAsset+Extension.h"
#include "Classes/shell/helpers/UIImage+Asset.h"
#include "Classes/shell/helpers/UIImage+Crop.h"
#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/helpers/UIImage+Tint.h"
#include "Classes/shell/helpers/UIImage+TintColor.h"
#include "Classes/shell/helpers/UIImageView+Mask.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/UI/Drawing/ImageOrientation.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Photos/AssetsGroup.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Screen.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <functional>

namespace {

using korrintest::UITestCase;
using ui::Image;
using O = ui::ImageOrientation;

constexpr O kOrientations[] = {O::Up,         O::Down,         O::Left,          O::Right,
                               O::UpMirrored, O::DownMirrored, O::LeftMirrored, O::RightMirrored};

// The picture as it should be seen, 4 by 2, every pixel different, one of them transparent.
const QRgb kSeen[2][4] = {
    {qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 255), qRgba(0, 0, 255, 255), qRgba(255, 255, 0, 255)},
    {qRgba(255, 0, 255, 255), qRgba(0, 255, 255, 255), qRgba(0, 0, 0, 0), qRgba(255, 255, 255, 255)},
};
constexpr int kW = 4;
constexpr int kH = 2;

// Where the seen pixel (x, y) is stored for each orientation, by the camera-file convention the orientations
// come from (rotate clockwise to show a "right" picture, counter-clockwise for "left", transpose and
// transverse for the mirrored sideways ones).
QPoint storedPosition(O o, int x, int y, int w = kW, int h = kH) {
  switch (o) {
    case O::Up: return {x, y};
    case O::Down: return {w - 1 - x, h - 1 - y};
    case O::UpMirrored: return {w - 1 - x, y};
    case O::DownMirrored: return {x, h - 1 - y};
    case O::Left: return {h - 1 - y, x};
    case O::Right: return {y, w - 1 - x};
    case O::LeftMirrored: return {y, x};
    case O::RightMirrored: return {h - 1 - y, w - 1 - x};
  }
  return {x, y};
}

Image::Ptr pictureStoredAs(O o) {
  const bool sideways = o == O::Left || o == O::Right || o == O::LeftMirrored || o == O::RightMirrored;
  QImage stored(sideways ? kH : kW, sideways ? kW : kH, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      stored.setPixel(storedPosition(o, x, y), qPremultiply(kSeen[y][x]));
    }
  }
  return Image::make(stored, 1, o);
}

QImage plain(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

QImage filled(int w, int h, const std::function<QRgb(int x, int y)>& colour) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      img.setPixel(x, y, colour(x, y));
    }
  }
  return img;
}

std::string name(O o) { return "orientation " + std::to_string(int(o)); }

class UIImageHelpersTest : public UITestCase {};

TEST_F(UIImageHelpersTest, EveryOrientationComesOutAsSeen) {
  // Tints are made at the screen's scale; at 1 every pixel can be compared exactly.
  ui::Screen::mainScreen().configure(ui::Screen::defaultSize(), 1);
  for (O o : kOrientations) {
    SCOPED_TRACE(name(o));
    const Image::Ptr image = pictureStoredAs(o);
    ASSERT_EQ(image->size(), ui::Size(kW, kH));

    const Image::Ptr upright = UIImage_Crop::rotateUIImage(image);
    if (o == O::Up) {
      EXPECT_EQ(upright, image) << "an upright image is returned itself";
    }
    EXPECT_EQ(upright->imageOrientation(), O::Up);
    EXPECT_EQ(upright->scale(), 1);
    const QImage up = plain(upright->cgImage());
    ASSERT_EQ(up.size(), QSize(kW, kH));
    const QImage black = plain(UIImage_Extension::toBlack(*image)->cgImage());
    ASSERT_EQ(black.size(), QSize(kW, kH));
    const QImage rounded = plain(UIImage_Extension::makeRoundCornersWithRadius(*image, 0)->uprightBitmap());
    ASSERT_EQ(rounded.size(), QSize(kW, kH));
    const QImage scaled = plain(UIImage_Extension::scaleToSize(*image, {kW, kH})->cgImage());
    ASSERT_EQ(scaled.size(), QSize(kW, kH));
    // Cropped whole, it comes out upright as seen.
    const Image::Ptr whole = UIImage_Crop::croppedImage(*image, {0, 0, kW, kH});
    EXPECT_EQ(whole->imageOrientation(), O::Up);
    const QImage wholeSeen = plain(whole->cgImage());
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
        EXPECT_EQ(up.pixel(x, y), kSeen[y][x]);
        EXPECT_EQ(scaled.pixel(x, y), kSeen[y][x]);
        EXPECT_EQ(rounded.pixel(x, y), kSeen[y][x]);
        EXPECT_EQ(wholeSeen.pixel(x, y), kSeen[y][x]);
        EXPECT_EQ(black.pixel(x, y), qRgba(0, 0, 0, qAlpha(kSeen[y][x])));
      }
    }

    // The centre square of the seen picture, and the same part cut by rectangle: its two middle columns.
    const Image::Ptr centre = UIImage_Extension::cutCenterSize(*image, {2, 2});
    EXPECT_EQ(centre->scale(), 1);
    const Image::Ptr part = UIImage_Crop::croppedImage(*image, {1, 0, 2, 2});
    EXPECT_EQ(part->scale(), 1);
    for (const QImage& c : {plain(centre->cgImage()), plain(part->cgImage())}) {
      ASSERT_EQ(c.size(), QSize(2, 2));
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
          EXPECT_EQ(c.pixel(x, y), kSeen[y][x + 1]) << "centre pixel " << x << "," << y;
        }
      }
    }

    // Tinting keeps the seen outline: the transparent pixel stays clear, the others take the colour.
    const Image::Ptr tinted = UIImage_Tint::imageWithTintColor(*image, ui::Color::fromHex(0x3366CC));
    const Image::Ptr coloured = UIImage_TintColor::tintImageWithColor(*image, ui::Color::fromHex(0x3366CC));
    for (const QImage& t : {plain(tinted->uprightBitmap()), plain(coloured->uprightBitmap())}) {
      ASSERT_EQ(t.size(), QSize(kW, kH));
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          EXPECT_EQ(t.pixel(x, y), qAlpha(kSeen[y][x]) ? qRgb(0x33, 0x66, 0xCC) : qRgba(0, 0, 0, 0));
        }
      }
    }
  }
}

TEST_F(UIImageHelpersTest, CentreCropsAndResizesAtScaleOne) {
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
  struct Case {
    QImage picture;
    ui::Size target;
  };
  // Each picture is green exactly where the crop must fall: x 50..150 of 200 by 100, y 75..125 of 100 by 200.
  const Case cases[] = {
      {filled(200, 100, [&](int x, int) { return x < 50 ? red : x < 150 ? green : blue; }), {50, 50}},
      {filled(100, 200, [&](int, int y) { return y < 75 ? red : y < 125 ? green : blue; }), {100, 50}},
  };
  for (const Case& c : cases) {
    const Image::Ptr out = UIImage_Extension::cutCenterSize(*Image::make(c.picture), c.target);
    EXPECT_EQ(out->scale(), 1);
    const QImage px = plain(out->cgImage());
    ASSERT_EQ(px.size(), QSize(int(c.target.width), int(c.target.height)));
    for (const QPoint p : {QPoint(0, 0), QPoint(px.width() - 1, 0), QPoint(0, px.height() - 1),
                           QPoint(px.width() - 1, px.height() - 1)}) {
      EXPECT_EQ(px.pixel(p), green) << p.x() << "," << p.y();
    }
  }

  // A picture made for a 2x screen is drawn at the asked size in pixels, not twice that.
  const Image::Ptr retina = Image::make(filled(200, 200, [&](int, int) { return red; }), 2);
  ASSERT_EQ(retina->size(), ui::Size(100, 100));
  for (const Image::Ptr& out :
       {UIImage_Extension::scaleToSize(*retina, {100, 100}), UIImage_Crop::returnImage(*retina, {100, 100})}) {
    EXPECT_EQ(out->scale(), 1);
    EXPECT_EQ(out->cgImage().size(), QSize(100, 100));
  }
  // The aspect ratio is not kept.
  EXPECT_EQ(UIImage_Extension::scaleToSize(*retina, {30, 10})->cgImage().size(), QSize(30, 10));

  const Image::Ptr dot = UIImage_Extension::imageWithColor(ui::Color::fromHex(0x102030, 0.5));
  EXPECT_EQ(dot->cgImage().size(), QSize(1, 1));
  EXPECT_EQ(dot->scale(), 1);
  EXPECT_NEAR(qAlpha(plain(dot->cgImage()).pixel(0, 0)), 128, 1);
}

TEST_F(UIImageHelpersTest, RoundedCornersCutTheCornersOnly) {
  const QRgb red = qRgb(255, 0, 0);
  const Image::Ptr square = Image::make(filled(40, 30, [&](int, int) { return red; }));

  // Radius 0 means 8, and the size argument has no effect.
  const Image::Ptr zero = UIImage_Crop::createRoundedRectImage(*square, {1, 1}, 0);
  const Image::Ptr eight = UIImage_Crop::createRoundedRectImage(*square, {500, 500}, 8);
  const Image::Ptr two = UIImage_Crop::createRoundedRectImage(*square, {40, 30}, 2);
  ASSERT_TRUE(zero && eight && two);
  EXPECT_EQ(zero->cgImage().size(), QSize(40, 30));
  EXPECT_EQ(zero->scale(), 1);
  EXPECT_EQ(zero->cgImage(), eight->cgImage());
  const QImage z = plain(zero->cgImage());
  for (const QPoint corner : {QPoint(1, 1), QPoint(38, 1), QPoint(1, 28), QPoint(38, 28)}) {
    EXPECT_EQ(qAlpha(z.pixel(corner)), 0) << corner.x() << "," << corner.y();
  }
  EXPECT_EQ(z.pixel(20, 15), red);
  EXPECT_EQ(z.pixel(20, 0), red) << "edges between the corners stay";
  EXPECT_EQ(plain(two->cgImage()).pixel(1, 1), red) << "a small radius leaves that pixel";

  // Half a point wide and high: nothing is left once cut to whole points.
  const Image::Ptr tiny = Image::make(filled(1, 1, [&](int, int) { return red; }), 2);
  EXPECT_EQ(UIImage_Crop::createRoundedRectImage(*tiny, {10, 10}, 4), nullptr);

  // The instance form keeps the image's scale.
  const Image::Ptr retina = Image::make(filled(40, 40, [&](int, int) { return red; }), 2);
  const Image::Ptr round = UIImage_Extension::makeRoundCornersWithRadius(*retina, 10);
  EXPECT_EQ(round->scale(), 2);
  EXPECT_EQ(round->cgImage().size(), QSize(40, 40));
  EXPECT_EQ(qAlpha(plain(round->cgImage()).pixel(1, 1)), 0);
  EXPECT_EQ(plain(round->cgImage()).pixel(20, 20), red);
}

TEST_F(UIImageHelpersTest, BlendModesAndSilhouettes) {
  // Left pixel opaque red, right pixel transparent.
  const Image::Ptr picture =
      Image::make(filled(2, 1, [](int x, int) { return x == 0 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 0, 0); }));
  const ui::Color blue = ui::Color::fromHex(0x0000FF);
  struct Case {
    ui::BlendMode mode;
    QRgb left;
  };
  // Only destination-in leaves the fill showing; any other mode is drawn and then cut to the shape again, so
  // the transparent pixel never keeps the fill.
  for (const Case& c : {Case{ui::BlendMode::DestinationIn, qRgba(0, 0, 255, 255)},
                        Case{ui::BlendMode::Normal, qRgba(255, 0, 0, 255)},
                        Case{ui::BlendMode::Multiply, qRgba(0, 0, 0, 255)}}) {
    const QImage out = plain(UIImage_Tint::imageWithTintColor(*picture, blue, c.mode)->cgImage());
    const int s = int(ui::Screen::mainScreen().scale());
    EXPECT_EQ(out.pixel(0, 0), c.left) << "mode " << int(c.mode);
    EXPECT_EQ(qAlpha(out.pixel(2 * s - 1, 0)), 0) << "mode " << int(c.mode);
  }

  // The camera's tint keeps each pixel's own alpha and the screen's scale.
  const Image::Ptr faint = Image::make(filled(2, 1, [](int x, int) { return qRgba(0, 255, 0, x == 0 ? 128 : 0); }));
  const Image::Ptr icon = UIImage_TintColor::tintImageWithColor(*faint, blue);
  EXPECT_EQ(icon->size(), ui::Size(2, 1));
  EXPECT_EQ(icon->scale(), ui::Screen::mainScreen().scale());
  const QImage iconPixels = plain(icon->cgImage());
  EXPECT_NEAR(qAlpha(iconPixels.pixel(0, 0)), 128, 2);
  EXPECT_EQ(qGreen(iconPixels.pixel(0, 0)), 0);
  EXPECT_NEAR(qBlue(iconPixels.pixel(0, 0)), 255, 2);
  EXPECT_EQ(qAlpha(iconPixels.pixel(iconPixels.width() - 1, 0)), 0);

  const QImage halfRed = plain(
      UIImage_Extension::toBlack(*Image::make(filled(1, 1, [](int, int) { return qRgba(255, 0, 0, 128); })))
          ->cgImage());
  EXPECT_EQ(qRed(halfRed.pixel(0, 0)) + qGreen(halfRed.pixel(0, 0)) + qBlue(halfRed.pixel(0, 0)), 0);
  EXPECT_NEAR(qAlpha(halfRed.pixel(0, 0)), 128, 1);
}

TEST_F(UIImageHelpersTest, ScreenshotAndStretchedMask) {
  window()->setBackgroundColor(ui::Color::white());
  auto view = std::make_shared<ui::ImageView>(ui::Rect(20, 40, 40, 20));
  view->setBackgroundColor(ui::Color::red());
  window()->addSubview(view);

  // Twice the frame, opaque, the view in its top-left quarter.
  const Image::Ptr shot = UIImage_Crop::screenshotFromView(*view);
  EXPECT_EQ(shot->size(), ui::Size(80, 40));
  const double s = shot->scale();
  const QImage px = plain(shot->cgImage());
  EXPECT_EQ(px.pixel(int(10 * s), int(10 * s)), qRgb(255, 0, 0));
  EXPECT_EQ(px.pixel(int(60 * s), int(30 * s)), qRgb(0, 0, 0));

  // Zero caps: the whole 2 by 1 mask (left opaque, right clear) is stretched over the view.
  const Image::Ptr halves =
      Image::make(filled(2, 1, [](int x, int) { return x == 0 ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0); }));
  UIImageView_Mask::addMaskWithImage(*view, halves);
  EXPECT_TRUE(view->layer()->masksToBounds());
  QImage screen = plain(driver().screenshot());
  const double ws = ui::Screen::mainScreen().scale();
  auto at = [&](double x, double y) { return screen.pixel(int(x * ws), int(y * ws)); };
  EXPECT_EQ(at(22, 50), qRgb(255, 0, 0));
  EXPECT_EQ(at(58, 50), qRgb(255, 255, 255));

  // Caps keep a clear corner at its size (2 pixels of the mask, one point on this screen) while the middle
  // stretches over the rest.
  const Image::Ptr corner =
      Image::make(filled(18, 18, [](int x, int y) { return x < 2 && y < 2 ? qRgba(0, 0, 0, 0) : qRgba(0, 0, 0, 255); }))
          ->resizableImageWithCapInsets({8, 8, 8, 8}, ui::ImageResizingMode::Stretch);
  UIImageView_Mask::addMaskWithImage(*view, corner);
  EXPECT_EQ(view->layer()->mask()->contentsCenter(), ui::Rect(8.0 / 18, 8.0 / 18, 2.0 / 18, 2.0 / 18));
  EXPECT_EQ(view->layer()->mask()->frame(), ui::Rect(0, 0, 40, 20));
  screen = plain(driver().screenshot());
  EXPECT_EQ(at(20.25, 40.25), qRgb(255, 255, 255));
  // Stretched whole, the clear corner would reach this far; with the caps it is (nearly, at its smoothed
  // edge) the view's red.
  EXPECT_LT(qGreen(at(22, 42)), 0x40);
  EXPECT_EQ(at(59.5, 59.5), qRgb(255, 0, 0));
  EXPECT_EQ(at(40, 50), qRgb(255, 0, 0));
}

// A photo for the library: the seen picture is 4 by 2 blocks of 16 pixels in the colours of kSeen (the clear
// one grey, since JPEG keeps no alpha), stored turned by the orientation.
constexpr int kBlock = 16;
QRgb seenBlock(int bx, int by) { return qAlpha(kSeen[by][bx]) ? kSeen[by][bx] : qRgb(128, 128, 128); }

QImage photoStoredAs(O o) {
  const int w = kW * kBlock, h = kH * kBlock;
  const bool sideways = o == O::Left || o == O::Right || o == O::LeftMirrored || o == O::RightMirrored;
  QImage stored(sideways ? h : w, sideways ? w : h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) stored.setPixel(storedPosition(o, x, y, w, h), seenBlock(x / kBlock, y / kBlock));
  }
  return stored;
}

// Every block's middle shows its colour, within what JPEG changes.
void expectSeenBlocks(const QImage& image) {
  ASSERT_EQ(image.width() * kH, image.height() * kW);
  const int block = image.width() / kW;
  for (int by = 0; by < kH; ++by) {
    for (int bx = 0; bx < kW; ++bx) {
      const QColor got = image.pixelColor(bx * block + block / 2, by * block + block / 2);
      const QColor want = QColor::fromRgb(seenBlock(bx, by));
      EXPECT_NEAR(got.red(), want.red(), 40) << "block " << bx << "," << by;
      EXPECT_NEAR(got.green(), want.green(), 40) << "block " << bx << "," << by;
      EXPECT_NEAR(got.blue(), want.blue(), 40) << "block " << bx << "," << by;
    }
  }
}

class UIImageAssetTest : public UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    ui::AssetsLibrary::resetForTests();
  }
  void TearDown() override {
    ui::AssetsLibrary::resetForTests();
    UITestCase::TearDown();
  }

  // Saved through the library, then found again by its URL, as the screens find picked photos.
  std::shared_ptr<ui::Asset> savedPhoto(O o) {
    std::optional<fnd::URL> url;
    library.writeImageToSavedPhotosAlbum(photoStoredAs(o), o, [&url](const auto& u, const auto&) { url = u; });
    drainMainQueue();
    std::shared_ptr<ui::Asset> asset;
    if (url) {
      library.assetForURL(*url, [&asset](const auto& a) { asset = a; }, {});
      drainMainQueue();
    }
    return asset;
  }

  ui::AssetsLibrary library;
};

TEST_F(UIImageAssetTest, AssetPicturesOfEveryOrientationComeOutAsSeen) {
  for (O o : kOrientations) {
    SCOPED_TRACE(name(o));
    const auto asset = savedPhoto(o);
    ASSERT_TRUE(asset);
    const auto rep = asset->defaultRepresentation();
    ASSERT_TRUE(rep);
    ASSERT_EQ(rep->orientation(), o);

    const Image::Ptr full = UIImage_Extension::imageWithFullResolutionRepresentation(*rep);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->imageOrientation(), O::Up);
    EXPECT_EQ(full->scale(), 1);
    ASSERT_EQ(full->cgImage().size(), QSize(kW * kBlock, kH * kBlock));
    expectSeenBlocks(full->cgImage());
    if (o == O::Up) {
      EXPECT_EQ(plain(full->cgImage()), plain(rep->fullResolutionImage())) << "an upright bitmap is not redrawn";
    }

    // Bounded by the longer side, never enlarged, and nothing for a size of 0.
    const Image::Ptr thumb = UIImage_Asset::imageForAsset(*asset, 32);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->scale(), 1);
    ASSERT_EQ(thumb->cgImage().size(), QSize(32, 16));
    expectSeenBlocks(thumb->cgImage());
    EXPECT_EQ(UIImage_Asset::imageForAsset(*asset, 1000)->cgImage().size(), QSize(kW * kBlock, kH * kBlock));
    EXPECT_EQ(UIImage_Asset::imageForAsset(*asset, 0), nullptr);

    // The platform's own reading of the file's orientation agrees.
    const QString path = QDir(ui::AssetsLibrary::libraryPath()).filePath("DCIM/" + rep->filename());
    const Image::Ptr decoded = Image::imageWithData(*fnd::FileManager::contentsAtPath(path));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->imageOrientation(), o);
    expectSeenBlocks(decoded->uprightBitmap());
  }
}

TEST_F(UIImageAssetTest, AssetsAreEqualByTheirURLAndUnreadablePicturesGiveNothing) {
  const auto first = savedPhoto(O::Up);
  const auto second = savedPhoto(O::Right);
  ASSERT_TRUE(first && second);
  // The same library item reached another way is another object, and the same asset.
  std::shared_ptr<ui::Asset> fromRoll;
  library.enumerateGroupsWithTypes(
      ui::AssetsLibrary::kGroupSavedPhotos,
      [&fromRoll](const auto& group, bool&) {
        if (group) group->enumerateAssetsUsingBlock([&fromRoll](const auto& a, int index, bool&) {
            if (index == 0) fromRoll = a;
          });
      },
      {});
  drainMainQueue();
  ASSERT_TRUE(fromRoll);
  EXPECT_NE(fromRoll, first);
  EXPECT_TRUE(ALAsset_Extension::isEqualToAsset(*fromRoll, *first));
  EXPECT_FALSE(ALAsset_Extension::isEqualToAsset(*second, *first));

  // A file that no longer holds a picture gives no image, and no thumbnail.
  const auto rep = first->defaultRepresentation();
  const QString path = QDir(ui::AssetsLibrary::libraryPath()).filePath("DCIM/" + rep->filename());
  ASSERT_TRUE(fnd::FileManager::writeAtomically(path, QByteArray(512, 'x')));
  EXPECT_EQ(UIImage_Extension::imageWithFullResolutionRepresentation(*rep), nullptr);
  EXPECT_EQ(UIImage_Asset::imageForAsset(*first, 64), nullptr);
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_EQ(UIImage_Asset::imageForAsset(*first, 64), nullptr);
}

}  // namespace
