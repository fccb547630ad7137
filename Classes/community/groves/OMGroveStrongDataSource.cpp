#include "Classes/community/groves/OMGroveStrongDataSource.h"

#include "Classes/community/services/OMCacheManager.h"

int OMGroveStrongDataSource::cacheType() const { return OMCacheManager::OMCacheTypeStrongTree; }

std::optional<OMListSupport::Cards> OMGroveStrongDataSource::readCache(const std::shared_ptr<OMRestGrove>& grove) {
  const auto trees = OMCacheManager::shareManager()->readFromCacheWithType(OMCacheManager::OMCacheTypeStrongTree,
                                                                           OMListSupport::groveInfo(grove));
  if (!trees) return std::nullopt;
  return OMListSupport::cards(*trees, OMListSupport::CardKind::GroveTree, grove);
}

bool OMGroveStrongDataSource::fetchFromCache() {
  auto cards = readCache(grove_);
  if (!cards) return false;
  treeModels_ = std::move(*cards);
  return true;
}

int OMGroveStrongDataSource::numberOfRowsInSection(ui::TableView&, int) { return 1 + int(treeModels_.size()); }

ui::TableViewCell::Ptr OMGroveStrongDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
  auto cell = indexPath.row == 0 ? profileCell(tableView) : treeCell(tableView, std::size_t(indexPath.row - 1));
  stamp(cell, indexPath);
  return cell;
}
