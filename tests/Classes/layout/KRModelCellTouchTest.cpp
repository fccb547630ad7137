#include "tests/Classes/AppEnvironmentForTests.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/layout/KRDrawItemURL.h"
#include "Classes/layout/KRLayoutText.h"
#include "Classes/layout/KRModelCell.h"
#include "Classes/shell/services/Tools.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "tests/support/UIDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct ScreenDelegate : KRModelCellDelegate {
  bool answerLongPress = false;
  std::vector<std::string> events;

  bool didClickedItemURL(const std::shared_ptr<KRDrawItemURL>& /*item*/) override {
    events.push_back("url");
    return true;
  }
  bool tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& /*cell*/) override {
    if (answerLongPress) events.push_back("long");
    return answerLongPress;
  }
};

// A cell 100 points down a real window, its card a link in the top left corner over blank space; a 10-point
// font with fixed metrics makes the link 20 x 10 points.
class KRModelCellTouchTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    korrintest::UITestCase::SetUp();
    metrics = std::make_unique<ui::TextMetrics::Scope>(std::make_shared<ui::FixedTextMetrics>());
    linkScreens.heard = [this](const KRLinkTarget& target) { opened.push_back(target.url); };
    info = std::make_shared<KRLayoutInfo>();
    KRLayoutText text(ui::Rect(0, 0, 200, 0));
    text.setString(QStringLiteral("{url:http://a.b,text:open}"), ui::Font::systemFontOfSize(10), ui::Color::black());
    text.finish();
    info->addItems(text.layoutList());
    for (const auto& item : info->items()) {
      if (const auto url = std::dynamic_pointer_cast<KRDrawItemURL>(item)) link = url;
    }
    ASSERT_TRUE(link);

    cell = std::make_shared<KRModelCell>();
    cell->setFrame({0, 100, 320, 100});
    cell->contentView()->setFrame({0, 0, 320, 100});
    cell->setSection(1);
    cell->setRow(3);
    delegate = std::make_shared<ScreenDelegate>();
    cell->setDelegate(delegate);
    cell->setInfo(info);
    cell->modelContentView()->setFrame({0, 0, 320, 100});
    cell->contentView()->addSubview(cell->modelContentView());
    window()->addSubview(cell);

    auto note = std::make_shared<KRRestNote>();
    auto body = std::make_shared<KRRestText>();
    body->setContent(QStringLiteral("note text"));
    note->setResource({body});
    model = note;
    cell->setModel(model);
    fnd::Pasteboard::generalPasteboard()->setString(QStringLiteral("before"));
  }
  void TearDown() override {
    metrics.reset();
    korrintest::UITestCase::TearDown();
  }
  [[nodiscard]] static QString pasteboard() { return fnd::Pasteboard::generalPasteboard()->string(); }

  std::unique_ptr<ui::TextMetrics::Scope> metrics;
  std::shared_ptr<KRLayoutInfo> info;
  std::shared_ptr<KRDrawItemURL> link;
  std::shared_ptr<KRModelCell> cell;
  std::shared_ptr<ScreenDelegate> delegate;
  std::shared_ptr<KRModel> model;
  std::vector<QUrl> opened;
  // The screens links ask for are recorded, not opened: the subject is the card's touch routing (the wiring tests
  // open the screens).
  korrintest::LinkScreensRecorder linkScreens;
  AppEnvironment::Installed linkScreensInstalled{linkScreens};
};

TEST_F(KRModelCellTouchTest, TapOnALinkReachesTheScreen) {
  driver().touchDown({5, 105});
  EXPECT_TRUE(link->isHighlight());
  EXPECT_TRUE(cell->modelContentView()->touchingElement());
  driver().touchUp({5, 105});
  EXPECT_EQ(delegate->events, std::vector<std::string>{"url"});
  EXPECT_EQ(link->section(), 1);
  EXPECT_EQ(link->row(), 3);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(korrintest::UIDriver::runUntil([&] { return !link->isHighlight(); }, 1.0));

  // Blank space and points outside the cell are not the card's.
  driver().tapAt({150, 150});
  driver().tapAt({5, 5});
  EXPECT_EQ(delegate->events, std::vector<std::string>{"url"});
  EXPECT_EQ(pasteboard(), QStringLiteral("before"));
}

TEST_F(KRModelCellTouchTest, LongPressCopiesTheNotesText) {
  struct Case {
    ui::Point at;
    double seconds;
    bool copied;
  };
  // A hold shorter than a second is no long press; one on a link copies instead of opening it.
  for (const Case& c : {Case{{150, 150}, 0.5, false}, Case{{150, 150}, 1.2, true}, Case{{5, 105}, 1.2, true}}) {
    SCOPED_TRACE(c.at.x);
    fnd::Pasteboard::generalPasteboard()->setString(QStringLiteral("before"));
    driver().longPressAt(c.at, c.seconds);
    EXPECT_EQ(pasteboard(), c.copied ? QStringLiteral("note text") : QStringLiteral("before"));
  }
  // The short hold on blank space stays a plain touch; the long one on the link is cancelled and clears.
  EXPECT_TRUE(delegate->events.empty());
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(korrintest::UIDriver::runUntil([&] { return !link->isHighlight(); }, 1.0));

  // A screen that answers the long press takes it over the copy.
  delegate->answerLongPress = true;
  fnd::Pasteboard::generalPasteboard()->setString(QStringLiteral("before"));
  driver().longPressAt({150, 150}, 1.2);
  EXPECT_EQ(delegate->events, std::vector<std::string>{"long"});
  EXPECT_EQ(pasteboard(), QStringLiteral("before"));
}

TEST_F(KRModelCellTouchTest, RemovedLongGestureIgnoresLongPresses) {
  ASSERT_TRUE(cell->lpgr());
  EXPECT_EQ(cell->lpgr()->view(), cell);
  cell->removeLongGesture();
  EXPECT_FALSE(cell->hasLongGesture());
  EXPECT_FALSE(cell->lpgr()->view());
  const auto& recognizers = cell->gestureRecognizers();
  EXPECT_EQ(std::find(recognizers.begin(), recognizers.end(), cell->lpgr()), recognizers.end());

  // Moving the cell again does not bring it back.
  cell->removeFromSuperview();
  window()->addSubview(cell);
  delegate->answerLongPress = true;
  driver().longPressAt({150, 150}, 1.5);
  delegate->answerLongPress = false;
  driver().longPressAt({150, 150}, 1.5);
  EXPECT_TRUE(delegate->events.empty());
  EXPECT_EQ(pasteboard(), QStringLiteral("before"));

  // Taps on the card still work.
  driver().tapAt({5, 105});
  EXPECT_EQ(delegate->events, std::vector<std::string>{"url"});
}

}  // namespace
