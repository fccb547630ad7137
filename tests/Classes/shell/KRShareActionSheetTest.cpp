#include "tests/support/UIDriver.h"

#include "Classes/shell/widgets/KRShareActionSheet.h"

#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

namespace {

double shownAlpha(const ui::View::Ptr& view) {
  return std::get<double>(ui::Animator::shared().presentationValue(*view->layer(), ui::LayerProperty::Opacity));
}

// The top edge the screen shows now, mid-animation included.
double shownTop(const ui::View::Ptr& view) {
  const auto centre = std::get<ui::Point>(ui::Animator::shared().presentationValue(*view->layer(),
                                                                                    ui::LayerProperty::Position));
  return centre.y - view->bounds().height() / 2;
}

QColor at(const QImage& shot, double x, double y) {
  return shot.pixelColor(static_cast<int>(std::floor(x * 2)), static_cast<int>(std::floor(y * 2)));
}

const QStringList kAllKeys{KRShareSMSKey,           KRShareQQKey,            KRShareQZoneKey,
                           KRShareWeixinTimelineKey, KRShareWeixinSessionKey, KRShareWeiboKey};

class KRShareActionSheetTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    host = std::make_shared<ui::View>(window()->bounds());
    host->setBackgroundColor(ui::Color::white());
    window()->addSubview(host);
  }
  void TearDown() override {
    // A sheet a test left on screen would keep itself alive through the window.
    for (const auto& sheet : sheets) {
      sheet->removeFromSuperview();
    }
    UITestCase::TearDown();
  }

  KRShareActionSheet::Ptr make(const QStringList& keys, const QString& title = QStringLiteral("分享")) {
    auto sheet = KRShareActionSheet::initWithTitle(title, keys);
    sheets.push_back(sheet);
    return sheet;
  }

  KRShareActionSheet::Ptr shown(const QStringList& keys) {
    auto sheet = make(keys);
    sheet->showWithCompletionHandlerKey([this, weak = std::weak_ptr<KRShareActionSheet>(sheet)](const QString& key) {
      reported.push_back(key);
      // The sheet is already on its way out when the caller hears the key.
      const auto live = weak.lock();
      dismissingWhenReported.push_back(live && !live->isUserInteractionEnabled() && live->superview());
    });
    advance(KRShareActionSheet::kShowDuration);
    return sheet;
  }

  [[nodiscard]] bool onScreen(const KRShareActionSheet::Ptr& sheet) const { return sheet->superview() == window(); }

  ui::View::Ptr host;
  std::vector<KRShareActionSheet::Ptr> sheets;
  QStringList reported;
  std::vector<bool> dismissingWhenReported;
};

TEST_F(KRShareActionSheetTest, LaysOutTargetsThreeToARowAboveTheCancelButton) {
  struct Case {
    int targets;
    double screenWidth;
    double cancelTop;
    double panelHeight;
  };
  const Case cases[] = {{0, 375, 30, 89}, {3, 375, 140, 199}, {4, 320, 230, 289}, {6, 414, 230, 289}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.targets);
    ui::Screen::mainScreen().configure({c.screenWidth, 667}, 2);
    window()->setFrame(ui::Screen::mainScreen().bounds());
    const QStringList keys = kAllKeys.mid(0, c.targets);
    auto sheet = make(keys);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(onScreen(sheet));
    EXPECT_EQ(sheet->frame(), window()->bounds());
    EXPECT_EQ(sheet->items(), keys);
    EXPECT_EQ(sheet->backgroundView()->frame(), sheet->bounds());
    EXPECT_EQ(sheet->backgroundView()->alpha(), 0);
    // The title's 20-point row from 10, its box as high as its font's line on the row's middle.
    const ui::Rect title = sheet->titleLabel()->frame();
    EXPECT_EQ(title.width(), c.screenWidth);
    EXPECT_EQ(title.midY(), 20);
    EXPECT_GE(title.height(), std::max(20.0, sheet->titleLabel()->font().lineHeight()));
    EXPECT_EQ(sheet->titleLabel()->text(), "分享");

    const double column = c.screenWidth / 3;
    ASSERT_EQ(sheet->itemButtons().size(), std::size_t(c.targets));
    for (int k = 0; k < c.targets; ++k) {
      const auto& item = sheet->itemButtons()[std::size_t(k)];
      EXPECT_EQ(item->key(), keys.at(k));
      EXPECT_EQ(item->frame(), ui::Rect(column * (k % 3) + (column - 70) / 2, 40 + 90 * (k / 3), 70, 70)) << k;
    }
    EXPECT_EQ(sheet->cancelButton()->frame(), ui::Rect(20, c.cancelTop, c.screenWidth - 40, 39));
    // Built below the bottom edge.
    EXPECT_EQ(sheet->contentView()->frame(), ui::Rect(0, 667, c.screenWidth, c.panelHeight));
    ASSERT_FALSE(sheet->contentView()->subviews().empty());
    EXPECT_EQ(sheet->contentView()->subviews().front(), sheet->blurView());
    EXPECT_EQ(sheet->blurView()->frame(), sheet->contentView()->bounds());
    EXPECT_EQ(sheet->blurView()->backgroundColor(), ui::Color::white());
    sheet->removeFromSuperview();
  }
}

