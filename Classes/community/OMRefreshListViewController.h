#pragma once

#include "Classes/shell/widgets/KRTableViewController.h"

#include <QString>

#include <functional>
#include <memory>

// What the community's list screens share: the skin's title view, pull to refresh asking fetchNewData, loading
// more at the bottom asking insertAtBottom, and the spinners' ends.
class OMRefreshListViewController : public KRSecondTableViewController {
 public:
  virtual void fetchNewData() = 0;
  virtual void insertAtBottom() {}

 protected:
  void showTitle(const QString& title);
  void addPullToRefresh();
  void addLoadMore();
  // Spins the pull view as if pulled, which asks fetchNewData.
  void startRefreshing();
  void stopRefreshing();
  void stopLoadingMore();
  [[nodiscard]] bool isRefreshing();
  // "积分规则" on the right of the navigation bar, running `action` on the screen while it lives.
  template <class Screen>
  void addScoreRulesButton(void (Screen::*action)()) {
    std::weak_ptr<Screen> weak = std::static_pointer_cast<Screen>(sharedController());
    addScoreRulesButton(weak, [weak, action] {
      if (const auto screen = weak.lock()) ((*screen).*action)();
    });
  }

 private:
  void addScoreRulesButton(const std::weak_ptr<const void>& target, std::function<void()> action);
};
