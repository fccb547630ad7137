/*
 * Builds one screen by hand from the layer's own views and controls, renders it without a display
 * and saves it as a PNG. sampleScreen() assembles the view tree under a window and hands back the
 * window alone; the test renders that, writes the image, and reads the file's size back from disk.
 * Positions are fixed numbers in points on a screen 375 wide, while the rendered image is probed
 * in pixels, two to a point.
 */
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/GradientLayer.h"
#include "Platform/UI/ImageContext.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PageControl.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/Window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdlib>

using namespace ui;

namespace {

// Draws a filled square with a dot in its middle. The dot's box runs from 10 to 30 in a 40-point
// square, so a 10-point margin of the back colour stays on each side. At scale 2 the bitmap is 80
// pixels wide.
Image::Ptr badge(const Color& back, const Color& dot) {
  ImageContext ctx({40, 40}, false, 2);
  ctx.context().setFillColor(back);
  ctx.context().fillRect({0, 0, 40, 40});
  ctx.context().setFillColor(dot);
  ctx.context().fillEllipseInRect({10, 10, 20, 20});
  return ctx.image();
}

// A screen made of this layer alone: a gradient header, cards of text and pictures, and each control.
std::shared_ptr<Window> sampleScreen() {
  auto window = std::make_shared<Window>();
  auto root = std::make_shared<View>(window->bounds());
  root->setBackgroundColor(Color::colorWithWhite(0.94));
  window->setRootView(root);

  auto header = std::make_shared<View>(Rect{0, 0, 375, 64});
  auto gradient = GradientLayer::layer();
  gradient->setFrame(header->bounds());
  gradient->setColors({Color::fromHex(0xFF7A8A), Color::fromHex(0xFFB37A)});
  // Start and end are fractions of the layer's frame, not points: from the middle of the left edge
  // to the middle of the right one, so the colour changes only across the header and not down it.
  gradient->setStartPoint({0, 0.5});
  gradient->setEndPoint({1, 0.5});
  header->layer()->addSublayer(gradient);
  auto title = std::make_shared<Label>(Rect{0, 20, 375, 44});
  title->setText(QStringLiteral("我们的日记"));
  title->setFont(Font::boldSystemFontOfSize(18));
  title->setTextColor(Color::white());
  title->setTextAlignment(TextAlignment::Center);
  header->addSubview(title);
  root->addSubview(header);

  const QString texts[] = {QStringLiteral("今天一起去看了电影，晚上吃了火锅 🍲"),
                           QStringLiteral("Walked home along the river and planned the trip for next month."),
                           QStringLiteral("纪念日快乐 ❤️ 第 520 天")};
  // Cards start every 90 points and are 80 high, which leaves gaps of 10: their tops are at 74,
  // 164 and 254. The last ends at 334, clear of the buttons at 350, so a fourth card would run
  // over them.
  for (int i = 0; i < 3; ++i) {
    auto card = std::make_shared<View>(Rect{10, 74 + i * 90.0, 355, 80});
    card->setBackgroundColor(Color::white());
    card->layer()->setCornerRadius(8);
    card->layer()->setShadowOpacity(0.2);
    card->layer()->setShadowOffset({0, 1});
    card->layer()->setShadowRadius(2);
    auto avatar = std::make_shared<ImageView>(badge(Color::orange(), Color::white()));
    avatar->setFrame({10, 10, 40, 40});
    // The radius is half the 40-point side, so together with the clipping below the square badge
    // shows as a circle.
    avatar->layer()->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    card->addSubview(avatar);
    auto name = std::make_shared<Label>(Rect{60, 8, 200, 20});
    name->setFont(Font::boldSystemFontOfSize(14));
    name->setText(i % 2 == 0 ? QStringLiteral("小明") : QStringLiteral("Alice"));
    card->addSubview(name);
    auto body = std::make_shared<Label>(Rect{60, 30, 230, 40});
    body->setFont(Font::systemFontOfSize(13));
    body->setTextColor(Color::darkGray());
    body->setNumberOfLines(2);
    body->setText(texts[i]);
    card->addSubview(body);
    auto thumb = std::make_shared<ImageView>(Rect{300, 15, 45, 45});
    thumb->setImage(badge(Color::cyan(), Color::blue()));
    // Both the badge and this view are square, so filling scales the picture from 40 to 45 points
    // and crops nothing.
    thumb->setContentMode(ContentMode::ScaleAspectFill);
    card->addSubview(thumb);
    root->addSubview(card);
  }

  auto button = Button::buttonWithType(ButtonType::Custom);
  button->setFrame({20, 350, 160, 44});
  button->setBackgroundImage(Image::imageWithColor(Color::fromHex(0xFF7A8A)), ControlStateNormal);
  button->setTitle(QStringLiteral("发送 Send"), ControlStateNormal);
  button->layer()->setCornerRadius(6);
  button->setClipsToBounds(true);
  root->addSubview(button);
  auto system = Button::buttonWithType(ButtonType::System);
  system->setFrame({200, 350, 150, 44});
  system->setTitle(QStringLiteral("Cancel"), ControlStateNormal);
  root->addSubview(system);

  auto toggle = std::make_shared<Switch>(Rect{20, 410, 0, 0});
  toggle->setOn(true);
  root->addSubview(toggle);
  auto off = std::make_shared<Switch>(Rect{90, 410, 0, 0});
  root->addSubview(off);
  auto segments =
      std::make_shared<SegmentedControl>(QStringList{QStringLiteral("日"), QStringLiteral("周"), QStringLiteral("月")});
  segments->setFrame({170, 411, 180, 29});
  // Indexes count from zero, so this selects the middle of the three segments.
  segments->setSelectedSegmentIndex(1);
  root->addSubview(segments);
  auto progress = std::make_shared<ProgressView>();
  progress->setFrame({20, 460, 335, 2});
  progress->setProgress(0.6);
  root->addSubview(progress);
  auto pages = std::make_shared<PageControl>(Rect{0, 470, 375, 37});
  pages->setNumberOfPages(4);
  pages->setCurrentPage(1);
  pages->setPageIndicatorTintColor(Color::lightGray());
  pages->setCurrentPageIndicatorTintColor(Color::darkGray());
  root->addSubview(pages);
  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
  spinner->setCenter({187.5, 540});
  spinner->startAnimating();
  root->addSubview(spinner);
  return window;
}

}  // namespace

