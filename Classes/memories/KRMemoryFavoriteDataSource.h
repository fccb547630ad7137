#pragma once

#include "Classes/Model/KRRestFavorite.h"

#include "Platform/UI/Lists/TableView.h"

#include <QVariantList>

#include <memory>
#include <vector>

// The rows of the anniversary list: one card per anniversary in display order, or one empty row. A list is read
// apart (read: any thread) and handed in on the main thread, so the table never sees one being rebuilt.
class KRMemoryFavoriteDataSource final : public ui::TableViewDataSource {
 public:
  using Favorites = std::vector<std::shared_ptr<KRRestFavorite>>;

  [[nodiscard]] const Favorites& favoriteModels() const { return favorites_; }
  void setFavoriteModels(Favorites favorites) { favorites_ = std::move(favorites); }

  // Every anniversary the memories show, in display order; blocking, on any thread.
  [[nodiscard]] static Favorites read();
  // Reads the list here and now.
  void loadAllFavorites() { favorites_ = read(); }
  // Birthdays have their own page and marks on the calendar; they join no anniversary list, so this leaves the
  // list as read.
  static void addBirthday(Favorites& favorites);
  // Today's first, then the coming ones nearest first, then the past ones most recent first.
  static void sortFavorites(Favorites& favorites);

  // Changes made elsewhere, applied without reading the store; the caller reloads the table.
  void createFavorite(const Favorites& favorites);
  void deleteFavorite(const QVariantList& ids);
  [[nodiscard]] static bool arrayContain(const QVariantList& array, const QVariant& number);

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  [[nodiscard]] double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) const;

 private:
  Favorites favorites_;
};
