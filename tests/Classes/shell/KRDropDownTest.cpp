#include "tests/support/UIDriver.h"

#include "Classes/shell/widgets/KRDropDown.h"
#include "Classes/shell/widgets/KRDropDownCell.h"

#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <QColor>
#include <QVariant>

#include <cmath>
#include <variant>
#include <vector>

namespace {

// The alpha the screen shows now, mid-animation included.
double shownAlpha(const ui::View::Ptr& view) {
  return std::get<double>(ui::Animator::shared().presentationValue(*view->layer(), ui::LayerProperty::Opacity));
}

QVariantMap row(const QString& title, bool separator = false) {
  QVariantMap item{{kKRDropDownTitleText, title}};
  if (separator) {
    item.insert(kKRDropDownSepLine, true);
  }
  return item;
}

class KRDropDownTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    host = std::make_shared<ui::View>(window()->bounds());
    host->setBackgroundColor(ui::Color::white());
    window()->addSubview(host);
  }
  void TearDown() override {
    // A menu a test left open would keep itself alive through its catcher.
    for (const auto& menu : menus) {
      menu->dismissWithAnimation(false);
    }
    UITestCase::TearDown();
  }

  std::shared_ptr<KRDropDown> show(QList<QVariantMap> items, int position) {
    auto menu = KRDropDown::initWithData(std::move(items));
    menus.push_back(menu);
    std::weak_ptr<KRDropDown> weak = menu;
    menu->showPosition(position, [this, weak](int index) {
      const auto live = weak.lock();
      ASSERT_TRUE(live);
      reported.push_back(index);
      // Still on screen while the caller hears of the row.
      stillShown.push_back(live->superview() == live->blockView() && live->blockView()->superview() == window());
    });
    advance(KRDropDown::kFadeSeconds);
    return menu;
  }

  [[nodiscard]] bool isOpen(const std::shared_ptr<KRDropDown>& menu) const {
    return menu->blockView() && menu->blockView()->superview() == window() && menu->superview() == menu->blockView();
  }

  // The middle of a row, in window points.
  [[nodiscard]] static ui::Point rowCenter(const std::shared_ptr<KRDropDown>& menu, int index) {
    const ui::Rect r = menu->tableView()->rectForRowAtIndexPath({index, 0});
    return menu->tableView()->convertPointToView(r.center(), nullptr);
  }

  ui::View::Ptr host;
  std::vector<std::shared_ptr<KRDropDown>> menus;
  std::vector<int> reported;
  std::vector<bool> stillShown;
};

