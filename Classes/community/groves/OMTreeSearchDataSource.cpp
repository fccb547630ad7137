#include "Classes/community/groves/OMTreeSearchDataSource.h"

#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/main/OMRecommendCell.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/ViewController.h"

std::optional<QString> OMTreeSearchDataSource::highlightString(const std::optional<QString>& text) const {
  if (!text || !searchKey_ || searchKey_->isEmpty()) return text;
  const QString& key = *searchKey_;
  if (key.contains(QLatin1Char('{')) || key.contains(QLatin1Char('}')) || key.contains(QLatin1Char(','))) return text;
  QString out;
  qsizetype from = 0;
  for (qsizetype at = text->indexOf(key, 0, Qt::CaseInsensitive); at >= 0;
       at = text->indexOf(key, from, Qt::CaseInsensitive)) {
    out += text->mid(from, at - from);
    out += QStringLiteral("{text:%1,color:#ff0000}").arg(text->mid(at, key.size()));
    from = at + key.size();
  }
  out += text->mid(from);
  return out;
}

QJsonObject OMTreeSearchDataSource::parameters(bool more) const {
  QJsonObject params{{"key", searchKey_.value_or(QString())}};
  if (!blockId_.isUndefined() && !blockId_.isNull()) params.insert(QStringLiteral("owner_block_id"), blockId_);
  if (more && !treeModels_.empty()) {
    if (const auto last = OMListSupport::treeOf(treeModels_.back())) params.insert(QStringLiteral("id_lt"), last->id());
  }
  return params;
}

OMListSupport::Cards OMTreeSearchDataSource::markedCards(const QJsonArray& posts) const {
  const auto layout = KRLayoutManager::shareManager();
  OMListSupport::Cards cards;
  for (const auto& tree : OMListSupport::trees(posts)) {
    const auto title = highlightString(tree->title().isString() ? std::optional(tree->title().toString()) : std::nullopt);
    if (title) tree->setTitle(*title);
    const auto summary =
        highlightString(tree->summary().isString() ? std::optional(tree->summary().toString()) : std::nullopt);
    if (summary) tree->setSummary(*summary);
    cards.push_back(layout->layoutWithRecommendTreeModel(*tree));
  }
  return cards;
}

void OMTreeSearchDataSource::fetchNewDataSuccess(Success success, Failure failure) {
  if (!searchKey_) {
    if (success) success(false);
    return;
  }
  const int generation = paging_.beginRefresh();
  OMHttpApi::apiTreeSearchWithData(parameters(false))
      ->requestWithSuccess(
          [weak = weak_from_this(), generation, success](const QJsonValue& data) {
            const auto self = weak.lock();
            if (!self || !self->paging_.endRefresh(generation)) return;
            const auto posts = OMListSupport::arrayIn(data, QStringLiteral("posts"));
            self->treeModels_ = posts ? self->markedCards(*posts) : OMListSupport::Cards{};
            if (success) success(true);
          },
          [weak = weak_from_this(), generation, failure](const fnd::Error& error, const std::optional<QJsonValue>&,
                                                         bool*) {
            if (const auto self = weak.lock()) self->paging_.endRefresh(generation);
            if (failure) failure(error);
          });
}

void OMTreeSearchDataSource::fetchMoreDataSuccess(Success success, Failure failure) {
  if (!searchKey_) {
    if (success) success(false);
    return;
  }
  const int generation = paging_.pageGeneration();
  OMHttpApi::apiTreeSearchWithData(parameters(true))
      ->requestWithSuccess(
          [weak = weak_from_this(), generation, success](const QJsonValue& data) {
            const auto self = weak.lock();
            if (!self) return;
            const auto posts = OMListSupport::nextPagePosts(data, !self->paging_.isCurrentPage(generation), success);
            if (!posts) return;
            for (auto& card : self->markedCards(*posts)) self->treeModels_.push_back(std::move(card));
            if (success) success(true);
          },
          [failure](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
            if (failure) failure(error);
          });
}

int OMTreeSearchDataSource::numberOfRowsInSection(ui::TableView&, int) {
  if (!treeModels_.empty()) return int(treeModels_.size());
  return searchKey_ ? 1 : 0;
}

ui::TableViewCell::Ptr OMTreeSearchDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                     const ui::IndexPath& indexPath) {
  if (treeModels_.empty()) {
    auto cell = std::dynamic_pointer_cast<KRModelCell>(
        tableView.dequeueReusableCellWithIdentifier(QLatin1String(kEmptyIdentifier)));
    if (!cell) {
      cell = std::make_shared<KRModelCell>(ui::TableViewCellStyle::Default, QLatin1String(kEmptyIdentifier));
      cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
      cell->textLabel()->setFont(ui::Font::boldSystemFontOfSize(25));
      cell->textLabel()->setTextColor(ui::Color::lightGray());
      cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
      cell->setBackgroundColor(ui::Color::clear());
    }
    cell->textLabel()->setText(QStringLiteral("无结果"));
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<OMRecommendCell>(
      tableView.dequeueReusableCellWithIdentifier(QLatin1String(kResultIdentifier)));
  if (!cell) cell = OMRecommendCell::make(QLatin1String(kResultIdentifier));
  if (std::size_t(indexPath.row) < treeModels_.size()) cell->setInfo(treeModels_[std::size_t(indexPath.row)]);
  cell->setSection(indexPath.section);
  cell->setRow(indexPath.row);
  return cell;
}

std::optional<double> OMTreeSearchDataSource::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath&) {
  if (treeModels_.empty()) return std::max(0.0, tableView.frame().size.height - 64);
  return OMRecommendCell::heightForCell();
}

void OMTreeSearchDataSource::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  if (treeModels_.empty()) return;
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (std::size_t(indexPath.row) >= treeModels_.size()) return;
  const auto tree = OMListSupport::treeOf(treeModels_[std::size_t(indexPath.row)]);
  if (!tree) return;
  OMCacheManager::shareManager()->markAsReadWithTreeId(tree->id());
  tableView.reloadData();
  const auto parent = parentController();
  OMCommunityScreens::tree(parent ? parent->navigationController() : nullptr, {tree->id(), QString(), std::nullopt});
}
