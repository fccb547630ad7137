#pragma once

// The main interface of a signed-in couple on the loopback couple service and cloud store: the tab bar with
// the four tab roots as the window's root, the couple's store open in the test's sandbox, and a record of what
// the top-of-screen strip was told and of the refresh notices the feed and the album hear.
#include "tests/Classes/Http/Upload/CloudStoreFixture.h"
#include "tests/Classes/account/AccountScreenFixture.h"

#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRDraft.h"
#include "Classes/community/main/OMMainViewController.h"
#include "Classes/discover/KRDiscoverViewController.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/settings/KRSettingViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Widgets/ProgressStrip.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

// The stand-ins are started, and the configuration pointed at them, before any test of the program makes a
// service client: the clients keep the hosts they were made with.
class MainInterfaceServices final : public ::testing::Environment {
 public:
  void SetUp() override {
    (void)standin_test::coupleStandin();
    (void)media_test::cloudStore();
  }
};

class MainInterface : public AccountScreens {
 protected:
  struct Heard {
    QString name;
    int operation = 0;
    int type = 0;
    QVariantMap userInfo;
  };

  // The main interface as a launch builds it, on the drawer's tabs.
  void buildInterface() {
    feed_ = std::make_shared<KRFeedViewController>();
    community_ = std::make_shared<OMMainViewController>();
    discover_ = std::make_shared<KRDiscoverViewController>();
    settings_ = std::make_shared<KRSettingViewController>();
    drawer_->setRealViewControllers({feed_, community_, discover_, settings_});
    menu_ = drawer_->menuViewController();
    window_->setRootViewController(menu_);
    settle();
  }

  void SetUp() override {
    AccountScreens::SetUp();
    store_ = &media_test::cloudStore();
    store_->clear();
    store_->uploadService().clearFaults();
    store_->uploadService().clearCalls();
    KRMessageCenter::resetSharedCenterForTests();
    ui::ProgressStrip::clearHistory();
    for (const QString& name : {kKRRefreshFeedNotification, kKRRefreshAlbumNotification}) {
      observers_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(name, [this](const fnd::Notification& n) {
        // The message centre's badge reloads come with every appearance of the feed; they are not the road's.
        if (NSNotification_KRNotification::operation(n) == KRRefreshOperationReload &&
            NSNotification_KRNotification::type(n) == KRRefreshTypeMessages) {
          return;
        }
        heard_.push_back({n.name(), NSNotification_KRNotification::operation(n).value_or(0),
                          NSNotification_KRNotification::type(n).value_or(0), n.userInfo()});
      }));
    }
    drawer_ = KRDrawerManager::shareManager();
    buildInterface();
    // The feed, the first tab, loads on its own (remote data, messages, its first page); tests start after it.
    EXPECT_TRUE(waitUntil([this] {
      return feed_->firstLoadEnded() && !drawer_->isLoadingRemoteData();
    }));
    runUntil([] { return false; }, 0.3);
    heard_.clear();
    standin_->service().clearCalls();
  }

  void TearDown() override {
    // Answers still on their way end here, not in a later test.
    runUntil([] { return false; }, 0.3);
    for (const auto id : observers_) fnd::NotificationCenter::defaultCenter().removeObserver(id);
    window_->setRootViewController(nullptr);
    drawer_->reset();
    ui::ProgressStrip::hide();
    KRMessageCenter::resetSharedCenterForTests();
    if (auto engine = KRStoreEngine::shareInstance()) engine->closeDB();
    store_->uploadService().clearFaults();
    AccountScreens::TearDown();
  }

  // Time passes and the window lays out, as a frame would, so touches find the views where they are drawn.
  void settle(double seconds = 1.0) {
    advance(seconds);
    window_->layoutIfNeeded();
  }

  [[nodiscard]] static std::shared_ptr<KRStoreEngine> engine() { return KRStoreEngine::shareInstance(); }
  [[nodiscard]] static int draftCount() { return engine()->selectCountModel<KRDraft>(); }

  // A picture file of the size in the sandbox.
  QString pictureFile(const QString& name, int width = 40, int height = 30) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 90));
    const QString path = tempPath(name);
    EXPECT_TRUE(image.save(path, "JPG"));
    return path;
  }
  QString bytesFile(const QString& name, int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    const QString path = tempPath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // The progress values the strip was given, in order.
  [[nodiscard]] std::vector<double> progresses() const {
    std::vector<double> out;
    for (const auto& e : strip_) {
      if (e.kind == Strip::Kind::Progress) out.push_back(e.progress);
    }
    return out;
  }
  [[nodiscard]] QStringList stripMessages() const {
    QStringList out;
    for (const auto& e : strip_) {
      if (e.kind == Strip::Kind::Message) out << e.message;
      if (e.kind == Strip::Kind::Hidden) out << QStringLiteral("<hidden>");
    }
    return out;
  }
  [[nodiscard]] int heardCount(const QString& name) const {
    return static_cast<int>(std::count_if(heard_.begin(), heard_.end(), [&](const Heard& h) { return h.name == name; }));
  }
  // The feed tab's stack, on which its screens push theirs.
  [[nodiscard]] std::shared_ptr<ui::NavigationController> feedNav() const {
    return std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers().front());
  }
  // The strip went away: the post ended one way or the other. The service answers over real sockets, and the
  // road's own steps (a dismissal, a retry) wait on the virtual clock.
  bool waitForEnd() {
    return waitUntil([this] { return !strip_.empty() && strip_.back().kind == Strip::Kind::Hidden; });
  }

  standin::CloudStore* store_ = nullptr;
  std::shared_ptr<KRDrawerManager> drawer_;
  std::shared_ptr<KRFeedViewController> feed_;
  std::shared_ptr<OMMainViewController> community_;
  std::shared_ptr<KRDiscoverViewController> discover_;
  std::shared_ptr<KRSettingViewController> settings_;
  KRTabBarController::Ptr menu_;
  // What the top-of-screen strip was told since the test began (or since the last clear), read from the strip.
  using Strip = ui::ProgressStrip::Told;
  struct StripHistory {
    [[nodiscard]] static const std::vector<Strip>& all() { return ui::ProgressStrip::history(); }
    [[nodiscard]] std::vector<Strip>::const_iterator begin() const { return all().begin(); }
    [[nodiscard]] std::vector<Strip>::const_iterator end() const { return all().end(); }
    [[nodiscard]] bool empty() const { return all().empty(); }
    [[nodiscard]] const Strip& back() const { return all().back(); }
    void clear() const { ui::ProgressStrip::clearHistory(); }
  } strip_;
  std::vector<Heard> heard_;
  std::vector<fnd::NotificationCenter::ObserverId> observers_;
};
