#pragma once

// The settings tab of a signed-in couple's main interface, with the pages it opens pushed onto its stack.
#include "tests/Classes/shell/MainInterfaceFixture.h"
#include "tests/support/KeyboardDriver.h"

#include "standin/cloudstore/CloudStore.h"
#include "standin/feedback/FeedbackService.h"

#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRToast.h"

#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Lists/TableView.h"

#include <QColor>
#include <QImage>

// The feedback service on loopback, named in the configuration together with the feedback bucket's host, so
// that the feedback page never reaches for the network.
inline standin::FeedbackService& feedbackStandin() {
  static standin::FeedbackService* const service = [] {
    auto* s = new standin::FeedbackService(KRAppConfiguration::string(QStringLiteral("analytics"), QStringLiteral("app_key")));
    if (!s->start()) std::abort();
    KRAppConfiguration::overrideSection(QStringLiteral("feedback"),
                                        QJsonObject{{QStringLiteral("url"), QStringLiteral("http://%1/").arg(s->hostAndPort())}});
    KRAppConfiguration::overrideSection(
        QStringLiteral("cloud_store"),
        QJsonObject{{QStringLiteral("download_hosts"),
                     QJsonObject{{standin::CloudStore::kFeedbackBucket,
                                  media_test::cloudStore().downloadHost(standin::CloudStore::kFeedbackBucket)}}}});
    return s;
  }();
  return *service;
}

class SettingsServices final : public ::testing::Environment {
 public:
  void SetUp() override {
    (void)standin_test::coupleStandin();
    (void)media_test::cloudStore();
    (void)feedbackStandin();
  }
};

class SettingsPages : public MainInterface {
 protected:
  void SetUp() override { MainInterface::SetUp(); }
  void TearDown() override { MainInterface::TearDown(); }

  void openTab() {
    driver().tap(menu_->tabBar()->items()[3]);
    settle();
    nav_ = std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers().at(3));
    ASSERT_EQ(nav_->topViewController(), settings_);
  }
  void tapSettingsRow(int section, int row) {
    const auto c = settings_->tableView()->cellForRowAtIndexPath(ui::IndexPath(row, section));
    ASSERT_NE(c, nullptr);
    driver().tap(c);
    settle();
  }
  template <class T>
  std::shared_ptr<T> pushed(const std::shared_ptr<T>& screen) {
    nav_->pushViewController(screen, false);
    settle();
    window_->layoutIfNeeded();
    return screen;
  }
  template <class T>
  [[nodiscard]] std::shared_ptr<T> top() const {
    return std::dynamic_pointer_cast<T>(nav_->topViewController());
  }
  static ui::TableViewCell::Ptr rowOf(ui::TableView& table, int section, int row) {
    return table.cellForRowAtIndexPath(ui::IndexPath(row, section));
  }
  void tapCell(const ui::TableViewCell::Ptr& c) {
    ASSERT_NE(c, nullptr);
    driver().tap(c);
    settle();
  }
  korrintest::KeyboardDriver keys() { return korrintest::KeyboardDriver(window()); }

  // The window drawn offscreen, for pixel probes in view coordinates.
  struct Shot {
    QImage image;
    double scale = 1;
    [[nodiscard]] QColor at(const ui::View::Ptr& v, double x, double y) const {
      const auto p = v->convertPointToView(ui::Point(x, y), nullptr);
      return QColor(image.pixel(int(p.x * scale), int(p.y * scale)));
    }
  };
  Shot shoot(const QString& name) {
    KRToast::dismiss();
    settle();
    window_->layoutIfNeeded();
    Shot shot;
    shot.image = driver().screenshot(tempPath(name));
    shot.scale = shot.image.isNull() ? 1 : shot.image.width() / window_->bounds().width();
    return shot;
  }
  static bool near(const QColor& a, const QColor& b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
  }
};
