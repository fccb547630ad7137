#include "tests/support/UIDriver.h"

#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"

#include "Platform/Foundation/Application.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Window.h"

#include <QUrl>

#include <vector>

namespace {

class KRHttpHooksAlertTest : public korrintest::UITestCase {
 protected:
  void TearDown() override {
    KRUserInfo::shareInfo()->setShowForceUpdate(false);
    UITestCase::TearDown();
  }

  [[nodiscard]] bool showsText(const QString& text) {
    return driver().findView([&](const ui::View& v) {
      const auto* label = dynamic_cast<const ui::Label*>(&v);
      return label && label->text() == text;
    }) != nullptr;
  }
};

TEST_F(KRHttpHooksAlertTest, AnAlertShowsOnTheKeyWindowAndItsButtonReportsIndexZero) {
  std::vector<int> dismissed;
  KRHttpHooks::alert("提示", "登录已过期", "确定", [&](int index) { dismissed.push_back(index); });
  const auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts.front()->superview(), window());
  EXPECT_TRUE(showsText("提示"));
  EXPECT_TRUE(showsText("登录已过期"));
  advance(1);
  EXPECT_TRUE(dismissed.empty()) << "waits for the button";

  ASSERT_TRUE(driver().tapAlertButton("确定"));
  advance(0.5);
  EXPECT_EQ(dismissed, std::vector<int>{0});
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(KRHttpHooksAlertTest, TheForcedUpdateAlertOpensTheStoreFromItsButton) {
  fnd::Error error;
  error.code = KRServerErrorCodeForceUpdate;
  KRApiError::handleError(error);
  EXPECT_TRUE(showsText("您目前的版本太低啦，更新到最新的高大上版本吧！"));
  EXPECT_TRUE(KRUserInfo::shareInfo()->showForceUpdate());
  // A second forced update while the first is up shows nothing more.
  KRApiError::handleError(error);
  EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);

  ASSERT_TRUE(driver().tapAlertButton("去AppStore更新"));
  advance(0.5);
  EXPECT_FALSE(KRUserInfo::shareInfo()->showForceUpdate());
  EXPECT_EQ(fnd::Application::sharedApplication()->openedURLs(), QList<QUrl>{QUrl(KRAppConfiguration::appStoreURL())});
}

class KRHttpHooksHeadlessTest : public korrintest::TestCase {};

TEST_F(KRHttpHooksHeadlessTest, WithoutAWindowTheAlertCountsAsDismissedAtOnce) {
  ASSERT_FALSE(ui::Window::keyWindow());
  std::vector<int> dismissed;
  KRHttpHooks::alert("提示", "登录已过期", "确定", [&](int index) { dismissed.push_back(index); });
  EXPECT_TRUE(dismissed.empty()) << "answered on the loop, not inside the call";
  drainMainQueue();
  EXPECT_EQ(dismissed, std::vector<int>{0});
}

}  // namespace