TEST_F(KRShareActionSheetTest, TargetsAndCancelCarryTheirTitlesAndPictures) {
  auto sheet = make(kAllKeys + QStringList{QStringLiteral("KRShareFaxKey")});
  const QStringList titles{"短信", "QQ", "QQ空间", "朋友圈", "微信", "微博", ""};
  const QStringList pictures{"common_btn_invitation_sms",     "common_btn_invitation_qq",
                             "common_btn_invitation_qzone",   "common_btn_invitation_friends",
                             "common_btn_invitation_wexin",   "common_btn_invitation_weibo"};
  ASSERT_EQ(sheet->itemButtons().size(), 7u);
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    const auto& item = sheet->itemButtons()[std::size_t(k)];
    EXPECT_EQ(item->titleForState(ui::ControlStateNormal), titles.at(k));
    EXPECT_EQ(item->titleColorForState(ui::ControlStateNormal), ui::Color::black());
    EXPECT_EQ(item->imageView()->contentMode(), ui::ContentMode::Center);
    // The picture fills the button; the title starts 5 pt above its bottom edge.
    EXPECT_EQ(item->imageRectForContentRect({0, 0, 70, 70}), ui::Rect(0, 0, 70, 70));
    EXPECT_EQ(item->titleRectForContentRect({0, 0, 70, 70}), ui::Rect(0, 65, 70, 20));
    if (k < 6) {
      const auto picture = ui::Image::named(pictures.at(k));
      EXPECT_EQ(item->imageForState(ui::ControlStateNormal) != nullptr, picture != nullptr);
    } else {
      EXPECT_FALSE(item->imageForState(ui::ControlStateNormal));
    }
  }
  const auto& cancel = sheet->cancelButton();
  EXPECT_EQ(cancel->titleForState(ui::ControlStateNormal), "取消");
  EXPECT_EQ(cancel->titleColorForState(ui::ControlStateNormal), ui::Color::white());
  if (const auto background = cancel->backgroundImageForState(ui::ControlStateNormal)) {
    EXPECT_EQ(background->capInsets(), ui::EdgeInsets(0, 5, 0, 5));
    // The bar's rounded ends are drawn once: near the bottom of its left end it is red as in the middle (a tiled
    // picture would start its rounded top again there).
    sheet->show();
    advance(KRShareActionSheet::kShowDuration + 0.1);
    const QImage shot = driver().screenshot();
    const double s = shot.width() / 375.0;
    const auto at = [&](double x, double y) {
      const auto p = cancel->convertPointToView(ui::Point(x, y), nullptr);
      return QColor(shot.pixel(int(p.x * s), int(p.y * s)));
    };
    const double low = KRShareActionSheet::kCancelHeight - 2.75;
    EXPECT_EQ(at(2.5, low), at(cancel->bounds().width() / 2, low));
  } else {
    EXPECT_FALSE(ui::Image::named(QStringLiteral("common_btn_red_normal")));
  }
}

