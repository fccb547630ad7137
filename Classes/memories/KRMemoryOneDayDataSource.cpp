#include "Classes/memories/KRMemoryOneDayDataSource.h"

#include "Classes/memories/KRMemoryFavoriteBriefCell.h"
#include "Classes/memories/KRMemoryHeaderView.h"

#include "Classes/layout/KRLayoutManager.h"
#include "Classes/layout/KRModelCell.h"
#include "Classes/notes/KRNoteCell.h"
#include "Classes/shell/helpers/NSDate+Extension.h"

#include "Platform/UI/Views/Label.h"

#include <algorithm>

namespace {

using KRMemoryQueries::integerOf;

// Newest first, then the higher id: the order of the store's pages.
bool before(qint64 time, qint64 id, const KRMemoryNoteRow& row) {
  return time > row.time || (time == row.time && id > row.id);
}

bool contains(const QVariantList& ids, const QJsonValue& id) {
  const qint64 wanted = integerOf(id);
  return std::any_of(ids.begin(), ids.end(), [&](const QVariant& v) { return v.toLongLong() == wanted; });
}

}  // namespace

KRMemoryNoteRow KRMemoryOneDayDataSource::rowOf(const std::shared_ptr<KRRestNote>& note) {
  KRMemoryNoteRow row;
  row.note = note;
  row.layout = KRLayoutManager::shareManager()->layoutWithNoteModel(*note);
  row.time = integerOf(note->event_happen_datetime());
  row.id = integerOf(note->id());
  return row;
}

KROneDayMemoryModel KRMemoryOneDayDataSource::read(int dateNumber) {
  KROneDayMemoryModel model;
  model.dateNumber = dateNumber;
  if (dateNumber == 0) return model;
  for (const auto& note : KRMemoryQueries::notesOfDay(dateNumber)) model.content.push_back(rowOf(note));
  model.favorite = KRMemoryQueries::favoriteOfDay(dateNumber);
  model.count = KRMemoryQueries::countOfDay(dateNumber);
  return model;
}

std::vector<KRMemoryNoteRow> KRMemoryOneDayDataSource::readMore(int dateNumber, const KRMemoryQueries::DayCursor& after) {
  std::vector<KRMemoryNoteRow> rows;
  for (const auto& note : KRMemoryQueries::notesOfDay(dateNumber, after)) rows.push_back(rowOf(note));
  return rows;
}

void KRMemoryOneDayDataSource::loadNewDataFromDBWithDate(const fnd::Date& date) {
  const int day = NSDate_Extension::dateToDateNumber(date);
  if (day == model_.dateNumber) return;
  model_.dateNumber = day;
  reloadData();
}

void KRMemoryOneDayDataSource::reloadData() {
  if (model_.dateNumber == 0) return;
  apply(read(model_.dateNumber));
}

void KRMemoryOneDayDataSource::apply(KROneDayMemoryModel model) { model_ = std::move(model); }

std::optional<KRMemoryQueries::DayCursor> KRMemoryOneDayDataSource::cursor() const {
  if (model_.content.empty()) return std::nullopt;
  return KRMemoryQueries::DayCursor{model_.content.back().time, model_.content.back().id};
}

bool KRMemoryOneDayDataSource::appendMore(int dateNumber, const KRMemoryQueries::DayCursor& after,
                                          std::vector<KRMemoryNoteRow> rows) {
  const auto now = cursor();
  if (dateNumber != model_.dateNumber || !now || now->time != after.time || now->id != after.id) return false;
  for (auto& row : rows) model_.content.push_back(std::move(row));
  return true;
}

void KRMemoryOneDayDataSource::loadMoreDataFromDB() {
  const auto after = cursor();
  if (!after) return;
  (void)appendMore(model_.dateNumber, *after, readMore(model_.dateNumber, *after));
}

void KRMemoryOneDayDataSource::createNote(const std::vector<std::shared_ptr<KRRestNote>>& notes) {
  for (const auto& note : notes) {
    if (!note || model_.dateNumber == 0) continue;
    const qint64 time = integerOf(note->event_happen_datetime());
    if (NSDate_Extension::timestampToDateNumber(time) != model_.dateNumber) continue;
    const qint64 id = integerOf(note->id());
    auto& content = model_.content;
    const auto same = std::find_if(content.begin(), content.end(), [&](const KRMemoryNoteRow& r) { return r.id == id; });
    // Known before the erase: erasing the last card leaves its iterator equal to the new end.
    const bool replaced = same != content.end();
    if (replaced) content.erase(same);
    const auto place = std::find_if(content.begin(), content.end(),
                                    [&](const KRMemoryNoteRow& r) { return before(time, id, r); });
    // A note older than every card belongs at the end only when no page is left to fetch before it.
    const bool allLoaded = static_cast<int>(content.size()) + (replaced ? 1 : 0) >= model_.count;
    if (place == content.end() && !allLoaded && !replaced) continue;
    content.insert(place, rowOf(note));
    if (!replaced) ++model_.count;
  }
}

