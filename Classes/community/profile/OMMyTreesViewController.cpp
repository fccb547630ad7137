/*
 * Lists the trees the user planted and lets a long press copy a title or delete a tree. The first
 * page and later pages share one set of parameters, and a later page adds the last tree's id as
 * its cursor. Deletion runs from the long press through an action sheet to deleteTree(), which
 * removes the row only after the service has confirmed.
 */
#include "Classes/community/profile/OMMyTreesViewController.h"

#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Pasteboard.h"

OMMyListViewController::Header OMMyTreesViewController::header() const {
  return {QStringLiteral("我种的树"), QStringLiteral("kOmelaSettingsMytreeSmallIcon"), {10, 12, 17, 23},
          &OMRestStatInfo::tree_count, QStringLiteral("共种了%1棵树"),
          QStringLiteral("你还没有种树哦,赶紧去种下属于你们的小树吧~")};
}

int OMMyTreesViewController::cacheType() const { return OMCacheManager::OMCacheTypeMyTree; }

// The numbers travel as strings. nextPageParameters() starts from this same set, so a changed
// filter or order applies to all pages.
QJsonObject OMMyTreesViewController::refreshParameters() const {
  return {{"page", "1"},
          {"limit", QString::number(kPageSize)},
          {"owner_user_id", userId()},
          {"order_by", "-create_timestamp"}};
}

// Paging moves by id, not by page number: after a last tree with id 57 the request still says page
// "1" but adds id_lt 57. Without a last tree it equals the first request.
QJsonObject OMMyTreesViewController::nextPageParameters(const std::shared_ptr<KRLayoutInfo>& last, bool) const {
  QJsonObject parameters = refreshParameters();
  if (const auto tree = last ? std::dynamic_pointer_cast<OMRestTree>(last->model()) : nullptr) {
    parameters.insert(QStringLiteral("id_lt"), tree->id());
  }
  return parameters;
}

bool OMMyTreesViewController::tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& cell) {
  const auto tree = treeOf(cell);
  if (!tree) return true;
  auto sheet = std::make_shared<ui::ActionSheet>(QString(), QStringLiteral("取消"), QStringLiteral("复制标题"),
                                                 QStringList{QStringLiteral("拔树")});
  std::weak_ptr<OMMyTreesViewController> weak = std::static_pointer_cast<OMMyTreesViewController>(sharedController());
  // Title and id are copied at the time of the press, so a refresh while the sheet is open cannot
  // switch the action to another tree.
  const QString title = tree->title().toString();
  const QJsonValue id = tree->id();
  // Index 0 is the copy button and 1 is the first entry of the list, the delete; another index,
  // such as cancel, does nothing. Copying works without the controller, while deleting needs it
  // alive.
  UIView_Extension::showWithCompletionHandler(sheet, [weak, title, id](int index) {
    if (index == 0) {
      fnd::Pasteboard::generalPasteboard()->setString(title);
      KRToast::showSuccessWithString(QStringLiteral("文字已复制"));
    } else if (index == 1) {
      if (const auto self = weak.lock()) self->deleteTree(id);
    }
  });
  return true;
}

void OMMyTreesViewController::deleteTree(const QJsonValue& treeId) {
  const QString pulling = QStringLiteral("拔除中...");
  KRToast::showStatusWithString(pulling);
  std::weak_ptr<OMMyTreesViewController> weak = std::static_pointer_cast<OMMyTreesViewController>(sharedController());
  OMHttpApi::apiTreeSingleWithData(QJsonObject{{"id", treeId}}, QStringLiteral("DELETE"))
      ->requestWithSuccess(
          [weak, treeId](const QJsonValue&) {
            // By id: a refresh meanwhile may have moved the tree to another row, or taken it away.
            if (const auto self = weak.lock()) self->removeRowWithId(treeId);
            // Outside the check for the controller, so that the status toast is replaced even when
            // the screen is gone.
            KRToast::showSuccessWithString(QStringLiteral("拔除成功"));
          },
          [pulling](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            // The central handling shows its toast after this; one that shows none must not leave the mask up.
            fnd::DispatchQueue::mainQueue()->async([pulling] {
              // Only this method's own status toast is dismissed, known by its kind and text. An
              // error toast shown in the meantime has another kind and stays.
              const auto shown = KRToast::current();
              if (shown && shown->kind == KRToast::Kind::Status && shown->text == pulling) KRToast::dismiss();
            });
          });
}
