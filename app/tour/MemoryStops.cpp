// The memories: the calendar, the anniversaries, search and the album.

#include "app/tour/TourSteps.h"

#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/memories/KRAllMemoryViewController.h"
#include "Classes/memories/KRMemorySearchViewController.h"
#include "Classes/shell/KRDatePicker.h"

namespace tour {

std::vector<Tour::Stop> memoryStops() {
  return {
      // Memories, from the feed cover's shortcuts: the month, the folded week, the anniversaries, a search and the
      // album.
      {QStringLiteral("memories"),
       [](Tour& tour) {
         if (tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         if (const auto feed = feedNav()) (void)feed->popToRootViewControllerAnimated(false);
         tour.settle();
         const auto button = coverShortcut(tour, 0);
         if (!button) return Outcome::Skipped;
         tour.tap(button);
         if (!tour.waitFor([&] { return topOfFeed<KRAllMemoryViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("the cover's shortcut did not open the memories"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      // The calendar's title drops the date panel over the window; the next stop cancels it.
      {QStringLiteral("calendar-date-panel"),
       [](Tour& tour) {
         const auto all = topOfFeed<KRAllMemoryViewController>();
         if (!all) return Outcome::Skipped;
         const auto& title = all->memoryViewController()->calendarPicker()->dateSelectLabel();
         if (!title) return Outcome::Skipped;
         tour.tap(title);
         if (!tour.waitFor([&] { return tour.find<KRDatePicker>() != nullptr; })) {
           return tour.fail(QStringLiteral("the calendar's title did not open the date panel"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("memories-folded"),
       [](Tour& tour) {
         if (const auto panel = tour.find<KRDatePicker>()) {
           tour.tap(panel->cancelButton());
           if (!tour.waitFor([&] { return tour.find<KRDatePicker>() == nullptr; })) {
             return tour.fail(QStringLiteral("the date panel's cancel did not close it"));
           }
           tour.settle();
         }
         const auto all = topOfFeed<KRAllMemoryViewController>();
         if (!all) return Outcome::Skipped;
         const auto& page = all->memoryViewController();
         const double y = page->cycleScrollView()->frame().midY();
         tour.swipe({187, y + 100}, {187, y - 150});
         if (!tour.waitFor([&] { return page->calendarPicker()->currentState() == KRCalendarPickerStateWeek; })) {
           return tour.fail(QStringLiteral("pulling up did not fold the calendar"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("anniversaries"),
       [](Tour& tour) {
         const auto all = topOfFeed<KRAllMemoryViewController>();
         if (!all || !all->titleView()) return Outcome::Skipped;
         const auto segments = all->titleView()->segmentControl();
         const auto b = segments->bounds();
         tour.tapAt(segments->convertPointToView({b.width() * 0.75, b.height() / 2}, nullptr));
         if (!tour.waitFor([&] { return all->selectedIndex() == 1; })) {
           return tour.fail(QStringLiteral("the segment did not switch to the anniversaries"));
         }
         // The list reads the store off the main thread: the couple's anniversaries, once read.
         const auto anniversaries = all->anniversaryViewController();
         if (anniversaries &&
             !tour.waitFor([&] { return !anniversaries->favoriteDataSource()->favoriteModels().empty(); }, 10)) {
           return tour.fail(QStringLiteral("the anniversaries list stayed empty"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("memory-search"),
       [](Tour& tour) {
         const auto all = topOfFeed<KRAllMemoryViewController>();
         if (!all) return Outcome::Skipped;
         all->setSelectedIndex(0);
         all->search();
         if (!tour.waitFor([&] { return topOfFeed<KRMemorySearchViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("the search did not open"));
         }
         tour.settle();
         const auto search = topOfFeed<KRMemorySearchViewController>();
         if (!tour.type(QStringLiteral("海"))) {
           tour.tap(search->searchBar());
           if (!tour.type(QStringLiteral("海"))) return tour.fail(QStringLiteral("the search bar took no text"));
         }
         if (!tour.waitFor([&] { return !search->resultArray().empty(); }, 10)) {
           return tour.fail(QStringLiteral("the search found no note"));
         }
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      {QStringLiteral("album"),
       [](Tour& tour) {
         const auto feed = feedNav();
         if (!feed) return Outcome::Skipped;
         (void)feed->popToRootViewControllerAnimated(false);
         tour.settle();
         const auto button = coverShortcut(tour, 2);
         if (!button) return Outcome::Skipped;
         tour.tap(button);
         std::shared_ptr<KRAlbumViewController> album;
         if (!tour.waitFor([&] {
               album = topOfFeed<KRAlbumViewController>();
               return album && !album->album().groups.empty();
             })) {
           return tour.fail(QStringLiteral("the cover's shortcut did not open the album with its photos"));
         }
         tour.settle(1.5);
         waitForPictures(tour);
         return Outcome::Reached;
       }},
  };
}

}  // namespace tour