TEST_F(KRShareActionSheetTest, SlidesInAndOutOnTheClockWithTouchesOffMeanwhile) {
  auto sheet = make(kAllKeys.mid(0, 3));
  const double height = sheet->contentView()->frame().height();
  sheet->show();
  EXPECT_FALSE(sheet->isUserInteractionEnabled());
  advance(KRShareActionSheet::kShowDuration / 2);
  EXPECT_GT(shownAlpha(sheet->backgroundView()), 0.02);
  EXPECT_LT(shownAlpha(sheet->backgroundView()), 0.28);
  EXPECT_LT(shownTop(sheet->contentView()), 667);
  EXPECT_GT(shownTop(sheet->contentView()), 667 - height);
  EXPECT_FALSE(sheet->isUserInteractionEnabled());
  advance(KRShareActionSheet::kShowDuration / 2);
  EXPECT_DOUBLE_EQ(shownAlpha(sheet->backgroundView()), 0.3);
  EXPECT_DOUBLE_EQ(sheet->contentView()->frame().maxY(), 667);
  EXPECT_TRUE(sheet->isUserInteractionEnabled());

  sheet->dismiss();
  EXPECT_FALSE(sheet->isUserInteractionEnabled());
  advance(KRShareActionSheet::kDismissDuration / 2);
  EXPECT_TRUE(onScreen(sheet));
  EXPECT_GT(shownTop(sheet->contentView()), 667 - height);
  advance(KRShareActionSheet::kDismissDuration / 2 + 0.01);
  EXPECT_FALSE(sheet->superview());
  EXPECT_EQ(sheet->backgroundView()->alpha(), 0);
  EXPECT_EQ(sheet->contentView()->frame().minY(), 667);
  EXPECT_TRUE(sheet->isUserInteractionEnabled());

  // Dismissed in the middle of its slide in: touches stay off until it has gone.
  auto cut = make(kAllKeys.mid(0, 1));
  cut->show();
  advance(0.1);
  cut->dismiss();
  advance(0.15);
  EXPECT_TRUE(onScreen(cut));
  EXPECT_FALSE(cut->isUserInteractionEnabled());
  advance(0.06);
  EXPECT_FALSE(cut->superview());
}

TEST_F(KRShareActionSheetTest, ATappedTargetDismissesFirstThenReportsItsKeyOnce) {
  for (int index : {0, 4}) {
    SCOPED_TRACE(index);
    reported.clear();
    dismissingWhenReported.clear();
    auto sheet = shown(kAllKeys);
    driver().tap(sheet->itemButtons()[std::size_t(index)]);
    EXPECT_EQ(reported, QStringList{kAllKeys.at(index)});
    EXPECT_EQ(dismissingWhenReported, std::vector<bool>{true});
    // Another tap while it slides away reaches nothing.
    driver().tap(sheet->itemButtons()[0]);
    advance(KRShareActionSheet::kDismissDuration);
    EXPECT_FALSE(sheet->superview());
    EXPECT_EQ(reported.size(), 1);
    EXPECT_FALSE(sheet->handler()) << "a closed sheet lets go of the caller's block";
  }
}

TEST_F(KRShareActionSheetTest, CancelAndBackdropCloseWithoutReporting) {
  struct Case {
    const char* name;
    bool cancel;
  };
  for (const Case c : {Case{"cancel button", true}, Case{"backdrop", false}}) {
    SCOPED_TRACE(c.name);
    auto sheet = shown(kAllKeys.mid(0, 2));
    if (c.cancel) {
      driver().tap(sheet->cancelButton());
    } else {
      driver().tapAt({100, 100});
    }
    advance(KRShareActionSheet::kDismissDuration);
    EXPECT_FALSE(sheet->superview());
  }
  EXPECT_TRUE(reported.isEmpty());
}

