/*
 * Turns the service's tree entries into cards, shows them as rows and opens the tree behind a
 * tapped row. An entry passes through cardOf(), which wraps it in a tree model and a layout; taps
 * and treeOf() later get the tree back from the model by a checked cast. Derived lists supply
 * source() and can replace the request parameters.
 */
#include "Classes/community/profile/OMMyTreeListViewController.h"

#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/groves/OMGroveListCells.h"
#include "Classes/layout/KRLayoutManager.h"

std::shared_ptr<KRHttpApi> OMMyTreeListViewController::request(const QJsonObject& parameters) const {
  return OMHttpApi::apiTreeCollectionWithData(parameters);
}

// Null means that the entry has no card: it was not an object, or no tree could be made from it.
std::shared_ptr<KRLayoutInfo> OMMyTreeListViewController::cardOf(const QJsonValue& entry) const {
  if (!entry.isObject()) return nullptr;
  const auto tree = OMRestTree::initWithDictionary(entry);
  return tree ? KRLayoutManager::shareManager()->layoutWithProfileTreeModel(*tree) : nullptr;
}

// Null for a missing cell or for a model that is not a tree, so callers have to check.
std::shared_ptr<OMRestTree> OMMyTreeListViewController::treeOf(const std::shared_ptr<KRModelCell>& cell) {
  return cell ? std::dynamic_pointer_cast<OMRestTree>(cell->model()) : nullptr;
}

ui::TableViewCell::Ptr OMMyTreeListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
  const QString identifier = QLatin1String(kIdentifier);
  auto cell = std::dynamic_pointer_cast<OMGroveTreeCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
  if (!cell) cell = OMGroveTreeCell::make(identifier);
  if (std::size_t(indexPath.row) < cards().size()) cell->setInfo(cards()[std::size_t(indexPath.row)]);
  // Delegate, row and section are set on each pass, because a reused cell still carries the
  // position of its earlier row.
  cell->setDelegate(std::dynamic_pointer_cast<KRModelCellDelegate>(sharedController()));
  cell->setRow(indexPath.row);
  cell->setSection(indexPath.section);
  return cell;
}

std::optional<double> OMMyTreeListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return OMGroveTreeCell::heightForCell();
}

void OMMyTreeListViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (std::size_t(indexPath.row) >= cards().size()) return;
  // A card whose model is not a tree makes the tap do nothing.
  const auto tree = std::dynamic_pointer_cast<OMRestTree>(cards()[std::size_t(indexPath.row)]->model());
  if (!tree) return;
  OMCommunityScreens::tree(navigationController(), {tree->id(), source(), indexPath.row});
}