// Writes the screen to KORRIN_SCREENSHOT_DIR when set (to look at it), else to a temporary folder.
TEST(SampleScreen, RendersOffscreenToAPng) {
  QTemporaryDir temp;
  const char* dirEnv = std::getenv("KORRIN_SCREENSHOT_DIR");
  // When the variable is set its folder must already exist: QImage::save makes no folders and
  // would return false, failing the assertion below. Without it the PNG goes into the temporary
  // folder, which is deleted with its contents when the test ends.
  const QString dir = dirEnv != nullptr ? QString::fromLocal8Bit(dirEnv) : temp.path();
  const QString path = QDir(dir).filePath(QStringLiteral("sample-screen.png"));
  // The window is a temporary that is released at the end of this statement; only the image is
  // used from here on.
  const QImage img = sampleScreen()->renderImage();
  ASSERT_TRUE(img.save(path, "png"));
  QImageReader reader(path);
  // The size comes from the saved file, not from the image in memory: 375 x 667 points at scale 2.
  EXPECT_EQ(reader.size(), QSize(750, 1334));
  // The header's gradient runs from its left colour to its right.
  EXPECT_GT(img.pixelColor(4, 4).blue(), 130);
  // Blue tells the two ends apart, since red is FF in both colours. It falls from 0x8A, which is
  // 138, at the left to 0x7A, which is 122, at the right, and 130 lies halfway.
  EXPECT_LT(img.pixelColor(745, 4).blue(), 130);
}