// A field being typed into under the sheet gives up its keyboard while the sheet shows; cancelled (button or
// backdrop), the sheet gives it back; a chosen target leaves it down, for the share under way.
TEST_F(KRShareActionSheetTest, TheFieldItCoversHasNoKeyboardUntilCancelled) {
  auto field = std::make_shared<ui::TextField>(ui::Rect{20, 100, 300, 30});
  host->addSubview(field);
  struct Case {
    const char* name;
    int tap;  // -1 the cancel button, -2 the backdrop, else a target
    bool focusAfter;
  };
  for (const Case c : {Case{"cancel button", -1, true}, Case{"backdrop", -2, true}, Case{"a target", 0, false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(field->becomeFirstResponder());
    auto sheet = shown(kAllKeys.mid(0, 2));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(field->isCaretVisible());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    if (c.tap == -1) {
      driver().tap(sheet->cancelButton());
    } else if (c.tap == -2) {
      driver().tapAt({100, 200});
    } else {
      driver().tap(sheet->itemButtons()[std::size_t(c.tap)]);
    }
    advance(KRShareActionSheet::kDismissDuration);
    EXPECT_FALSE(sheet->superview());
    EXPECT_EQ(field->isFirstResponder(), c.focusAfter);
    EXPECT_EQ(ui::Keyboard::shared().isVisible(), c.focusAfter);
    field->resignFirstResponder();
  }
}

TEST_F(KRShareActionSheetTest, ATapWhileTheSheetSlidesInIsIgnored) {
  auto sheet = make(kAllKeys.mid(0, 3));
  sheet->showWithCompletionHandlerKey([this](const QString& key) { reported.push_back(key); });
  advance(0.05);
  // Where the target ends up, and the backdrop: neither answers yet.
  driver().tap(sheet->itemButtons()[1]);
  driver().tapAt({100, 100});
  EXPECT_TRUE(reported.isEmpty());
  advance(KRShareActionSheet::kShowDuration);
  EXPECT_TRUE(onScreen(sheet));
  EXPECT_TRUE(sheet->isUserInteractionEnabled());
  driver().tap(sheet->itemButtons()[1]);
  EXPECT_EQ(reported, QStringList{KRShareQQKey});
}

TEST_F(KRShareActionSheetTest, AnUnknownKeyGivesABlankTargetThatStillReportsIt) {
  auto sheet = shown({QStringLiteral("KRShareFaxKey")});
  const auto& item = sheet->itemButtons().front();
  EXPECT_TRUE(item->titleForState(ui::ControlStateNormal).isEmpty());
  EXPECT_FALSE(item->imageForState(ui::ControlStateNormal));
  driver().tap(item);
  EXPECT_EQ(reported, QStringList{"KRShareFaxKey"});
}

TEST_F(KRShareActionSheetTest, ScreenshotShowsADimBackdropAndAWhitePanelWithTheCancelButton) {
  auto sheet = shown(kAllKeys.mid(0, 4));
  const QImage shot = driver().screenshot(tempPath("share-sheet.png"));
  const double panelTop = 667 - 289;

  // White behind a dark grey veil at 30%.
  const QColor dim = at(shot, 10, 100);
  EXPECT_NEAR(dim.red(), 0.7 * 255 + 0.3 * 85, 3);
  EXPECT_EQ(dim.red(), dim.blue());
  // The panel between two targets stays white.
  const QColor panel = at(shot, 5, panelTop + 100);
  EXPECT_EQ(panel.rgb() & 0xFFFFFF, 0xFFFFFFu);
  // The cancel button's red comes from its picture, when it is there.
  if (ui::Image::named(QStringLiteral("common_btn_red_normal"))) {
    const QColor cancel = at(shot, 40, panelTop + 230 + 5);
    EXPECT_GT(cancel.red(), cancel.green() + 60);
  }
}

}  // namespace
