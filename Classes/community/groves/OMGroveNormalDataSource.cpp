#include "Classes/community/groves/OMGroveNormalDataSource.h"

#include "Classes/community/groves/OMGroveListCells.h"
#include "Classes/community/services/OMCacheManager.h"

int OMGroveNormalDataSource::cacheType() const { return OMCacheManager::OMCacheTypeNewTree; }

std::optional<OMGroveNormalDataSource::Content> OMGroveNormalDataSource::readCache(
    const std::shared_ptr<OMRestGrove>& grove) {
  const auto cache = OMCacheManager::shareManager();
  const QJsonObject info = OMListSupport::groveInfo(grove);
  const auto top = cache->readFromCacheWithType(OMCacheManager::OMCacheTypeTopTree, info);
  const auto trees = cache->readFromCacheWithType(OMCacheManager::OMCacheTypeNewTree, info);
  if (!top && !trees) return std::nullopt;
  Content content;
  if (top) content.bells = OMListSupport::trees(*top, grove);
  if (trees) content.trees = OMListSupport::cards(*trees, OMListSupport::CardKind::GroveTree, grove);
  return content;
}

void OMGroveNormalDataSource::apply(Content content) {
  bellModels_ = std::move(content.bells);
  treeModels_ = std::move(content.trees);
}

bool OMGroveNormalDataSource::fetchFromCache() {
  auto content = readCache(grove_);
  if (!content) return false;
  apply(std::move(*content));
  return true;
}

int OMGroveNormalDataSource::numberOfRowsInSection(ui::TableView&, int) {
  return headRows() + int(treeModels_.size());
}

ui::TableViewCell::Ptr OMGroveNormalDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
  ui::TableViewCell::Ptr cell;
  const int row = indexPath.row;
  if (row == 0) {
    cell = profileCell(tableView);
  } else if (row <= int(bellModels_.size())) {
    auto bell = std::dynamic_pointer_cast<OMGroveBellCell>(
        tableView.dequeueReusableCellWithIdentifier(QLatin1String(kBellIdentifier)));
    if (!bell) bell = OMGroveBellCell::make(QLatin1String(kBellIdentifier));
    bell->textLabel()->setText(bellModels_[std::size_t(row - 1)]->title().toString());
    cell = bell;
  } else {
    cell = treeCell(tableView, std::size_t(row - headRows()));
  }
  stamp(cell, indexPath);
  return cell;
}
