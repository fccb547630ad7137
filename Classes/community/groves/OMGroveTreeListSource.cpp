#include "Classes/community/groves/OMGroveTreeListSource.h"

#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/groves/OMGroveListCells.h"

QJsonObject OMGroveTreeListSource::refreshParameters() const {
  return QJsonObject{{"page", QStringLiteral("1")},
                     {"limit", QStringLiteral("10")},
                     {"owner_block_id", grove_ ? grove_->id() : QJsonValue()},
                     {"order_by", orderBy()}};
}

QJsonObject OMGroveTreeListSource::moreParameters() const {
  QJsonObject params = refreshParameters();
  if (const auto last = treeModels_.empty() ? nullptr : OMListSupport::treeOf(treeModels_.back())) {
    params.insert(cursorKey(), OMListSupport::stampText(cursorOf(*last)));
  }
  return params;
}

void OMGroveTreeListSource::fetchNewDataSuccess(Success success, Failure failure) {
  const int generation = paging_.beginRefresh();
  OMHttpApi::apiTreeCollectionWithData(refreshParameters())
      ->requestWithSuccess(
          [weak = weak_from_this(), generation, success](const QJsonValue& data) {
            const auto self = weak.lock();
            if (!self || !self->paging_.endRefresh(generation)) return;
            const auto posts = OMListSupport::arrayIn(data, QStringLiteral("posts"));
            if (!posts) {
              // No list in the reply: nothing on screen or on disk is replaced by nothing.
              if (success) success(false);
              return;
            }
            OMListSupport::writeCache(*posts, self->cacheType(), OMListSupport::groveInfo(self->grove_));
            if (posts->isEmpty()) {
              if (success) success(false);
              return;
            }
            self->treeModels_ = OMListSupport::cards(*posts, OMListSupport::CardKind::GroveTree, self->grove_);
            if (success) success(true);
          },
          [weak = weak_from_this(), generation, failure](const fnd::Error& error, const std::optional<QJsonValue>&,
                                                         bool*) {
            if (const auto self = weak.lock()) self->paging_.endRefresh(generation);
            if (failure) failure(error);
          });
}

void OMGroveTreeListSource::fetchMoreDataSuccess(Success success, Failure failure) {
  const int generation = paging_.pageGeneration();
  OMHttpApi::apiTreeCollectionWithData(moreParameters())
      ->requestWithSuccess(
          [weak = weak_from_this(), generation, success](const QJsonValue& data) {
            const auto self = weak.lock();
            if (!self) return;
            const auto posts = OMListSupport::nextPagePosts(data, !self->paging_.isCurrentPage(generation), success);
            if (!posts) return;
            for (auto& card : OMListSupport::cards(*posts, OMListSupport::CardKind::GroveTree, self->grove_)) {
              self->treeModels_.push_back(std::move(card));
            }
            if (success) success(true);
          },
          [failure](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
            if (failure) failure(error);
          });
}

ui::TableViewCell::Ptr OMGroveTreeListSource::profileCell(ui::TableView& tableView) {
  auto cell = std::dynamic_pointer_cast<OMGroveProfileCell>(
      tableView.dequeueReusableCellWithIdentifier(QLatin1String(kProfileIdentifier)));
  if (!cell) cell = OMGroveProfileCell::make(QLatin1String(kProfileIdentifier));
  cell->setGrove(grove_);
  return cell;
}

ui::TableViewCell::Ptr OMGroveTreeListSource::treeCell(ui::TableView& tableView, std::size_t index) {
  auto cell = std::dynamic_pointer_cast<OMGroveTreeCell>(
      tableView.dequeueReusableCellWithIdentifier(QLatin1String(kTreeIdentifier)));
  if (!cell) cell = OMGroveTreeCell::make(QLatin1String(kTreeIdentifier));
  if (index < treeModels_.size()) cell->setInfo(treeModels_[index]);
  return cell;
}

void OMGroveTreeListSource::stamp(const ui::TableViewCell::Ptr& cell, const ui::IndexPath& indexPath) {
  if (const auto model = std::dynamic_pointer_cast<KRModelCell>(cell)) {
    model->setSection(indexPath.section);
    model->setRow(indexPath.row);
    model->setDelegate(parentController());
  }
}
