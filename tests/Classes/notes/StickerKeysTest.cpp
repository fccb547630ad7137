// The sticker pages of the emoticon keyboard as the chat shows them: opened by touch from the chat's input bar,
// each sticker drawn inside its key above its name, and no name reaching the package strip at the bottom.

#include "tests/Classes/chat/ChatScreenFixture.h"

#include "Classes/notes/KREmotionView.h"
#include "Classes/notes/helpers/KREmotionManager.h"
#include "Libraries/input-bar/UIInputToolbar.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Zip.h"
#include "Platform/UI/Views/TextFit.h"

#include <QColor>
#include <QImage>

#include <cmath>

namespace {

using namespace chat_screen_test;

class StickerKeysTest : public ChatScreenFixture {
 protected:
  void SetUp() override {
    ChatScreenFixture::SetUp();
    // The packages as the launch unpacks them from the bundle into the sandbox.
    for (const QString& package : KREmotionManager::shareManager()->getExpressionPackage()) {
      const auto archive = fnd::Bundle::mainBundle().pathForResource(package, QStringLiteral("zip"));
      ASSERT_TRUE(archive.has_value()) << package.toStdString();
      ASSERT_TRUE(fnd::Zip::unzipFile(*archive, KREmotionManager::expressionDirectory() + u'/' + package));
    }
    KREmotionManager::shareManager()->reset();
  }
  void TearDown() override {
    ChatScreenFixture::TearDown();
    KREmotionManager::shareManager()->reset();
  }

  // A sticker's own colour, as against the panel's greys and its grey names.
  static bool vivid(const QColor& c) {
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
  }
  static int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
  }
};

TEST_F(StickerKeysTest, EachStickerSitsInItsKeyAboveItsNameAndNoNameReachesTheStrip) {
  ASSERT_NE(openChat(), nullptr);
  const auto& bar = chat_->inputToolbar();
  driver().tap(bar->emotionButton());
  advance(0.5);
  const auto keyboard = std::dynamic_pointer_cast<KREmotionView>(bar->emotionView());
  ASSERT_TRUE(keyboard);
  ASSERT_TRUE(keyboard->window());
  window()->layoutIfNeeded();
  ASSERT_FALSE(keyboard->menuTableView()->isHidden());

  // The first package's tab in the strip.
  const auto tab = keyboard->menuTableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(1, 0));
  ASSERT_TRUE(tab);
  driver().tap(tab);
  advance(0.5);
  ASSERT_EQ(keyboard->selectedBoardIndex(), 1);

  const QImage shot = driver().screenshot(qEnvironmentVariableIsSet("KORRIN_SHOTS")
                                              ? qEnvironmentVariable("KORRIN_SHOTS") + QStringLiteral("/stickers.png")
                                              : QString());
  const double scale = shot.width() / window()->bounds().width();
  // Off the screen reads as the panel's own grey.
  const auto pixel = [&](double x, double y) {
    const QPoint p(static_cast<int>(x * scale), static_cast<int>(y * scale));
    return shot.rect().contains(p) ? shot.pixelColor(p) : QColor(Qt::gray);
  };
  // Any of the box's pixels, in points.
  const auto anyIn = [&](const ui::Rect& r, const std::function<bool(const QColor&)>& test) {
    for (double y = r.minY() + 0.5; y < r.maxY(); y += 1 / scale) {
      for (double x = r.minX() + 0.5; x < r.maxX(); x += 1 / scale) {
        if (test(pixel(x, y))) return true;
      }
    }
    return false;
  };

  const double w = keyboard->bounds().width();
  const double h = keyboard->bounds().height();
  const ui::Rect strip = keyboard->convertRectToView({0, h - 35, w, 35}, nullptr);
  const auto& page = keyboard->pageViews()[1];
  int shown = 0;
  for (const auto& key : page->objects()) {
    if (!key->superview()) continue;
    ++shown;
    const QString name = key->currentTitle();
    SCOPED_TRACE(name.toStdString());
    ASSERT_FALSE(name.isEmpty());
    const ui::Rect box = key->convertRectToView(key->bounds(), nullptr);
    const ui::Rect picture = key->imageView()->convertRectToView(key->imageView()->bounds(), nullptr);
    const ui::Rect caption = key->titleLabel()->convertRectToView(key->titleLabel()->bounds(), nullptr);
    EXPECT_TRUE(box.contains(picture)) << "picture " << picture.minY() << "+" << picture.height();
    EXPECT_TRUE(box.contains(caption)) << "name at " << caption.minY();
    EXPECT_LE(caption.maxY(), strip.minY());
    // The picture at its own size, drawn for the key; the name's line at (5, picture height - 5), as wide.
    const ui::Size own = key->currentImage()->size();
    EXPECT_EQ(key->imageView()->frame().size, own);
    EXPECT_EQ(key->titleLabel()->frame(), ui::Rect(5, own.height - 5, own.width, 20));

    // Drawn so: the sticker where its picture is, its name in grey under it with none of the sticker in the line.
    const QColor background = pixel(box.minX() + 2, picture.midY());
    EXPECT_FALSE(vivid(background));
    EXPECT_TRUE(anyIn(picture, vivid));
    EXPECT_FALSE(anyIn(caption, vivid));
    EXPECT_TRUE(anyIn(caption, [&](const QColor& c) { return distance(c, background) > 60; }));
  }
  // A 375-point keyboard: four columns of two rows.
  EXPECT_EQ(shown, 8);
  // No name's glyphs pass their line or lie under a neighbour's picture.
  EXPECT_TRUE(ui::TextFit::check(*keyboard).empty()) << ui::TextFit::describe(ui::TextFit::check(*keyboard)).toStdString();
}

}  // namespace
