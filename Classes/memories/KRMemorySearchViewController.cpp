/*
 * Searches the local notes whenever the text changes and shows the matches as note cards in a
 * table. A change of text drops the old cards and loads page 0; scrolling to the bottom loads the
 * next page, whose number follows from the count of cards held. A short or failed page ends the
 * paging until the text changes again. With text but no cards, the table shows a single "无结果" row
 * instead.
 */
#include "Classes/memories/KRMemorySearchViewController.h"

#include "Classes/memories/KRMemoryQueries.h"
#include "Classes/notes/KRNoteDetailViewController.h"

#include "Classes/layout/KRLayoutManager.h"
#include "Classes/notes/KRNoteCell.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"

#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"

namespace {
// Separate identifiers keep the two kinds of cell apart in the table's reuse, so a plain empty
// cell is not handed out for a note's card.
const QString kSearchCell = QStringLiteral("searchCell");
const QString kEmptyCell = QStringLiteral("EmptyCellIndetifier");
}  // namespace

void KRMemorySearchViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  // The handlers below are held by views that this screen owns. A strong pointer in them would
  // keep the screen alive after it is left.
  std::weak_ptr<KRMemorySearchViewController> weak =
      std::static_pointer_cast<KRMemorySearchViewController>(sharedController());
  UIScrollView_KRInfiniteScrolling::addInfiniteScrollingWithActionHandler(
      tableView(),
      [weak] {
        if (auto s = weak.lock()) s->loadMoreData();
      },
      1);
  searchBar_ = std::make_shared<ui::SearchBar>(ui::Rect(0, 0, view()->bounds().width() - 80, 44));
  searchBar_->setDelegate(std::weak_ptr<ui::SearchBarDelegate>(weak.lock()));
  searchBar_->setTintColor(ui::Color::blue());
  searchBar_->setShowsCancelButton(false);
  searchBar_->setPlaceholder(QStringLiteral("搜索"));
  navigationItem()->setTitleView(searchBar_);
  navigationItem()->setHidesBackButton(true);
  navigationItem()->setRightBarButtonItem(
      KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("取消"), weak, [weak] {
        if (auto s = weak.lock()) s->back();
      }));
  searchBar_->becomeFirstResponder();
}

// The bar can take the keyboard only once it is in a window, which it is not yet while the view loads; a return
// from a result leaves the keyboard closed.
void KRMemorySearchViewController::viewDidAppear(bool animated) {
  KRSecondTableViewController::viewDidAppear(animated);
  if (appeared_) return;
  appeared_ = true;
  if (searchBar_ && !searchBar_->isFirstResponder()) searchBar_->becomeFirstResponder();
}

void KRMemorySearchViewController::setLoadMoreEnabled(bool enabled) {
  if (const auto v = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*tableView())) v->setEnabled(enabled);
}

// The order matters. Paging is switched on before the search because a short first page switches
// it off again, and the cards are cleared because searchNoteWithText appends. The reload here also
// serves blank text, for which searchNoteWithText returns before its own reload.
void KRMemorySearchViewController::textDidChange(ui::SearchBar& searchBar, const QString&) {
  reachToBottom_ = false;
  setLoadMoreEnabled(true);
  results_.clear();
  tableView()->reloadData();
  searchNoteWithText(searchBar.text(), 0);
}

void KRMemorySearchViewController::searchNoteWithText(const QString& text, int page) {
  if (KRMemoryQueries::trimmedSearchText(text).isEmpty()) return;
  bool failed = false;
  const auto notes = KRMemoryQueries::search(text, page, &failed);
  for (const auto& note : notes) {
    results_.push_back(KRLayoutManager::shareManager()->layoutWithDetailNoteModel(*note));
  }
  // A page of fewer than ten is the last one. With exactly ten matches, page 0 is full and paging
  // goes on; page 1 then comes back empty and ends it. A failed read ends it too, so scrolling
  // does not repeat the query.
  if (failed || static_cast<int>(notes.size()) < KRMemoryQueries::kSearchPageSize) {
    setLoadMoreEnabled(false);
    reachToBottom_ = true;
  }
  tableView()->reloadData();
}

void KRMemorySearchViewController::loadMoreData() {
  if (!reachToBottom_) {
    // Paging goes on only after full pages, so the count is a multiple of ten and the division
    // gives the next page: 20 cards held means page 2, counting from 0.
    searchNoteWithText(searchBar_->text(), static_cast<int>(results_.size()) / KRMemoryQueries::kSearchPageSize);
  }
  // Stopped even when nothing was left to load, or the spinner would keep turning.
  if (const auto v = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*tableView())) v->stopAnimating();
}

// The search has already run while the text changed, so the button just closes the keyboard.
void KRMemorySearchViewController::searchBarSearchButtonClicked(ui::SearchBar& searchBar) { searchBar.resignFirstResponder(); }
void KRMemorySearchViewController::searchBarCancelButtonClicked(ui::SearchBar& searchBar) { searchBar.resignFirstResponder(); }

int KRMemorySearchViewController::numberOfRowsInSection(ui::TableView&, int) {
  if (!results_.empty()) return static_cast<int>(results_.size());
  // The single row is the "无结果" one. It needs some text in the bar, so a freshly opened screen
  // stays blank.
  return searchBar_ && !searchBar_->text().isEmpty() ? 1 : 0;
}

ui::TableViewCell::Ptr KRMemorySearchViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
  if (results_.empty()) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kEmptyCell);
    if (!cell) {
      // The look and the text are set once, at creation, because this row's content does not vary.
      cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kEmptyCell);
      cell->setBackgroundColor(ui::Color::clear());
      cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
      cell->textLabel()->setText(QStringLiteral("无结果"));
      cell->textLabel()->setFont(ui::Font::boldSystemFontOfSize(25));
      cell->textLabel()->setTextColor(ui::Color::lightGray());
      cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
    }
    return cell;
  }
  // The note's card as its detail draws it: avatar, pictures, voice and video over their slots.
  auto cell = std::dynamic_pointer_cast<KRSearchNoteCell>(tableView.dequeueReusableCellWithIdentifier(kSearchCell));
  if (!cell) cell = KRNoteCell::create<KRSearchNoteCell>(kSearchCell);
  cell->setInfo(results_.at(std::size_t(indexPath.row)));
  return cell;
}

std::optional<double> KRMemorySearchViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) {
  if (results_.empty()) return tableView.bounds().height() - 64;
  // The height comes from the layout made when the note was found, so no cell has to be built to
  // measure it.
  return results_.at(std::size_t(indexPath.row))->size().height + 10;
}

void KRMemorySearchViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // The "无结果" row can be tapped too; without this return, at() would throw on the empty list.
  if (results_.empty()) return;
  tableView.deselectRowAtIndexPath(indexPath, true);
  // The result's own card: the detail shows it at once, without looking the note up again.
  if (const auto nav = navigationController()) {
    nav->pushViewController(std::make_shared<KRNoteDetailViewController>(results_.at(std::size_t(indexPath.row))), true);
  }
}
