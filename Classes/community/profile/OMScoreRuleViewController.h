#pragma once

#include <QUrl>

#include <memory>

namespace ui {
class NavigationController;
}

// "积分规则", the score rules page: "/rank_rules.html" on the product's web host (configuration
// "community_service" "rules_web_host"), shown by the in-app browser with that title. The browser decides
// whether the account's token may go with it.
class OMScoreRuleViewController final {
 public:
  OMScoreRuleViewController() = delete;
  static constexpr const char* kTitle = "积分规则";
  [[nodiscard]] static QUrl rulesURL();
  static bool show(const std::shared_ptr<ui::NavigationController>& nav);
};
