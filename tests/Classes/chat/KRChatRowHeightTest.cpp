#include "Classes/chat/KRChatTextBubbleView.h"
#include "Classes/chat/KRChatViewCell.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "tests/support/TestCase.h"

#include <gtest/gtest.h>

#include <memory>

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

}  // namespace
