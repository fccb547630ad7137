/*
 * Supplies the shared list with what is particular to collected trees: the header, the cache slot,
 * the query and its cursor. It also copies a tree's title on a long press.
 */
#include "Classes/community/profile/OMFavoriteTreesViewController.h"

#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Platform/Foundation/Pasteboard.h"

OMMyListViewController::Header OMFavoriteTreesViewController::header() const {
  return {QStringLiteral("收藏的树"), QStringLiteral("kOmelaSettingsMyCollectionTreeSmallIcon"), {10, 16, 17, 17},
          &OMRestStatInfo::favorite_count, QStringLiteral("共收藏了%1棵树"),
          QStringLiteral("你还没有收藏树哦,赶紧去收藏吧~")};
}

int OMFavoriteTreesViewController::cacheType() const { return OMCacheManager::OMCacheTypeFavoriteTree; }

QJsonObject OMFavoriteTreesViewController::refreshParameters() const {
  return {{"page", "1"}, {"limit", QString::number(kPageSize)}, {"order_by", "-create_timestamp"}, {"only_collection", "1"}};
}

// Sends both the time and the id of the last tree, so trees created in the same second are told
// apart by id. After a tree with stamp 1000 and id 50, the query asks for stamps up to 1000 and
// ids below 50. Without a last tree it is the refresh query unchanged.
QJsonObject OMFavoriteTreesViewController::nextPageParameters(const std::shared_ptr<KRLayoutInfo>& last, bool) const {
  QJsonObject parameters = refreshParameters();
  if (const auto tree = last ? std::dynamic_pointer_cast<OMRestTree>(last->model()) : nullptr) {
    parameters.insert(QStringLiteral("create_timestamp_lte"), OMListSupport::stampText(tree->create_timestamp()));
    parameters.insert(QStringLiteral("id_lt"), tree->id());
  }
  return parameters;
}

bool OMFavoriteTreesViewController::tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& cell) {
  const auto tree = treeOf(cell);
  // A cell without a tree leaves the pasteboard alone and shows no toast.
  if (!tree) return true;
  fnd::Pasteboard::generalPasteboard()->setString(tree->title().toString());
  KRToast::showSuccessWithString(QStringLiteral("标题已复制"));
  return true;
}