TEST_F(KRDropDownTest, ShowsUnderTheBarAtEachPositionOverAFaintVeil) {
  struct Case {
    const char* name;
    double screenWidth;
    int position;
    double presetWidth;
    double x;
    double width;
    bool background;
  };
  const Case cases[] = {
      {"centred", 375, 1, 150, 111, 153, true},
      {"centred, narrow screen", 320, 1, 150, 83.5, 153, true},
      {"right-most button", 375, 2, 200, 240, 125, true},
      {"second button", 414, 3, 200, 247, 125, true},
      {"other position keeps the width", 375, 0, 180, 0, 180, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Screen::mainScreen().configure({c.screenWidth, 667}, 2);
    auto menu = KRDropDown::initWithData({row("a", true), row("b")});
    menus.push_back(menu);
    EXPECT_EQ(menu->width(), 150);
    EXPECT_EQ(menu->heightForCell(), 44);
    menu->setWidth(c.presetWidth);
    menu->showPosition(c.position, [](int) {});

    EXPECT_EQ(menu->frame(), ui::Rect(c.x, 64, c.width, 108));
    EXPECT_EQ(menu->width(), c.width);
    EXPECT_EQ(menu->tableView()->frame(), ui::Rect(0, 12, c.width, 88));
    EXPECT_FALSE(menu->tableView()->isScrollEnabled());
    EXPECT_EQ(menu->tableView()->layer()->cornerRadius(), 5);
    EXPECT_EQ(menu->tableView()->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    ASSERT_TRUE(isOpen(menu));
    EXPECT_EQ(menu->blockView()->frame(), window()->bounds());
    EXPECT_EQ(menu->blockView()->toShow(), menu);

    const auto& image = menu->backgroundView()->image();
    EXPECT_EQ(image != nullptr, c.background);
    if (image) {
      EXPECT_EQ(image->capInsets(), ui::EdgeInsets(15, 0, 10, 0));
    }
    EXPECT_EQ(menu->backgroundView()->frame(), menu->bounds());
    EXPECT_DOUBLE_EQ(menu->backgroundView()->alpha(), 0.95);

    // It fades in with the veil over 0.3 s.
    EXPECT_NEAR(shownAlpha(menu), 0, 0.01);
    advance(KRDropDown::kFadeSeconds / 2);
    EXPECT_GT(shownAlpha(menu), 0.1);
    EXPECT_LT(shownAlpha(menu), 0.9);
    advance(KRDropDown::kFadeSeconds / 2);
    EXPECT_EQ(shownAlpha(menu), 1);
    EXPECT_EQ(menu->blockView()->backgroundColor(), ui::Color::black().withAlphaComponent(0.1));
    menu->dismissWithAnimation(false);
    EXPECT_FALSE(menu->superview());
    EXPECT_FALSE(menu->blockView()->superview());
  }
}

TEST_F(KRDropDownTest, ATappedRowIsReportedOnceWhileShownAndClosesTheMenuAtOnce) {
  for (int index : {0, 2}) {
    SCOPED_TRACE(index);
    reported.clear();
    stillShown.clear();
    auto menu = show({row("删除点滴", true), row("复制文字"), row("保存到点滴")}, 2);
    driver().tapAt(rowCenter(menu, index));
    EXPECT_EQ(reported, std::vector<int>{index});
    EXPECT_EQ(stillShown, std::vector<bool>{true});
    EXPECT_FALSE(menu->superview()) << "closed without a fade";
    EXPECT_FALSE(menu->blockView()->superview());
  }

  // A closed menu lets go of its block and what the block holds, however it closed.
  for (bool byRow : {true, false}) {
    auto token = std::make_shared<int>(0);
    auto menu = KRDropDown::initWithData({row("a")});
    menus.push_back(menu);
    menu->showPosition(1, [token](int) {});
    advance(KRDropDown::kFadeSeconds);
    driver().tapAt(byRow ? rowCenter(menu, 0) : ui::Point(20, 500));
    advance(KRDropDown::kFadeSeconds);
    EXPECT_EQ(token.use_count(), 1) << byRow;
  }

  // A menu without a block closes all the same, and one the caller forgets in its block stays valid.
  auto silent = KRDropDown::initWithData({row("a")});
  silent->showPosition(1, {});
  advance(KRDropDown::kFadeSeconds);
  const ui::Point at = rowCenter(silent, 0);
  silent.reset();
  driver().tapAt(at);
  EXPECT_TRUE(window()->subviews().back() == host);
}

TEST_F(KRDropDownTest, OnlyATapOutsideTheMenuClosesItAndReportsNothing) {
  struct Case {
    const char* name;
    int rows;
  };
  const Case cases[] = {{"two rows", 2}, {"no rows", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reported.clear();
    QList<QVariantMap> items;
    for (int i = 0; i < c.rows; ++i) {
      items.append(row(QString::number(i)));
    }
    auto menu = show(items, 1);
    const ui::Rect f = menu->frame();
    EXPECT_EQ(f.height(), c.rows * 44 + 20);
    // The top and bottom margins belong to the menu.
    for (const ui::Point& p : {ui::Point(f.midX(), f.minY() + 5), ui::Point(f.midX(), f.maxY() - 3)}) {
      driver().tapAt(p);
      advance(1);
      EXPECT_TRUE(isOpen(menu)) << p.x << "," << p.y;
    }
    driver().tapAt({f.midX(), f.maxY() + 40});
    EXPECT_TRUE(isOpen(menu)) << "fades out first";
    advance(0.1);
    EXPECT_GT(shownAlpha(menu), 0.1);
    EXPECT_LT(shownAlpha(menu), 0.9);
    advance(KRDropDown::kFadeSeconds);
    EXPECT_FALSE(menu->superview());
    EXPECT_FALSE(menu->blockView()->superview());
    EXPECT_EQ(menu->blockView()->backgroundColor(), ui::Color::clear());
    EXPECT_TRUE(reported.empty());
  }
}

TEST_F(KRDropDownTest, RowsShowTheirTitleIconAndSeparator) {
  const auto icon = ui::Image::imageWithColor(ui::Color::red(), {16, 16});
  const auto chosen = ui::Image::imageWithColor(ui::Color::green(), {16, 16});
  auto withIcons = [&](const QString& title, bool selected) {
    QVariantMap item = row(title);
    item.insert(kKRDropDownImageIcon, QVariant::fromValue(icon));
    item.insert(kKRDropDownImageIconSelected, QVariant::fromValue(chosen));
    item.insert(kKRDropDownSelected, selected);
    item.insert(QStringLiteral("platform"), QStringLiteral("qq"));  // a caller's own key
    return item;
  };
  QVariantMap sepFalse = row("plain");
  sepFalse.insert(kKRDropDownSepLine, false);  // present counts, whatever the value
  auto menu =
      show({withIcons("倒序查看", true), withIcons("只看主人", false), row("分享", true), sepFalse, row("last")}, 3);
  menu->layoutIfNeeded();

  struct Expect {
    QString title;
    ui::Image::Ptr image;
    bool separator;
  };
  const Expect expected[] = {
      {"倒序查看", chosen, false}, {"只看主人", icon, false}, {"分享", nullptr, true},
      {"plain", nullptr, true},    {"last", nullptr, false},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    auto cell = std::dynamic_pointer_cast<KRDropDownCell>(menu->tableView()->cellForRowAtIndexPath({i, 0}));
    ASSERT_TRUE(cell);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->textLabel()->text(), expected[i].title);
    EXPECT_EQ(cell->textLabel()->textAlignment(), ui::TextAlignment::Center);
    EXPECT_EQ(cell->textLabel()->font(), ui::Font::boldSystemFontOfSize(14));
    EXPECT_EQ(cell->textLabel()->textColor(), ui::Color::darkGray());
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    EXPECT_EQ(cell->frame().height(), 44);
    EXPECT_EQ(cell->imageView()->image(), expected[i].image);
    EXPECT_EQ(!cell->sepView()->isHidden(), expected[i].separator);
    EXPECT_EQ(cell->sepView()->frame(), ui::Rect(6, 43, 115, 1));
    ASSERT_TRUE(cell->sepView()->image()) << "the separator picture is there";
  }

  // An icon moves in by 5 points and the title starts 25 points after it; without one the title keeps its place.
  auto plainCell = KRDropDownCell::make(ui::TableViewCellStyle::Default, "Cell");
  plainCell->setFrame({0, 0, 125, 44});
  plainCell->textLabel()->setText("x");
  plainCell->layoutIfNeeded();
  const ui::Rect plainLabel = plainCell->textLabel()->frame();

  auto iconCell = KRDropDownCell::make(ui::TableViewCellStyle::Default, "Cell");
  iconCell->setFrame({0, 0, 125, 44});
  iconCell->textLabel()->setText("x");
  iconCell->imageView()->setImage(icon);
  iconCell->setIndentationLevel(1);
  iconCell->setNeedsLayout();
  iconCell->layoutIfNeeded();
  auto stock = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Cell");
  stock->setFrame({0, 0, 125, 44});
  stock->textLabel()->setText("x");
  stock->imageView()->setImage(icon);
  stock->setIndentationLevel(1);
  stock->layoutIfNeeded();
  const ui::Rect stockIcon = stock->imageView()->frame();
  const ui::Rect iconFrame = iconCell->imageView()->frame();
  EXPECT_EQ(iconFrame, ui::Rect(stockIcon.minX() + 5 + 10, stockIcon.minY(), stockIcon.width(), stockIcon.height()));
  const ui::Rect label = iconCell->textLabel()->frame();
  EXPECT_EQ(label.minX(), iconFrame.minX() + 25);
  EXPECT_EQ(label.minY(), stock->textLabel()->frame().minY());
  EXPECT_EQ(label.width(), stock->textLabel()->frame().width());
  EXPECT_EQ(plainLabel, [] {
    auto c = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Cell");
    c->setFrame({0, 0, 125, 44});
    c->textLabel()->setText("x");
    c->layoutIfNeeded();
    return c->textLabel()->frame();
  }());
}

TEST_F(KRDropDownTest, ScreenshotOfTheMenuOverTheVeil) {
  host->setBackgroundColor(ui::Color::blue());
  auto menu = show({row("删除点滴", true), row("复制文字")}, 2);
  const QImage shot = driver().screenshot(tempPath("drop-down.png"));
  auto at = [&](double x, double y) {
    return shot.pixelColor(static_cast<int>(std::floor(x * 2)), static_cast<int>(std::floor(y * 2)));
  };
  // The veil darkens the screen by a tenth.
  const QColor veil = at(20, 400);
  EXPECT_NEAR(veil.blue(), 230, 3);
  EXPECT_LE(veil.red(), 3);
  // The panel is near white inside the menu, off the text: left part of the first row and the bottom margin.
  const ui::Rect f = menu->frame();
  for (const ui::Point& p : {ui::Point(f.minX() + 8, f.minY() + 30), ui::Point(f.midX(), f.maxY() - 5)}) {
    const QColor c = at(p.x, p.y);
    EXPECT_GE(c.red(), 235) << p.x << "," << p.y;
    EXPECT_GE(c.green(), 235) << p.x << "," << p.y;
  }
  // The pointer rises under the right-most button; beside it the veil shows through.
  EXPECT_GE(at(f.minX() + 105, f.minY() + 7).red(), 200) << "pointer";
  EXPECT_LE(at(f.minX() + 20, f.minY() + 3).red(), 10) << "clear beside the pointer";
  // The separator under the first row, and the title's dark text somewhere along the first row's middle line.
  EXPECT_LT(at(f.minX() + 30, f.minY() + 12 + 43.5).red(), 235) << "separator";
  int darkest = 255;
  for (double x = f.minX() + 20; x < f.maxX() - 20; x += 0.5) {
    darkest = std::min(darkest, at(x, f.minY() + 12 + 22).red());
  }
  EXPECT_LT(darkest, 150) << "the title is drawn";
}

TEST_F(KRDropDownTest, ThePicturesItNamesExist) {
  for (const char* name : {"common_dropdown_middle", "common_dropdown_right", "common_separatline"}) {
    EXPECT_TRUE(ui::Image::named(QString::fromLatin1(name))) << name;
  }
}

}  // namespace
