#pragma once

#include "Classes/memories/KRMemoryQueries.h"

#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/layout/KRLayoutInfo.h"

#include "Platform/UI/Lists/TableView.h"

#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KRMemoryHeaderView;

// The header's button and note cards talk to the screen that shows the list.
class KRMemoryHeaderViewDelegate {
 public:
  virtual ~KRMemoryHeaderViewDelegate() = default;
  virtual void memoryHeaderViewClicked(KRMemoryHeaderView& header) = 0;
};

// One laid-out note of a day, with the key the list is ordered and paged by.
struct KRMemoryNoteRow {
  std::shared_ptr<KRRestNote> note;
  std::shared_ptr<KRLayoutInfo> layout;
  qint64 time = 0;
  qint64 id = 0;
};

// One day's content: its anniversary, how many live notes it has and the cards loaded so far, newest first.
struct KROneDayMemoryModel {
  int dateNumber = 0;
  std::shared_ptr<KRRestFavorite> favorite;
  int count = 0;
  std::vector<KRMemoryNoteRow> content;
};

// The rows of one day's list, read from the store. Reads are built apart (read, readMore: any thread) and handed
// in on the main thread (apply, appendMore), so the table never sees a list being rebuilt.
class KRMemoryOneDayDataSource final : public ui::TableViewDataSource {
 public:
  static constexpr double kHeaderHeight = 44;
  static constexpr double kEmptyRowHeight = 220;

  [[nodiscard]] const KROneDayMemoryModel& oneDayMemory() const { return model_; }
  [[nodiscard]] std::shared_ptr<KRMemoryHeaderViewDelegate> headerDelegate() const { return headerDelegate_.lock(); }
  void setHeaderDelegate(std::weak_ptr<KRMemoryHeaderViewDelegate> delegate) { headerDelegate_ = std::move(delegate); }

  [[nodiscard]] static KRMemoryNoteRow rowOf(const std::shared_ptr<KRRestNote>& note);
  [[nodiscard]] static KROneDayMemoryModel read(int dateNumber);
  [[nodiscard]] static std::vector<KRMemoryNoteRow> readMore(int dateNumber, const KRMemoryQueries::DayCursor& after);

  // Moves to the day of the date and reads it, only when the day changes.
  void loadNewDataFromDBWithDate(const fnd::Date& date);
  // Reads the current day again.
  void reloadData();
  void apply(KROneDayMemoryModel model);
  // The cursor after the last loaded card; none while the day shows no card.
  [[nodiscard]] std::optional<KRMemoryQueries::DayCursor> cursor() const;
  // Appends a page read for this day after this cursor; a page read for another state is dropped.
  bool appendMore(int dateNumber, const KRMemoryQueries::DayCursor& after, std::vector<KRMemoryNoteRow> rows);
  // Reads and appends the next page where the caller is (tests, the detail screen's background load).
  void loadMoreDataFromDB();

  // Changes made elsewhere, applied without reading the store; the caller reloads the table.
  void createNote(const std::vector<std::shared_ptr<KRRestNote>>& notes);
  void deleteNote(const QVariantList& ids);
  void createFavorite(const std::vector<std::shared_ptr<KRRestFavorite>>& favorites);
  void deleteFavorite(const QVariantList& ids);

  // Rows: the anniversary (when there is one), then the cards or one empty row.
  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  [[nodiscard]] double heightForRow(int row) const;
  [[nodiscard]] ui::View::Ptr viewForHeader(ui::TableView& tableView);
  // The card at a row, or none for the anniversary and the empty row.
  [[nodiscard]] const KRMemoryNoteRow* noteRowAt(int row) const;
  // What delegates the note cards get.
  void setCellDelegate(std::function<std::shared_ptr<class KRModelCellDelegate>()> provider) {
    cellDelegate_ = std::move(provider);
  }

 private:
  KROneDayMemoryModel model_;
  std::weak_ptr<KRMemoryHeaderViewDelegate> headerDelegate_;
  std::function<std::shared_ptr<KRModelCellDelegate>()> cellDelegate_;
};
