/*
 * Reads the days, marks, search pages and album of the memory screens from the shared store
 * engine. A query takes the engine, runs a statement built by KRStoreCatalogue and turns the rows
 * into the Rest models that the screens draw. Notes of a day are found through the seconds range
 * of windowOf, whether the caller holds a date or a day number, while an anniversary is found by
 * its day number. Where there is no engine, a query gives an empty list, zero or null.
 */
#include "Classes/memories/KRMemoryQueries.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Platform/Foundation/Numbers.h"

#include <algorithm>

namespace KRMemoryQueries {
namespace {

// A query without rows and one with an empty list both give an empty result. Null rows are
// dropped, so the result can be shorter than what the store returned.
std::vector<std::shared_ptr<KRRestNote>> notesOf(const std::optional<std::vector<std::shared_ptr<KRNote>>>& rows) {
  std::vector<std::shared_ptr<KRRestNote>> out;
  if (!rows) return out;
  out.reserve(rows->size());
  for (const auto& row : *rows) {
    if (row) out.push_back(std::make_shared<KRRestNote>(*row));
  }
  return out;
}

bool isBirthdayOf(const std::shared_ptr<KRRestUser>& user, const fnd::Date& date) {
  return user && user->dateIsBirthday(date);
}

}  // namespace

// Text is trimmed before it is parsed: " 42 " gives 42, while "4.5" does not parse as a whole
// number and gives 0.
qint64 integerOf(const QJsonValue& value) {
  if (value.isString()) return value.toString().trimmed().toLongLong();
  if (value.isDouble()) return fnd::integerFromJson<qint64>(value).value_or(0);
  return 0;
}

DayWindow windowOf(const fnd::Date& date) {
  const fnd::Date start = NSDate_Extension::getDateZeroTime(date);
  // The zero time is taken again after nextDay, so the window ends on a midnight whatever hour
  // nextDay lands on.
  const fnd::Date next = NSDate_Extension::getDateZeroTime(NSDate_Extension::nextDay(start));
  return {static_cast<qint64>(start.timeIntervalSince1970()), static_cast<qint64>(next.timeIntervalSince1970())};
}

int eventsOnDay(const fnd::Date& date) {
  const auto engine = KRStoreEngine::shareInstance();
  if (!engine) return 0;
  const DayWindow w = windowOf(date);
  return engine->selectCountModel<KRNote>(KRStoreCatalogue::memoryNoteCountOfDay(w.start, w.next));
}

int markTypeForDate(const fnd::Date& date) {
  const auto info = KRUserInfo::shareInfo();
  // A birthday is tested first: it wins over an anniversary on the same day and spares the store
  // lookup.
  if (info && (isBirthdayOf(info->other(), date) || isBirthdayOf(info->me(), date))) return 4;
  return favoriteOfDay(NSDate_Extension::dateToDateNumber(date)) ? 1 : 0;
}

std::shared_ptr<KRRestFavorite> favoriteOfDay(int dayNumber) {
  const auto engine = KRStoreEngine::shareInstance();
  // A day number of 0 or less stands for no day and is answered without a query.
  if (!engine || dayNumber <= 0) return nullptr;
  const auto row = engine->selectOneModel<KRFavorite>(KRStoreCatalogue::favoriteOfDay(dayNumber));
  return row ? std::make_shared<KRRestFavorite>(*row) : nullptr;
}

std::vector<std::shared_ptr<KRRestNote>> notesOfDay(int dayNumber, const std::optional<DayCursor>& after, int limit) {
  const auto engine = KRStoreEngine::shareInstance();
  if (!engine || dayNumber <= 0) return {};
  const DayWindow w = windowOf(NSDate_Extension::dateFromNumber(dayNumber));
  // A later page passes the cursor's time and id in place of the window's end; the id can tell
  // apart notes that share a second.
  const auto c = after ? KRStoreCatalogue::memoryDayPageAfter(w.start, after->time, after->id, limit)
                       : KRStoreCatalogue::memoryDayPage(w.start, w.next, limit);
  return notesOf(engine->selectModel<KRNote>(c));
}

int countOfDay(int dayNumber) {
  const auto engine = KRStoreEngine::shareInstance();
  if (!engine || dayNumber <= 0) return 0;
  const DayWindow w = windowOf(NSDate_Extension::dateFromNumber(dayNumber));
  return engine->selectCountModel<KRNote>(KRStoreCatalogue::memoryNoteCountOfDay(w.start, w.next));
}

// For text of blanks alone, begin reaches end and the result is empty, which search answers
// without a query.
QString trimmedSearchText(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

std::vector<std::shared_ptr<KRRestNote>> search(const QString& text, int page, bool* failed) {
  // Cleared before the early return, so blank text or a missing engine does not count as a
  // failure.
  if (failed) *failed = false;
  const QString t = trimmedSearchText(text);
  const auto engine = KRStoreEngine::shareInstance();
  if (t.isEmpty() || !engine) return {};
  return notesOf(engine->selectModel<KRNote>(KRStoreCatalogue::memorySearch(t, page), failed));
}

Album album() {
  Album out;
  const auto engine = KRStoreEngine::shareInstance();
  if (!engine) return out;
  std::optional<fnd::Date> previous;
  for (const auto& note : notesOf(engine->selectModel<KRNote>(KRStoreCatalogue::albumNotes()))) {
    const fnd::Date d(static_cast<double>(integerOf(note->event_happen_datetime())));
    // A note is compared with the one just before it, so the notes must arrive ordered by time: a
    // day whose notes were not adjacent would get two groups. The group's date is that of its
    // first note.
    if (!previous || !NSDate_Extension::dateIsSameDay(*previous, d)) out.groups.push_back({d, 0, {}});
    auto& group = out.groups.back();
    // Every resource is counted, picture or not. A note with two pictures and one other resource
    // adds 3 to both counts but puts two entries into images.
    const int resources = static_cast<int>(note->resource().size());
    out.numberOfPhotos += resources;
    group.imagesCount += resources;
    for (const auto& resource : note->resource()) {
      if (const auto image = std::dynamic_pointer_cast<KRRestImage>(resource)) {
        // The album keeps pictures and not their notes, so a picture has to carry its note's text
        // and id itself.
        image->setDesc(note->text());
        image->setNote_id(note->id());
        group.images.push_back(image);
      }
    }
    previous = d;
  }
  return out;
}

// Sorted from high to low, count-downs 3, -5, 0 and -1 have the keys 99996, -5, 99999 and -1,
// which gives the order 0, 3, -1, -5. Coming days stay above past ones while the count-down is at
// most 99999.
int favoriteSortKey(int countDown) { return countDown >= 0 ? 99999 - countDown : countDown; }

// Keys are computed once per anniversary: each count-down is worked out when first asked.
void sortFavorites(std::vector<std::shared_ptr<KRRestFavorite>>& favorites) {
  std::vector<std::pair<int, std::shared_ptr<KRRestFavorite>>> keyed;
  keyed.reserve(favorites.size());
  for (const auto& f : favorites) keyed.emplace_back(favoriteSortKey(f->fireDateCountDown()), f);
  // The sort is stable, so anniversaries with the same count-down keep the order they came in.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) favorites[i] = keyed[i].second;
}

std::vector<std::shared_ptr<KRRestFavorite>> liveFavorites() {
  std::vector<std::shared_ptr<KRRestFavorite>> out;
  const auto engine = KRStoreEngine::shareInstance();
  if (!engine) return out;
  if (const auto rows = engine->selectModel<KRFavorite>(KRStoreCatalogue::liveFavorites())) {
    for (const auto& row : *rows) out.push_back(std::make_shared<KRRestFavorite>(*row));
  }
  return out;
}

}  // namespace KRMemoryQueries
