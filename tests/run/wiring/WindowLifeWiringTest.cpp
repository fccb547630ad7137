// The desktop window's activation drives the application launched through the program's own wiring
// (app/AppSetup): what the partner changed on the couple service shows once this phone's window is back in front.
#include "tests/Classes/shell/KRAppTestSupport.h"

#include "app/AppSetup.h"

#include "Libraries/KRPasscode/KRPasscodeViewController.h"
#include "Libraries/KRTabBarController/KRTabBarController.h"

#include "Platform/Foundation/Application.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Runners/DesktopRunner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <atomic>

// The desktop window is a widget: this program runs with a widget application.
std::unique_ptr<QGuiApplication> korrintest::makeApplication(int& argc, char** argv) {
  return std::make_unique<QApplication>(argc, argv);
}

namespace {

class WindowLifeWiringTest : public korrintest::AppLaunchTestCase {
 protected:
  // Her phone, signed in to a couple of the stand-in whose man is called 阿树, launched as the program does.
  void launchHers() {
    static std::atomic<int> serial{0};
    const QString email = QStringLiteral("window-life%1@korrin.test").arg(++serial);
    couple_ = standin_->seedCouple(email, standin_test::md5(QStringLiteral("pw")));
    renameHim(QStringLiteral("阿树"));
    const auto info = KRUserInfo::shareInfo();
    const auto tokens = standin_->issueTokens(couple_.femaleId);
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.femaleId}, {"email", email}, {"gender", 2}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.maleId}, {"email", email}, {"gender", 1}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", couple_.loversId}}));
    info->setAccess_token(tokens.accessToken);
    info->setRefresh_token(tokens.refreshToken);
    info->setLastRefreshTokenTime(0);
    ASSERT_TRUE(info->archiveToDisk());
    delegate_ = std::make_shared<KRAppDelegate>();
    delegate_->setWindow(window());
    AppSetup::wire(delegate_);
    ASSERT_TRUE(fnd::Application::sharedApplication()->launch(delegate_));
  }
  void renameHim(const QString& nickname) {
    standin_->database().change("UPDATE users SET nickname = ? WHERE id = ?", {nickname, couple_.maleId});
  }
  static QString hisName() { return KRUserInfo::shareInfo()->otherNickname(); }
  static void send(QWidget* surface, QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(surface, &e);
  }

  standin::CoupleService::Couple couple_;
};

TEST_F(WindowLifeWiringTest, HisNewNicknameShowsOnHerPhoneOnceHerWindowIsBackInFront) {
  launchHers();
  ASSERT_TRUE(waitUntil([] { return hisName() == QStringLiteral("阿树"); }, 10));
  ASSERT_TRUE(waitUntil([this] { return std::dynamic_pointer_cast<KRTabBarController>(root()) != nullptr; }, 10));
  ui::DesktopRunner runner(window());

  // He renames himself on his phone while she looks at another window; her phone learns nothing of it until
  // her window is in front again.
  send(runner.widget(), QEvent::WindowDeactivate);
  EXPECT_EQ(fnd::Application::sharedApplication()->applicationState(), fnd::ApplicationState::Active);
  renameHim(QStringLiteral("大树哥"));
  runUntil([] { return false; }, 1);
  EXPECT_EQ(hisName(), QStringLiteral("阿树"));

  send(runner.widget(), QEvent::WindowActivate);
  EXPECT_TRUE(waitUntil([] { return hisName() == QStringLiteral("大树哥"); }, 10)) << hisName().toStdString();
  // The switch of windows signed nothing out, locked nothing and left the main interface where it was.
  EXPECT_TRUE(KRUserInfo::shareInfo()->isValidity());
  EXPECT_NE(std::dynamic_pointer_cast<KRTabBarController>(root()), nullptr);
  EXPECT_EQ(root()->presentedViewController(), nullptr);
}

// Her lock is on and she was in his window. The click on her window's pencil that brings it back is read after
// the return, which puts the lock up first: the click reaches nothing under the lock, so no composer opens.
TEST_F(WindowLifeWiringTest, TheClickThatBringsALockedPhoneBackReachesNothingUnderTheLock) {
  launchHers();
  ASSERT_TRUE(waitUntil([this] { return std::dynamic_pointer_cast<KRTabBarController>(root()) != nullptr; }, 10));
  ASSERT_TRUE(waitUntil([this] { return root()->presentedViewController() == nullptr; }, 10));
  KRUserInfo::shareInfo()->setPasscode(QStringLiteral("1357"));  // set on her settings page
  ui::DesktopRunner runner(window());
  send(runner.widget(), QEvent::WindowDeactivate);

  const QPointF pencil(22, 42);  // the feed's left bar item
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, pencil, runner.widget()->mapToGlobal(pencil), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(runner.widget(), &e);
  }
  runUntil([] { return false; }, 1);
  EXPECT_NE(std::dynamic_pointer_cast<KRPasscodeViewController>(KRAppDelegate::topVC()), nullptr);
  // The lock is the only thing over the main interface.
  const auto presented = root()->presentedViewController();
  ASSERT_NE(presented, nullptr);
  EXPECT_EQ(presented->presentedViewController(), nullptr);
  const auto lockNav = std::dynamic_pointer_cast<ui::NavigationController>(presented);
  ASSERT_NE(lockNav, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<KRPasscodeViewController>(lockNav->topViewController()), nullptr);
}

// Her lock is on and she was in his window when a notice came: its alert went up over her feed. Her click on its
// 确定 brings the window back, which puts the lock up under the alert; the alert is still where the click went, so
// that first click closes it, and the lock is what shows after.
TEST_F(WindowLifeWiringTest, TheFirstClickOnAnAlertThatCameBeforeTheLockClosesIt) {
  launchHers();
  ASSERT_TRUE(waitUntil([this] { return std::dynamic_pointer_cast<KRTabBarController>(root()) != nullptr; }, 10));
  ASSERT_TRUE(waitUntil([this] { return root()->presentedViewController() == nullptr; }, 10));
  KRUserInfo::shareInfo()->setPasscode(QStringLiteral("1357"));
  ui::DesktopRunner runner(window());
  send(runner.widget(), QEvent::WindowDeactivate);

  delegate_->handleRemoteNotification({{"t", 10}, {"c", QStringLiteral("今晚维护")}});
  runUntil([] { return false; }, 0.5);
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1U);
  std::shared_ptr<ui::Button> ok;
  std::vector<ui::View::Ptr> views{ui::AlertView::visibleAlerts().front()};
  while (!views.empty() && !ok) {
    const auto v = views.back();
    views.pop_back();
    const auto button = std::dynamic_pointer_cast<ui::Button>(v);
    if (button && button->titleForState(ui::ControlStateNormal) == QStringLiteral("确定")) ok = button;
    for (const auto& sub : v->subviews()) views.push_back(sub);
  }
  ASSERT_NE(ok, nullptr);
  const ui::Point at = ok->convertPointToView(ok->bounds().center(), nullptr);

  const QPointF click(at.x, at.y);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, click, runner.widget()->mapToGlobal(click), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(runner.widget(), &e);
  }
  runUntil([] { return false; }, 1);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "the first click on 确定 closed nothing";
  EXPECT_NE(std::dynamic_pointer_cast<KRPasscodeViewController>(KRAppDelegate::topVC()), nullptr);
}

}  // namespace
