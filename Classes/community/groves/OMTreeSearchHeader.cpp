#include "Classes/community/groves/OMTreeSearchHeader.h"

#include "Classes/shell/services/KRSkinManager.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"

namespace Scrolling = UIScrollView_KRInfiniteScrolling;

std::shared_ptr<OMTreeSearchHeader> OMTreeSearchHeader::make(const std::shared_ptr<ui::ViewController>& screen,
                                                             const std::shared_ptr<ui::TableView>& list) {
  auto header = std::make_shared<OMTreeSearchHeader>();
  header->list_ = list;
  header->source_ = std::make_shared<OMTreeSearchDataSource>();
  header->source_->setParentController(screen);
  header->results_ = std::make_shared<KRTableViewController>();
  const auto background =
      KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")).value_or(ui::Color::white());
  const auto& table = header->results_->tableView();
  table->setDataSource(header->source_);
  table->setDelegate(header->source_);
  table->setBackgroundColor(background);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  std::weak_ptr<OMTreeSearchHeader> weak = header;
  Scrolling::addInfiniteScrollingWithActionHandler(
      table,
      [weak] {
        if (const auto self = weak.lock()) self->searchBarSearchMore();
      },
      KRInfiniteScrollingPositionBottom);
  header->searchController_ = std::make_shared<ui::SearchController>(header->results_);
  const auto& bar = header->searchController_->searchBar();
  bar->setFrame({0, 0, list->bounds().size.width, kBarHeight});
  bar->setBackgroundImage(ui::Image::imageWithColor(background));
  bar->setBackgroundColor(background);
  bar->setPlaceholder(QStringLiteral("搜索"));
  bar->setDelegate(header);
  header->searchController_->setDelegate(header);
  header->searchController_->setSearchResultsUpdater(header);
  list->setTableHeaderView(bar);
  screen->setDefinesPresentationContext(true);
  return header;
}

QString OMTreeSearchHeader::trimmed(const QString& text) {
  qsizetype from = 0;
  qsizetype to = text.size();
  const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (from < to && blank(text.at(from))) ++from;
  while (to > from && blank(text.at(to - 1))) --to;
  return text.mid(from, to - from);
}

void OMTreeSearchHeader::search(const QString& text) {
  const QString key = trimmed(text);
  if (key.isEmpty()) return;
  const auto& table = searchResultTableView();
  if (const auto more = Scrolling::bottomInfiniteScrollingView(*table)) more->setEnabled(true);
  source_->setSearchKey(key);
  std::weak_ptr<OMTreeSearchHeader> weak = weak_from_this();
  source_->fetchNewDataSuccess(
      [weak](bool changed) {
        const auto self = weak.lock();
        if (self && changed) self->searchResultTableView()->reloadData();
      },
      nullptr);
}

void OMTreeSearchHeader::clearSearchResult() {
  source_->setSearchKey(std::nullopt);
  source_->clearTreeModels();
  searchResultTableView()->reloadData();
}

void OMTreeSearchHeader::searchBarSearchMore() {
  std::weak_ptr<OMTreeSearchHeader> weak = weak_from_this();
  const auto stop = [weak] {
    const auto self = weak.lock();
    if (!self) return;
    if (const auto more = Scrolling::bottomInfiniteScrollingView(*self->searchResultTableView())) more->stopAnimating();
  };
  source_->fetchMoreDataSuccess(
      [weak, stop](bool changed) {
        if (const auto self = weak.lock()) {
          const auto& table = self->searchResultTableView();
          if (changed) {
            table->reloadData();
          } else if (const auto more = Scrolling::bottomInfiniteScrollingView(*table)) {
            more->setEnabled(false);
          }
        }
        stop();
      },
      [stop](const fnd::Error&) { stop(); });
}

void OMTreeSearchHeader::textDidChange(ui::SearchBar&, const QString& searchText) {
  if (searchText.isEmpty()) clearSearchResult();
}

void OMTreeSearchHeader::searchBarSearchButtonClicked(ui::SearchBar& searchBar) { search(searchBar.text()); }

void OMTreeSearchHeader::searchBarCancelButtonClicked(ui::SearchBar&) { clearSearchResult(); }

void OMTreeSearchHeader::willPresentSearchController(ui::SearchController&) {
  if (const auto list = list_.lock()) {
    list->setContentOffset({list->contentOffset().x, list->contentOffset().y + kBarHeight}, true);
  }
  if (searchingChanged_) searchingChanged_(true);
}

void OMTreeSearchHeader::willDismissSearchController(ui::SearchController&) {
  if (const auto list = list_.lock()) {
    list->setContentOffset({list->contentOffset().x, list->contentOffset().y - kBarHeight}, true);
  }
  if (searchingChanged_) searchingChanged_(false);
}
