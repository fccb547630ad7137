#pragma once

#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestNote.h"

#include "Platform/Foundation/Date.h"

#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// What the memory screens read from the couple's store. Every call is synchronous and safe on any thread (the
// store serialises its statements); a failed query reads as nothing. Notes and anniversaries with a status from 20
// to 29 are hidden from the days, the calendar and the anniversary list; the search and the album show them.
namespace KRMemoryQueries {

inline constexpr int kDayPageSize = 50;
inline constexpr int kSearchPageSize = 10;

// Whole seconds or a decimal text; anything else is 0.
[[nodiscard]] qint64 integerOf(const QJsonValue& value);

// The local-midnight window [start, next) of the day that holds the date.
struct DayWindow {
  qint64 start = 0;
  qint64 next = 0;
};
[[nodiscard]] DayWindow windowOf(const fnd::Date& date);

[[nodiscard]] int eventsOnDay(const fnd::Date& date);
// 4 for either partner's birthday, else 1 for a day with an anniversary, else 0.
[[nodiscard]] int markTypeForDate(const fnd::Date& date);
[[nodiscard]] std::shared_ptr<KRRestFavorite> favoriteOfDay(int dayNumber);

// Where a day's list stopped: the last shown note's event time and id.
struct DayCursor {
  qint64 time = 0;
  qint64 id = 0;
};
[[nodiscard]] std::vector<std::shared_ptr<KRRestNote>> notesOfDay(int dayNumber,
                                                                  const std::optional<DayCursor>& after = {},
                                                                  int limit = kDayPageSize);
[[nodiscard]] int countOfDay(int dayNumber);

// One page of notes whose text holds the trimmed text (quotes, "%" and "_" as they stand); failed, when given,
// tells a store failure from no match.
[[nodiscard]] std::vector<std::shared_ptr<KRRestNote>> search(const QString& text, int page, bool* failed = nullptr);
// Spaces and tabs off both ends; line breaks stay.
[[nodiscard]] QString trimmedSearchText(const QString& text);

// A day of the album: its newest note's time, the resources of its notes and their pictures in order.
struct AlbumGroup {
  fnd::Date date;
  int imagesCount = 0;
  std::vector<std::shared_ptr<KRRestImage>> images;
};
struct Album {
  std::vector<AlbumGroup> groups;
  int numberOfPhotos = 0;
};
[[nodiscard]] Album album();

// Every live anniversary, in the store's order.
[[nodiscard]] std::vector<std::shared_ptr<KRRestFavorite>> liveFavorites();
// Today's first, then the coming ones nearest first, then past ones most recent first.
void sortFavorites(std::vector<std::shared_ptr<KRRestFavorite>>& favorites);
[[nodiscard]] int favoriteSortKey(int countDown);

}  // namespace KRMemoryQueries
