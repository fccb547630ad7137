#include "Classes/community/main/OMMainRecommendDataSource.h"

#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/main/OMRecommendCell.h"
#include "Classes/community/services/OMCacheManager.h"

#include <QSet>

namespace {

QString idText(const QJsonValue& id) { return id.toVariant().toString(); }

}  // namespace

std::optional<OMListSupport::Cards> OMMainRecommendDataSource::readCache() {
  const auto cached =
      OMCacheManager::shareManager()->readFromCacheWithType(OMCacheManager::OMCacheTypeRecommendTree, {});
  if (!cached || cached->isEmpty()) return std::nullopt;
  return OMListSupport::cards(*cached, OMListSupport::CardKind::RecommendTree);
}

bool OMMainRecommendDataSource::fetchFromCache() {
  auto cards = readCache();
  if (!cards) return false;
  apply(std::move(*cards));
  return true;
}

void OMMainRecommendDataSource::fetchNewDataSuccess(Success success, Failure failure) {
  const int generation = paging_.beginRefresh();
  OMHttpApi::apiRecommendWithData({{"limit", kLimit}})
      ->requestWithSuccess(
          [weak = weak_from_this(), generation, success](const QJsonValue& data) {
            const auto self = weak.lock();
            if (!self || !self->paging_.endRefresh(generation)) return;
            const auto posts = OMListSupport::arrayIn(data, QStringLiteral("posts"));
            if (!posts || posts->isEmpty()) {
              if (success) success(false);
              return;
            }
            OMListSupport::writeCache(*posts, OMCacheManager::OMCacheTypeRecommendTree, {});
            self->recommendModels_ = OMListSupport::cards(*posts, OMListSupport::CardKind::RecommendTree);
            if (success) success(true);
          },
          [weak = weak_from_this(), generation, failure](const fnd::Error& error, const std::optional<QJsonValue>&,
                                                         bool*) {
            if (const auto self = weak.lock()) self->paging_.endRefresh(generation);
            if (failure) failure(error);
          });
}

void OMMainRecommendDataSource::fetchMoreDataSuccess(Success success, Failure failure) {
  QString cursor;
  if (const auto last = recommendModels_.empty() ? nullptr : OMListSupport::treeOf(recommendModels_.back())) {
    cursor = OMListSupport::stampText(last->recommend_timestamp());
  }
  fetchPage(cursor, true, paging_.pageGeneration(), std::move(success), std::move(failure));
}

void OMMainRecommendDataSource::fetchPage(const QString& cursor, bool inclusive, int generation, Success success,
                                          Failure failure) {
  QJsonObject params{{"limit", kLimit}};
  if (!cursor.isEmpty()) {
    params.insert(QStringLiteral("recommend_timestamp_lt"),
                  inclusive ? QString::number(cursor.toLongLong() + 1) : cursor);
  }
  OMHttpApi::apiRecommendWithData(params)->requestWithSuccess(
      [weak = weak_from_this(), cursor, inclusive, generation, success, failure](const QJsonValue& data) {
        const auto self = weak.lock();
        if (!self) return;
        const auto posts = OMListSupport::nextPagePosts(data, !self->paging_.isCurrentPage(generation), success);
        if (!posts) return;
        QSet<QString> shown;
        for (const auto& card : self->recommendModels_) {
          if (const auto tree = OMListSupport::treeOf(card)) shown.insert(idText(tree->id()));
        }
        QJsonArray fresh;
        for (const auto& entry : *posts) {
          if (!shown.contains(idText(entry.toObject().value(QStringLiteral("id"))))) fresh.append(entry);
        }
        if (fresh.isEmpty()) {
          if (inclusive && !cursor.isEmpty()) {
            self->fetchPage(cursor, false, generation, success, failure);
          } else if (success) {
            success(false);
          }
          return;
        }
        for (auto& card : OMListSupport::cards(fresh, OMListSupport::CardKind::RecommendTree)) {
          self->recommendModels_.push_back(std::move(card));
        }
        if (success) success(true);
      },
      [failure](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
        if (failure) failure(error);
      });
}

int OMMainRecommendDataSource::numberOfRowsInSection(ui::TableView&, int) { return int(recommendModels_.size()); }

ui::TableViewCell::Ptr OMMainRecommendDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<OMRecommendCell>(
      tableView.dequeueReusableCellWithIdentifier(QLatin1String(kIdentifier)));
  if (!cell) cell = OMRecommendCell::make(QLatin1String(kIdentifier));
  if (std::size_t(indexPath.row) < recommendModels_.size()) {
    const auto& card = recommendModels_[std::size_t(indexPath.row)];
    card->setSection(indexPath.section);
    card->setRow(indexPath.row);
    cell->setSection(indexPath.section);
    cell->setRow(indexPath.row);
    cell->setInfo(card);
  }
  return cell;
}
