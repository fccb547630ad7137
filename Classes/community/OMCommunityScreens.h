#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class NavigationController;
class ViewController;
}  // namespace ui
class KRRestfulModel;
class OMRestGrove;

// The community screens these lists open that live elsewhere (the tree screen, the profile, the notification
// centre, planting, the in-app browser) are reached through hooks their owners install. Each answers whether a
// screen opened; a missing hook opens nothing, except web pages, which go to the link router.
struct OMCommunityScreens {
  struct TreeRequest {
    QJsonValue treeId;
    QString source;
    std::optional<int> cindex;
  };
  // A bud by id, or the bud (and the answering sub-bud) a notification carries; `fromMessageType` is 0 unless a
  // notification opens it.
  struct BudRequest {
    QJsonValue budId;
    int fromMessageType = 0;
    std::shared_ptr<KRRestfulModel> bud;
    std::shared_ptr<KRRestfulModel> toReplySubBud;
    QString title;
  };
  using Nav = std::shared_ptr<ui::NavigationController>;

  std::function<bool(const Nav&, const TreeRequest&)> openTree;
  std::function<bool(const Nav&, const BudRequest&)> openBud;
  std::function<bool(const Nav&, bool showNicknameAlert)> openProfile;
  std::function<bool(const Nav&)> openNotificationCenter;
  // The presenter, the grove when loaded and its id.
  std::function<bool(const std::shared_ptr<ui::ViewController>&, const std::shared_ptr<OMRestGrove>&,
                     const QJsonValue& groveId)>
      openPlanting;
  std::function<bool(const Nav&, const QUrl& url, const QString& title)> openWebPage;

  [[nodiscard]] static OMCommunityScreens& hooks();

  static bool tree(const Nav& nav, const TreeRequest& request);
  static bool bud(const Nav& nav, const BudRequest& request);
  static bool profile(const Nav& nav, bool showNicknameAlert);
  static bool notificationCenter(const Nav& nav);
  static bool planting(const std::shared_ptr<ui::ViewController>& presenter, const std::shared_ptr<OMRestGrove>& grove,
                       const QJsonValue& groveId);
  static bool webPage(const Nav& nav, const QUrl& url, const QString& title);
};
