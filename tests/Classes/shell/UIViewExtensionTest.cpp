/*
 * Drives the UIView_Extension helpers on a live window: alerts and action sheets shown with a
 * completion handler, then pressed by title or index, and the walk from a view up to a view
 * controller. The handlers append the index they receive to a vector. Comparing the whole vector
 * therefore checks both which index arrived and that it arrived once.
 */
#include "tests/support/UIDriver.h"

#include "Classes/shell/helpers/UIView+Extension.h"

#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/ViewController.h"

namespace {

using korrintest::UITestCase;

class UIViewExtensionTest : public UITestCase {};

TEST_F(UIViewExtensionTest, AlertAnswersThroughTheHandlerWithCancelAtZero) {
  struct Case {
    QString cancel;
    QStringList others;
    QString pressed;
    int expected;
  };
  // With "取消" as cancel title, cancel takes 0 and the others count on from 1, so "二" behind "一"
  // answers 2.
  for (const Case& c : {Case{"取消", {"确定"}, "取消", 0}, Case{"取消", {"确定"}, "确定", 1},
                        Case{"取消", {"一", "二"}, "二", 2}, Case{"", {"一", "二"}, "一", 0}}) {
    auto alert = std::make_shared<ui::AlertView>("标题", "内容", c.cancel, c.others);
    std::vector<int> got;
    UIView_Extension::showWithCompletionHandler(alert, [&](int index) { got.push_back(index); });
    ASSERT_TRUE(alert->isVisible());
    EXPECT_EQ(ui::AlertView::visibleAlerts().back(), alert);
    // Pressed as a finger would, on the button with that title.
    ASSERT_TRUE(driver().tapAlertButton(c.pressed));
    EXPECT_EQ(got, std::vector<int>{c.expected}) << c.pressed.toStdString();
    EXPECT_FALSE(alert->isVisible());
    advance(1);
  }
}

TEST_F(UIViewExtensionTest, ActionSheetPutsDestructiveFirstAndCancelLast) {
  auto sheet = std::make_shared<ui::ActionSheet>("", "取消", "删除", QStringList{"保存", "分享"});
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);
  std::weak_ptr<ui::ActionSheet> weak = sheet;
  std::vector<int> got;
  UIView_Extension::showWithCompletionHandler(sheet, [&](int index) { got.push_back(index); });
  // Gives up the test's own reference, so from here the weak pointer tells whether showing the
  // sheet keeps it alive.
  sheet.reset();
  ASSERT_FALSE(weak.expired()) << "the window keeps a shown sheet";
  EXPECT_EQ(weak.lock()->superview(), window());
  // 3 is the cancel button: "删除" is 0, "保存" 1 and "分享" 2.
  EXPECT_TRUE(driver().pressAlertButton(3));
  // The press has closed the sheet, so its other titles can no longer be found and the handler
  // gets no second index.
  EXPECT_TRUE(driver().tapAlertButton("分享") == false);
  EXPECT_EQ(got, std::vector<int>{3});
  EXPECT_TRUE(weak.expired()) << "the sheet, and the handler it kept, are gone after the press";

  // The delegate calls of the category reach the stored handler too; other views keep nothing.
  auto alert = std::make_shared<ui::AlertView>("t", "m", "OK");
  // Adding 10 tells this handler apart from the sheet's in the shared vector: index 0 is recorded
  // as 10.
  UIView_Extension::showWithCompletionHandler(alert, [&](int index) { got.push_back(index + 10); });
  UIView_Extension::clickedButtonAtIndex(*alert, 0);
  EXPECT_EQ(got, (std::vector<int>{3, 10}));
  auto plain = std::make_shared<ui::View>();
  UIView_Extension::showWithCompletionHandler(plain, [&](int) { got.push_back(99); });
  EXPECT_EQ(plain->superview(), nullptr);
}

TEST_F(UIViewExtensionTest, ViewControllerSkipsTheViewsOwnController) {
  auto outer = std::make_shared<ui::ViewController>();
  auto inner = std::make_shared<ui::ViewController>();
  window()->setRootViewController(outer);
  outer->addChildViewController(inner);
  outer->view()->addSubview(inner->view());
  auto leaf = std::make_shared<ui::View>();
  inner->view()->addSubview(leaf);
  EXPECT_EQ(UIView_Extension::viewController(*leaf), inner);
  EXPECT_EQ(UIView_Extension::viewController(*inner->view()), outer) << "a root view answers the one above";
  EXPECT_EQ(UIView_Extension::viewController(*outer->view()), nullptr);
  EXPECT_EQ(UIView_Extension::findFirstResponder(*leaf), nullptr);
}

}  // namespace
