#include "Classes/chat/rows/KRChatTextBubbleView.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Widgets/LinkLabel.h"
#include "tests/support/TestCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Fixed metrics: 15-point text is 7.5 points a character and 15 points a line; lines are 5 points apart.
class KRChatRowHeightTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    metrics_ = std::make_unique<ui::TextMetrics::Scope>(std::make_shared<ui::FixedTextMetrics>());
  }
  void TearDown() override {
    ui::Screen::mainScreen().reset();
    metrics_.reset();
    TestCase::TearDown();
  }
  static double rowForText(const QString& text, double screenWidth) {
    ui::Screen::mainScreen().configure({screenWidth, 667}, 2);
    MessageModel model;
    model.setType(1);
    model.setContent(text);
    return KRChatViewCell::heightForRowAtIndexPath(model);
  }

 private:
  std::unique_ptr<ui::TextMetrics::Scope> metrics_;
};

TEST_F(KRChatRowHeightTest, TextRowsFollowTheBubbleLabelAtTheScreenWidthLess160) {
  const QString fifty = QString::fromUtf8("今").repeated(50);
  struct Case {
    const char* name;
    QString text;
    double screenWidth;
    double row;
  };
  const Case cases[] = {
      // One line is 15 + 20, below the bubble's least height of 40.
      {"short text", QStringLiteral("hi"), 375, 40 + 20},
      // 215 points take 28 characters: two lines, 15 + 5 + 15.
      {"two lines at 375", fifty, 375, 35 + 20 + 20},
      // 160 points take 21 characters: three lines.
      {"three lines at 320", fifty, 320, 55 + 20 + 20},
      {"empty text", QString(), 375, 40 + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(rowForText(c.text, c.screenWidth), c.row);
  }
}

TEST_F(KRChatRowHeightTest, EmoticonTokensFromTheTableMeasureAsOnePictureEach) {
  // Fourteen pictures of 15 points fit one 215-point line; the same tokens as text would take three lines.
  EXPECT_DOUBLE_EQ(rowForText(QString::fromUtf8("[/微笑]").repeated(14), 375), 60);
  EXPECT_GT(rowForText(QString::fromUtf8("[/没有这个]").repeated(14), 375), 60);
}

TEST_F(KRChatRowHeightTest, BubbleHeightsMatchTheLabelThatDrawsTheBubble) {
  // The bubble's own label, set up as the chat draws it.
  ui::LinkLabel label(ui::Rect{});
  label.setNumberOfLines(0);
  label.setFont(KRChatTextBubbleView::textLabelFont());
  label.setLineSpacing(KRChatTextBubbleView::lineSpacing());
  label.setCustomEmojiRegex(QStringLiteral("\\[/[a-zA-Z0-9\\x{4e00}-\\x{9fa5}]+\\]"));
  ASSERT_TRUE(label.setCustomEmojiPlistName(QStringLiteral("expressionImage_custom.plist")));
  const QString texts[] = {
      QString::fromUtf8("早[/微笑]安\n\n[/[/微笑]][/没有]一起吃饭吧") + QString::fromUtf8("好").repeated(40),
      QString::fromUtf8("e\u0301\U0001F469\u200D\U0001F469\u200D\U0001F467 [/微笑][/微笑]").repeated(9),
      QStringLiteral("line\n"),
      QStringLiteral("\n"),
      QString::fromUtf8("[/微笑").repeated(30) + QStringLiteral("]"),
      QString::fromUtf8("[/微笑]\u0301[/微笑]\u0301x").repeated(12),
  };
  for (const double screenWidth : {320.0, 375.0, 161.0, 100.0}) {
    ui::Screen::mainScreen().configure({screenWidth, 667}, 2);
    for (const QString& text : texts) {
      SCOPED_TRACE(text.toStdString() + " at " + std::to_string(screenWidth));
      label.setText(text);
      MessageModel model;
      model.setContent(text);
      const double expected = std::max(40.0, label.preferredSizeWithMaxWidth(screenWidth - 160).height + 20);
      EXPECT_DOUBLE_EQ(KRChatTextBubbleView::heightForBubbleWithObject(model), expected);
      // The bubble is as wide as the label's widest line plus its margins (a narrow text gets the least width).
      const double labelWidth = label.preferredSizeWithMaxWidth(screenWidth - 160).width;
      EXPECT_DOUBLE_EQ(KRChatTextBubbleView::bubbleSizeForText(text).width, labelWidth < 20 ? 53.5 : labelWidth + 33.5);
    }
  }
}

}  // namespace