void KRMemoryOneDayDataSource::deleteNote(const QVariantList& ids) {
  if (ids.isEmpty()) return;
  auto& content = model_.content;
  const auto removed = std::remove_if(content.begin(), content.end(),
                                      [&](const KRMemoryNoteRow& r) { return contains(ids, QJsonValue(r.id)); });
  const int gone = static_cast<int>(content.end() - removed);
  content.erase(removed, content.end());
  model_.count = std::max(0, model_.count - gone);
}

void KRMemoryOneDayDataSource::createFavorite(const std::vector<std::shared_ptr<KRRestFavorite>>& favorites) {
  for (const auto& f : favorites) {
    if (!f || model_.dateNumber == 0 || integerOf(f->date()) != model_.dateNumber) continue;
    if (!model_.favorite || integerOf(model_.favorite->id()) == integerOf(f->id())) {
      model_.favorite = std::static_pointer_cast<KRRestFavorite>(f->copyWithZone());
    }
  }
}

void KRMemoryOneDayDataSource::deleteFavorite(const QVariantList& ids) {
  if (ids.isEmpty() || !model_.favorite) return;
  if (contains(ids, model_.favorite->id())) model_.favorite.reset();
}

int KRMemoryOneDayDataSource::numberOfRowsInSection(ui::TableView&, int) {
  return (model_.favorite ? 1 : 0) + (model_.content.empty() ? 1 : static_cast<int>(model_.content.size()));
}

const KRMemoryNoteRow* KRMemoryOneDayDataSource::noteRowAt(int row) const {
  const int i = row - (model_.favorite ? 1 : 0);
  if (i < 0 || i >= static_cast<int>(model_.content.size())) return nullptr;
  return &model_.content[static_cast<std::size_t>(i)];
}

double KRMemoryOneDayDataSource::heightForRow(int row) const {
  if (model_.favorite && row == 0) return KRMemoryFavoriteBriefCell::heightForFavorite(*model_.favorite);
  if (model_.content.empty()) return kEmptyRowHeight;
  const auto* r = noteRowAt(row);
  return (r && r->layout ? r->layout->size().height : 0) + 10;
}

ui::TableViewCell::Ptr KRMemoryOneDayDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
  const int row = indexPath.row;
  if (model_.favorite && row == 0) {
    auto cell = std::dynamic_pointer_cast<KRMemoryFavoriteBriefCell>(
        tableView.dequeueReusableCellWithIdentifier(KRMemoryFavoriteBriefCell::kIdentifier));
    if (!cell) cell = KRMemoryFavoriteBriefCell::create();
    cell->setFavorite(model_.favorite);
    return cell;
  }
  if (model_.content.empty()) {
    static const QString kEmpty = QStringLiteral("EmptyCellIdentifier");
    auto cell = tableView.dequeueReusableCellWithIdentifier(kEmpty);
    if (!cell) {
      cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kEmpty);
      cell->setBackgroundColor(ui::Color::clear());
      cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
      cell->textLabel()->setText(QStringLiteral("这一天还没有点滴"));
      cell->textLabel()->setTextColor(ui::Color::lightGray());
      cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
    }
    return cell;
  }
  static const QString kNote = QStringLiteral("NoteCellIdentifier");
  auto cell = std::dynamic_pointer_cast<KRMemoryNoteCell>(tableView.dequeueReusableCellWithIdentifier(kNote));
  if (!cell) cell = KRNoteCell::create<KRMemoryNoteCell>(kNote);
  const auto* r = noteRowAt(row);
  cell->setSection(indexPath.section);
  cell->setRow(row);
  if (cellDelegate_) cell->setDelegate(cellDelegate_());
  if (r) cell->setInfo(r->layout);
  return cell;
}

ui::View::Ptr KRMemoryOneDayDataSource::viewForHeader(ui::TableView& tableView) {
  auto header = std::dynamic_pointer_cast<KRMemoryHeaderView>(
      tableView.dequeueReusableHeaderFooterViewWithIdentifier(KRMemoryHeaderView::kIdentifier));
  if (!header) header = KRMemoryHeaderView::create();
  header->setDelegate(headerDelegate_);
  if (model_.dateNumber != 0) header->setDate(NSDate_Extension::dateFromNumber(model_.dateNumber));
  header->setFavorited(model_.favorite != nullptr);
  return header;
}
