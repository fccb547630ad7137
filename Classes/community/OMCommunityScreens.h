#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace ui {
class NavigationController;
class ViewController;
}  // namespace ui
class KRRestfulModel;
class OMRestGrove;
struct KRLinkTarget;

// Opens the community's screens for lists, notices, links and pushes. Each answers whether a screen opened;
// an id that is not a checked decimal id opens nothing.
struct OMCommunityScreens {
  struct TreeRequest {
    QJsonValue treeId;
    QString source;
    std::optional<int> cindex;
  };
  // A bud by id, or the bud (and the answering sub-bud) a notification carries; `fromMessageType` is 0 unless a
  // notification opens it. A bud given wins over an id.
  struct BudRequest {
    QJsonValue budId;
    int fromMessageType = 0;
    std::shared_ptr<KRRestfulModel> bud;
    std::shared_ptr<KRRestfulModel> toReplySubBud;
    QString title;
  };
  using Nav = std::shared_ptr<ui::NavigationController>;

  OMCommunityScreens() = delete;

  // The screens alone, for whoever shows them (a link's screen may have no stack to go on); null for an id that
  // is not a checked decimal id.
  [[nodiscard]] static std::shared_ptr<ui::ViewController> treeScreen(const TreeRequest& request);
  [[nodiscard]] static std::shared_ptr<ui::ViewController> budScreen(const BudRequest& request);
  [[nodiscard]] static std::shared_ptr<ui::ViewController> groveScreen(const QJsonValue& groveId);
  // An appeal link's screen; null for any other target.
  [[nodiscard]] static std::shared_ptr<ui::ViewController> appealScreen(const KRLinkTarget& target);

  static bool tree(const Nav& nav, const TreeRequest& request);
  static bool bud(const Nav& nav, const BudRequest& request);
  static bool profile(const Nav& nav, bool showNicknameAlert);
  static bool notificationCenter(const Nav& nav);
  // Planting, presented: a phone layout with the grove's id, a tablet one with the grove.
  static bool planting(const std::shared_ptr<ui::ViewController>& presenter, const std::shared_ptr<OMRestGrove>& grove,
                       const QJsonValue& groveId);
  // The in-app browser, under the title when one is given.
  static bool webPage(const Nav& nav, const QUrl& url, const QString& title);
};
