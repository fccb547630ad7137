#include "Classes/memories/KRMemoryFavoriteDataSource.h"

#include "Classes/memories/KRMemoryFavoriteCell.h"
#include "Classes/memories/KRMemoryFavoriteEmptyCell.h"
#include "Classes/memories/KRMemoryQueries.h"

#include <algorithm>

KRMemoryFavoriteDataSource::Favorites KRMemoryFavoriteDataSource::read() {
  auto favorites = KRMemoryQueries::liveFavorites();
  addBirthday(favorites);
  sortFavorites(favorites);
  return favorites;
}

void KRMemoryFavoriteDataSource::addBirthday(Favorites&) {}

void KRMemoryFavoriteDataSource::sortFavorites(Favorites& favorites) { KRMemoryQueries::sortFavorites(favorites); }

bool KRMemoryFavoriteDataSource::arrayContain(const QVariantList& array, const QVariant& number) {
  const qint64 wanted = number.toLongLong();
  return std::any_of(array.begin(), array.end(), [&](const QVariant& v) { return v.toLongLong() == wanted; });
}

void KRMemoryFavoriteDataSource::deleteFavorite(const QVariantList& ids) {
  std::erase_if(favorites_, [&](const std::shared_ptr<KRRestFavorite>& f) {
    return arrayContain(ids, QVariant(KRMemoryQueries::integerOf(f->id())));
  });
}

void KRMemoryFavoriteDataSource::createFavorite(const Favorites& favorites) {
  QVariantList ids;
  for (const auto& f : favorites) {
    if (f) ids.push_back(QVariant(KRMemoryQueries::integerOf(f->id())));
  }
  deleteFavorite(ids);
  for (const auto& f : favorites) {
    if (f) favorites_.push_back(f);
  }
  sortFavorites(favorites_);
}

int KRMemoryFavoriteDataSource::numberOfRowsInSection(ui::TableView&, int) {
  return favorites_.empty() ? 1 : static_cast<int>(favorites_.size());
}

ui::TableViewCell::Ptr KRMemoryFavoriteDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) {
  if (favorites_.empty()) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(KRMemoryFavoriteEmptyCell::kIdentifier);
    return cell ? cell : KRMemoryFavoriteEmptyCell::create();
  }
  auto cell = std::dynamic_pointer_cast<KRMemoryFavoriteCell>(
      tableView.dequeueReusableCellWithIdentifier(KRMemoryFavoriteCell::kIdentifier));
  if (!cell) cell = KRMemoryFavoriteCell::create();
  if (indexPath.row >= 0 && indexPath.row < static_cast<int>(favorites_.size())) {
    cell->setFavorite(*favorites_[std::size_t(indexPath.row)]);
  }
  return cell;
}

double KRMemoryFavoriteDataSource::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) const {
  return favorites_.empty() ? KRMemoryFavoriteEmptyCell::heightForCell() : KRMemoryFavoriteCell::heightForCell();
}
