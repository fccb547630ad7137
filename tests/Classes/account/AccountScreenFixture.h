#pragma once

// A signed-in couple on the loopback couple service, with a key window and a UI driver for the account
// pages, the social client and the text-message composer scripted afresh for each test.
#include "tests/Classes/Http/ServiceRoadFixture.h"
#include "tests/support/UIDriver.h"

#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRShareActionSheet.h"
#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/MessageComposeViewController.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Window.h"

#include <QDir>

class AccountScreens : public ServiceRoad {
 protected:
  void SetUp() override {
    ServiceRoad::SetUp();
    korrintest::resetUIState();
    window_ = std::make_shared<ui::Window>();
    window_->makeKeyAndVisible();
    driver_ = std::make_unique<korrintest::UIDriver>(window_);
    clients::SocialClient::shared().resetForTests();
    ui::MessageComposeViewController::resetForTests();
  }

  void TearDown() override {
    clients::SocialClient::shared().resetForTests();
    ui::MessageComposeViewController::resetForTests();
    for (const auto& alert : ui::AlertView::visibleAlerts()) alert->removeFromSuperview();
    for (const auto& sheet : ui::ActionSheet::visibleSheets()) sheet->removeFromSuperview();
    driver_.reset();
    window_.reset();
    korrintest::resetUIState();
    ServiceRoad::TearDown();
  }

  // The screen as the root of its own navigation stack in the window.
  std::shared_ptr<ui::NavigationController> mount(const ui::ViewController::Ptr& screen) {
    nav_ = KRNavManager::shareInstance()->createNavControllerWithRootController(screen);
    window_->setRootViewController(nav_);
    settle();
    return nav_;
  }

  // Lets animations and toasts run their course on the virtual clock.
  void settle(double seconds = 1.0) { advance(seconds); }

  [[nodiscard]] static std::shared_ptr<ui::AlertView> topAlert() {
    const auto alerts = ui::AlertView::visibleAlerts();
    return alerts.empty() ? nullptr : alerts.back();
  }
  // The share sheet on screen, or null.
  [[nodiscard]] std::shared_ptr<KRShareActionSheet> shownShareSheet() const {
    return std::dynamic_pointer_cast<KRShareActionSheet>(
        driver_->findView([](const ui::View& v) { return dynamic_cast<const KRShareActionSheet*>(&v) != nullptr; }));
  }
  [[nodiscard]] static std::shared_ptr<ui::ActionSheet> topSheet() {
    const auto sheets = ui::ActionSheet::visibleSheets();
    return sheets.empty() ? nullptr : sheets.back();
  }
  // The analytics events the pages logged, without the service road's own.
  [[nodiscard]] QStringList pageEvents() const {
    QStringList out;
    for (const QString& e : events_.list()) {
      if (!e.startsWith(QStringLiteral("4_api_"))) out << e;
    }
    return out;
  }
  [[nodiscard]] bool toastShown(const QString& text) const { return toastTexts().contains(text); }

  [[nodiscard]] QString tempPath(const QString& name) const { return QDir(sandboxRoot()).filePath(name); }
  korrintest::UIDriver& driver() { return *driver_; }
  [[nodiscard]] const std::shared_ptr<ui::Window>& window() const { return window_; }

  std::shared_ptr<ui::Window> window_;
  std::unique_ptr<korrintest::UIDriver> driver_;
  std::shared_ptr<ui::NavigationController> nav_;
};
