/*
 * Joins a calendar that folds between month and week with a sideways pager of three day lists,
 * which hold the highlighted day and its two neighbours. Picking a date or turning a page reloads
 * the three lists around the new day. Refresh notifications go to the three lists, after which the
 * tables and the calendar's marks are redrawn. The calendar's state also settles which pan wins:
 * in the month state the fold's direction decides between the fold and the scroll views, and in
 * the week state the pager is free to turn.
 */
#include "Classes/memories/KRMemoryViewController.h"

#include <cmath>

#include "Classes/memories/KRMemoryHeaderView.h"
#include "Classes/memories/KRMemoryOperationViewController.h"
#include "Classes/memories/KRMemoryQueries.h"
#include "Classes/notes/KRNoteDetailViewController.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/shell/KRDatePicker.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Libraries/calendar-picker/KRCalendarSkin.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/ModelObject.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Screen.h"

namespace {

using Models = std::vector<std::shared_ptr<fnd::ModelObject>>;

// Entries of another type and null ones are dropped. A missing "models" key gives an empty list,
// since the variant then yields a default value.
template <class T>
std::vector<std::shared_ptr<T>> modelsOf(const QVariantMap& info) {
  std::vector<std::shared_ptr<T>> out;
  for (const auto& m : info.value(QStringLiteral("models")).value<Models>()) {
    if (auto t = std::dynamic_pointer_cast<T>(m)) out.push_back(std::move(t));
  }
  return out;
}

void stopBottom(ui::ScrollView& table) {
  if (const auto v = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(table)) v->stopAnimating();
}

}  // namespace

KRMemoryViewController::KRMemoryViewController() {
  setAutomaticallyAdjustsScrollViewInsets(false);
  const double width = ui::Screen::mainScreen().bounds().width();
  for (auto& table : tables_) table = KROneDayMemoryTableView::create({0, 0, width, 0});
  // The outer lists hold the neighbouring days, so the scroll-to-top tap is left to the middle
  // one.
  tables_[0]->setScrollsToTop(false);
  tables_[2]->setScrollsToTop(false);
}

KRMemoryViewController::~KRMemoryViewController() {
  // The ids kept in viewDidLoad are what ends the observation. The handlers hold the page weakly,
  // so one that still runs late finds no page and does nothing.
  for (const auto id : observers_) fnd::NotificationCenter::defaultCenter().removeObserver(id);
}

std::shared_ptr<KRMemoryViewController> KRMemoryViewController::self() {
  return std::static_pointer_cast<KRMemoryViewController>(sharedController());
}

void KRMemoryViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  // The calendar takes its colours and images through these functions; they are set before the
  // picker is created so that it can use them from the start.
  KRCalendarSkin::setProviders(
      [](const QString& key) { return KRSkinManager::shareInstance()->colorWithKey(key); },
      [](const QString& key) { return KRSkinManager::shareInstance()->imageWithKey(key); });
  const auto me = self();
  std::weak_ptr<KRMemoryViewController> weak = me;
  auto& center = fnd::NotificationCenter::defaultCenter();
  // The sync posts from its own queue: every handler runs on the main one.
  observers_.push_back(center.addObserver(
      kKRRefreshMemoryNotification,
      [weak](const fnd::Notification& n) {
        if (auto page = weak.lock()) page->receiveNotification(n);
      },
      {}, fnd::DispatchQueue::mainQueue()));
  observers_.push_back(center.addObserver(
      fnd::Application::kSignificantTimeChangeNotification,
      [weak](const fnd::Notification& n) {
        if (auto page = weak.lock()) page->onSignificantTimeChange(n);
      },
      {}, fnd::DispatchQueue::mainQueue()));

  pan_ = std::make_shared<KRDirectionPanGestureRecognizer>([weak](ui::GestureRecognizer& r) {
    if (auto page = weak.lock()) page->panGesture(static_cast<KRDirectionPanGestureRecognizer&>(r));
  });
  pan_->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(me));
  view()->addGestureRecognizer(pan_);

  calendarPicker_ = KRCalendarPicker::create({0, kCalendarTop, view()->bounds().width(), kCalendarHeight});
  calendarPicker_->setDelegate(std::weak_ptr<KRCalendarPickerDelegateProtocol>(me));
  calendarPicker_->setDataSource(std::weak_ptr<KRCalendarPickerDataSourceProtocol>(me));
  // The title's date panel is the shell's wheel panel, dropped over the window.
  calendarPicker_->setDatePanel([](const fnd::Date& date, std::function<void(const fnd::Date&)> done,
                                   std::function<void()> dismiss) {
    const auto panel = KRDatePicker::initWithFormat(KRWheelDatePickerFormatDate);
    // Without a panel nothing would report back, so the picker is told at once that the panel is
    // gone.
    if (!panel) {
      dismiss();
      return;
    }
    panel->setSelectDate(date);
    panel->showWithDone(
        [done, dismiss](const std::optional<fnd::Date>& chosen) {
          // Finishing without a date counts as a dismissal, so the picker hears exactly one of the
          // two from this callback.
          if (chosen) {
            done(*chosen);
          } else {
            dismiss();
          }
        },
        dismiss);
  });
  view()->addSubview(calendarPicker_);

  cycleScrollView_ = KRMemoryCycleScrollView::create();
  // Called by hand to give the new pager its first frame. It has to follow the pager's creation,
  // because the method returns early while there is none.
  calendarPickerAnimateNewHeight(*calendarPicker_, calendarPicker_->bounds().height());

  for (const auto& table : tables_) {
    table->oneDayDataSource()->setHeaderDelegate(std::weak_ptr<KRMemoryHeaderViewDelegate>(me));
    table->oneDayDataSource()->setCellDelegate([weak]() -> std::shared_ptr<KRModelCellDelegate> { return weak.lock(); });
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
    // A list scrolls only vertically, so sideways drags reach the pager around it.
    table->panGestureRecognizer()->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(me));
    // The table holds this handler, so a strong pointer to itself in it would keep the table alive
    // for good.
    std::weak_ptr<KROneDayMemoryTableView> weakTable = table;
    UIScrollView_KRInfiniteScrolling::addInfiniteScrollingWithActionHandler(
        table,
        [weak, weakTable] {
          auto page = weak.lock();
          auto t = weakTable.lock();
          if (page && t) page->loadMoreDataFromDB(t);
        },
        1);
  }
  calendarPicker_->updateStateAnimated(false, true);
  cycleScrollView_->setFetchAllContentViewWithDirection([weak](int direction) {
    std::vector<ui::View::Ptr> views;
    auto page = weak.lock();
    if (!page) return views;
    auto& picker = *page->calendarPicker_;
    // The direction is added as a number of days: 1 moves to the next day, -1 to the day before,
    // and 0 keeps the date. The lists are then filled around the new date, so the middle one again
    // holds the current day and the same three tables can be handed back after any number of
    // turns.
    if (direction != 0) {
      picker.setDate(picker.calendar().dateByAddingDays(picker.highlightedDate(), direction), picker.currentState(), true,
                     false);
    }
    page->loadAllNewDataFromDBWithDate(picker.highlightedDate());
    for (const auto& t : page->tables_) views.push_back(t);
    return views;
  });
  // Paging starts switched off; calendarPickerDidSetState switches it on when the calendar folds
  // to the week and off when it unfolds.
  cycleScrollView_->scrollView()->setScrollEnabled(false);
  // The pager's pan is a scroll view's pan like the lists': over the month grid the same rule settles it.
  cycleScrollView_->scrollView()->panGestureRecognizer()->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(me));
  view()->addSubview(cycleScrollView_);
}

void KRMemoryViewController::viewWillDisappear(bool animated) {
  KRSecondViewController::viewWillDisappear(animated);
  stopAllAudios();
}

void KRMemoryViewController::stopAllAudios() {
  for (const auto& table : tables_) KRNoteCell::stopAudios(*table);
}

// The lists are silenced together, so a recording started in one does not play over one in
// another.
void KRMemoryViewController::willBeginAudio(const ui::IndexPath& /*indexPath*/) { stopAllAudios(); }

// List i gets the date moved by i - 1 days of 86400 seconds: list 0 the day before, list 1 the
// date itself and list 2 the day after. A list that already showed its day keeps its scroll
// position.
void KRMemoryViewController::loadAllNewDataFromDBWithDate(const fnd::Date& date) {
  for (int i = 0; i < 3; ++i) {
    const auto& table = tables_[std::size_t(i)];
    const auto& source = *table->oneDayDataSource();
    // The source is held by reference, so the day number has to be copied before the load; read
    // after it, the same field gives the new day.
    const int before = source.oneDayMemory().dateNumber;
    table->oneDayDataSource()->loadNewDataFromDBWithDate(date.dateByAddingTimeInterval(86400.0 * (i - 1)));
    if (source.oneDayMemory().dateNumber == before) continue;
    // A new day starts at its header: a list left scrolled down another day's cards would show only the space past
    // this day's end, and a load-more begun there belongs to that day.
    table->setContentOffset({0, 0}, false);
    stopBottom(*table);
  }
  // Lists that kept their day are drawn again as well, because their rows were read afresh.
  for (const auto& t : tables_) t->reloadData();
}

void KRMemoryViewController::loadMoreDataFromDB(const KROneDayMemoryTableView::Ptr& table) {
  if (!table) return;
  const auto& source = table->oneDayDataSource();
  const auto after = source->cursor();
  // With no cursor there is no place to read on from, but the spinner is already running and has
  // to be stopped.
  if (!after) {
    stopBottom(*table);
    return;
  }
  // The day and the cursor travel with the read. By the time the rows arrive, the list may show
  // another day, so appendMore gets both back and its answer decides whether the table is drawn
  // again.
  const int day = source->oneDayMemory().dateNumber;
  std::weak_ptr<KROneDayMemoryTableView> weakTable = table;
  const auto cursor = *after;
  // The store is read off the main queue to keep scrolling smooth, while the data source and the
  // table are touched only back on the main one. The table is held weakly and may be gone by then.
  fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::Background)->async([weakTable, day, cursor] {
    auto rows = KRMemoryOneDayDataSource::readMore(day, cursor);
    fnd::DispatchQueue::mainQueue()->async([weakTable, day, cursor, rows = std::move(rows)]() mutable {
      const auto t = weakTable.lock();
      if (!t) return;
      if (t->oneDayDataSource()->appendMore(day, cursor, std::move(rows))) t->reloadData();
      // Stopped whether or not the rows were taken.
      stopBottom(*t);
    });
  });
}

void KRMemoryViewController::reloadData() {
  // May be called from any thread: off the main one it queues itself there and returns, so the
  // redraw then happens later than the call.
  if (!fnd::Thread::isMainThread()) {
    std::weak_ptr<KRMemoryViewController> weak = self();
    fnd::DispatchQueue::mainQueue()->async([weak] {
      if (auto page = weak.lock()) page->reloadData();
    });
    return;
  }
  for (const auto& t : tables_) t->reloadData();
  updateCalender();
}

void KRMemoryViewController::updateCalender() {
  // Before viewDidLoad there is no picker and the call does nothing.
  if (calendarPicker_) calendarPicker_->updateStateAnimated(false, false);
}

void KRMemoryViewController::createNote(const std::vector<std::shared_ptr<KRRestNote>>& notes) {
  // Any of the three lists may show the day concerned, so the notes are offered to each.
  for (const auto& t : tables_) t->oneDayDataSource()->createNote(notes);
  reloadData();
}

void KRMemoryViewController::deleteNote(const QVariantList& ids) {
  for (const auto& t : tables_) t->oneDayDataSource()->deleteNote(ids);
  reloadData();
}

void KRMemoryViewController::createFavorite(const std::vector<std::shared_ptr<KRRestFavorite>>& favorites) {
  // An empty list would change nothing, so the redraw of the tables and the calendar is spared.
  if (favorites.empty()) return;
  for (const auto& t : tables_) t->oneDayDataSource()->createFavorite(favorites);
  reloadData();
}

void KRMemoryViewController::deleteFavorite(const QVariantList& ids) {
  if (ids.isEmpty()) return;
  for (const auto& t : tables_) t->oneDayDataSource()->deleteFavorite(ids);
  reloadData();
}

// A creation carries its objects under "models" and a deletion just the numbers under "ids". A
// missing operation or type reads as 0, and a pair that matches no branch is ignored.
void KRMemoryViewController::receiveNotification(const fnd::Notification& notification) {
  const int operation = NSNotification_KRNotification::operation(notification).value_or(0);
  const int type = NSNotification_KRNotification::type(notification).value_or(0);
  const auto& info = notification.userInfo();
  if (operation == KRRefreshOperationCreated && type == KRRefreshTypeNote) {
    createNote(modelsOf<KRRestNote>(info));
  } else if (operation == KRRefreshOperationCreated && type == KRRefreshTypeAnniversary) {
    createFavorite(modelsOf<KRRestFavorite>(info));
  } else if (operation == KRRefreshOperationDeleted && type == KRRefreshTypeNote) {
    deleteNote(info.value(QStringLiteral("ids")).toList());
  } else if (operation == KRRefreshOperationDeleted && type == KRRefreshTypeAnniversary) {
    deleteFavorite(info.value(QStringLiteral("ids")).toList());
  } else if (operation == KRRefreshOperationReload) {
    // A new birthday, start date or a fresh sync: the days are read again and the marks redrawn.
    for (const auto& t : tables_) t->oneDayDataSource()->reloadData();
    reloadData();
  }
}

void KRMemoryViewController::onSignificantTimeChange(const fnd::Notification&) {
  const fnd::Date now = fnd::Date(fnd::Clock::now());
  // The hour is the whole part of the seconds since local midnight divided by 3600, written with
  // two digits: 5 seconds past midnight gives "00", and 13:30 gives 48600 / 3600 = 13.5, so "13".
  const QString hour = QStringLiteral("%1").arg(static_cast<int>(
      (now.timeIntervalSince1970() - NSDate_Extension::getDateZeroTime(now).timeIntervalSince1970()) / 3600), 2, 10,
      QLatin1Char('0'));
  KRLOG(6, "UI", "significant time change at %1", hour);
  // The system also announces other changes of the clock or time zone. Only one in the first hour
  // of the day moves the calendar to the new date, so the day being read is not lost at other
  // times.
  if (hour == QLatin1String("00") && calendarPicker_) calendarPicker_->setSelectedDate(now, false);
}

// With the week showing, a touch on a list that rests at its top counts as one on the calendar,
// which lets a pull down there unfold the month. Once the list is scrolled, say to offset 30, the
// same touch belongs to the list.
bool KRMemoryViewController::beganOnCalendar(bool insideCalendar, double listOffsetY, int calendarState) {
  if (insideCalendar) return true;
  return listOffsetY <= 0 && calendarState == KRCalendarPickerStateWeek;
}

// The month folds on an upward pan that began off the calendar, and the week unfolds on a downward
// pan that counts as begun on it. Other combinations leave the calendar as it is.
bool KRMemoryViewController::panGoesToCalendar(int calendarState, bool touchedCalendar, int direction) {
  if (calendarState == KRCalendarPickerStateMonth) {
    return !touchedCalendar && direction == KRDirectionPanGestureRecognizer::kUp;
  }
  return touchedCalendar && direction == KRDirectionPanGestureRecognizer::kDown;
}

void KRMemoryViewController::panGesture(KRDirectionPanGestureRecognizer& pan) {
  if (!calendarPicker_) return;
  const int direction = directionOf(pan);
  const int state = calendarPicker_->currentState();
  const bool began = pan.state() == ui::GestureRecognizerState::Began;
  const bool horizontal = direction == KRDirectionPanGestureRecognizer::kRight ||
                          direction == KRDirectionPanGestureRecognizer::kLeft;
  // In the week state a sideways pan is the pager's to use.
  if (horizontal && state == KRCalendarPickerStateWeek && began) return;
  if (began) {
    const auto parent = calendarPicker_->superview();
    const ui::Point p = pan.locationInView(parent.get());
    // Decided at the start and kept for the whole gesture, because the calendar's frame and the
    // list's offset can change while the finger moves.
    touchedCalendar_ = beganOnCalendar(calendarPicker_->frame().contains(p), tableView()->contentOffset().y, state);
  }
  if (panGoesToCalendar(state, touchedCalendar_, direction)) calendarPicker_->handlePanGesture(pan);
}

void KRMemoryViewController::back() {
  // From the week, going back first unfolds the month; the screen is left only when the month
  // already shows.
  if (calendarPicker_ && calendarPicker_->currentState() != KRCalendarPickerStateMonth) {
    KRHttpHooks::event(QStringLiteral("4_calendar_unfold"), QString());
    calendarPicker_->setState(KRCalendarPickerStateMonth, true);
    return;
  }
  KRSecondViewController::back();
}

// This count and the mark below are read from the store at every call and not cached here, so
// asking the calendar to update is enough to show a change.
int KRMemoryViewController::calendarPickerNumberOfEventsForDate(KRCalendarPicker&, const fnd::Date& date, int) {
  return KRMemoryQueries::eventsOnDay(date);
}

int KRMemoryViewController::calendarPickerMarkTypeForDate(KRCalendarPicker&, const fnd::Date& date, int) {
  return KRMemoryQueries::markTypeForDate(date);
}

// The height is passed in because the picker's own frame need not have it yet. The pager takes the
// space that is left: a picker at 50 growing to 300 in a view 700 high gives the pager a top of
// 350 and a height of 350.
void KRMemoryViewController::calendarPickerAnimateNewHeight(KRCalendarPicker& picker, double height) {
  if (!cycleScrollView_) return;
  const double top = picker.frame().minY() + height;
  cycleScrollView_->setFrame({0, top, picker.bounds().width(), view()->bounds().height() - top});
}

void KRMemoryViewController::calendarPickerDidSetState(KRCalendarPicker&, int state, int old) {
  if (!cycleScrollView_) return;
  // A change counts only between month and week; being set to the state it already had neither
  // switches the paging nor sends an event.
  const bool folded = old == KRCalendarPickerStateMonth && state == KRCalendarPickerStateWeek;
  const bool unfolded = old == KRCalendarPickerStateWeek && state == KRCalendarPickerStateMonth;
  if (!folded && !unfolded) return;
  cycleScrollView_->scrollView()->setScrollEnabled(folded);
  stopBottom(*tableView());
  KRHttpHooks::event(folded ? QStringLiteral("4_calendar_mode_up") : QStringLiteral("4_calendar_mode_down"), QString());
}

void KRMemoryViewController::calendarPickerDateSelected(KRCalendarPicker&, const fnd::Date& date, int) {
  KRHttpHooks::event(QStringLiteral("4_calendar_someday"), QString());
  loadAllNewDataFromDBWithDate(date);
}

// The delegate methods receive the base table type. For a table that is not a day list this gives
// null, and the callers fall back to no height, no header or no action.
KROneDayMemoryTableView* KRMemoryViewController::tableOf(ui::TableView& tableView) const {
  return dynamic_cast<KROneDayMemoryTableView*>(&tableView);
}

std::optional<double> KRMemoryViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
  const auto* t = tableOf(tableView);
  return t ? std::optional<double>(t->oneDayDataSource()->heightForRow(indexPath.row)) : std::nullopt;
}

std::optional<double> KRMemoryViewController::heightForHeaderInSection(ui::TableView&, int) {
  return KRMemoryHeaderView::kHeight;
}

ui::View::Ptr KRMemoryViewController::viewForHeaderInSection(ui::TableView& tableView, int) {
  auto* t = tableOf(tableView);
  return t ? t->oneDayDataSource()->viewForHeader(tableView) : nullptr;
}

// Does nothing for a null screen or outside a navigation controller, so callers need not check
// either.
void KRMemoryViewController::push(const ui::ViewController::Ptr& screen) {
  const auto nav = navigationController();
  if (screen && nav) nav->pushViewController(screen, true);
}

void KRMemoryViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  auto* t = tableOf(tableView);
  if (!t) return;
  const auto& day = t->oneDayDataSource()->oneDayMemory();
  // On a day with an anniversary, row 0 is the anniversary and opens its editor, which is given
  // the day alone. The other rows are looked up as notes, and one without a note opens nothing.
  if (day.favorite && indexPath.row == 0) {
    auto editor = std::make_shared<KRMemoryOperationViewController>();
    editor->setSelectedDate(NSDate_Extension::dateFromNumber(day.dateNumber));
    push(editor);
    return;
  }
  const auto* row = t->oneDayDataSource()->noteRowAt(indexPath.row);
  if (row && row->note) push(KRNoteDetailViewController::initWithNoteId(row->note->id()));
}

void KRMemoryViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  if (&scrollView != tableView().get()) return;
  const ui::Point offset = scrollView.contentOffset();
  // The list may not be pulled below its top, where a downward drag is meant for the calendar. If
  // this reset calls back here, the offset is 0 and nothing more happens.
  if (offset.y < 0) scrollView.setContentOffset({offset.x, 0}, false);
}

bool KRMemoryViewController::shouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer& a,
                                                                                ui::GestureRecognizer& b) {
  // In the week state pans may run together, since panGesture itself picks out those meant for the
  // calendar.
  if (!calendarPicker_ || calendarPicker_->currentState() != KRCalendarPickerStateMonth) return true;
  // Over the month grid the fold's pan and a scroll view's own pan never run together: the fold's direction says
  // which gives way.
  auto* direction = dynamic_cast<KRDirectionPanGestureRecognizer*>(&a);
  ui::GestureRecognizer* other = &b;
  // The pair can come in either order, so the fold's pan is looked for in both places.
  if (!direction) {
    direction = dynamic_cast<KRDirectionPanGestureRecognizer*>(&b);
    other = &a;
  }
  if (!direction || !isScrollViewPan(*other)) return false;
  const int fails = monthRuleFails(directionOf(*direction));
  // Refusing to run together would still let one of the two win by chance of timing, so the loser
  // is failed outright.
  if (fails & kFailsScrollPan) other->setState(ui::GestureRecognizerState::Failed);
  if (fails & kFailsFoldPan) direction->setState(ui::GestureRecognizerState::Failed);
  return false;
}

// The result is a set of bits, so a downward pan can fail both recognisers at once. Up leaves the
// fold's pan alive, which panGoesToCalendar then admits if the touch began off the calendar; left
// leaves the scroll view's.
int KRMemoryViewController::monthRuleFails(int direction) {
  switch (direction) {
    case KRDirectionPanGestureRecognizer::kUp:
    case KRDirectionPanGestureRecognizer::kRight:
      return kFailsScrollPan;
    case KRDirectionPanGestureRecognizer::kLeft:
      return kFailsFoldPan;
    case KRDirectionPanGestureRecognizer::kDown:
      return kFailsScrollPan | kFailsFoldPan;
    default:
      return 0;
  }
}

int KRMemoryViewController::directionOf(KRDirectionPanGestureRecognizer& pan) {
  // The pan begins before its recogniser settles on this sequence's direction: the travel so far tells it.
  const auto state = pan.state();
  if (!pan.firstRecognizer() && pan.direction() != KRDirectionPanGestureRecognizer::kUndecided &&
      state != ui::GestureRecognizerState::Possible && state != ui::GestureRecognizerState::Began) {
    return pan.direction();
  }
  const ui::Point t = pan.translationInView(nullptr);
  // With y growing downwards, a travel of (-3, 5) reads as down and (-8, 5) as left. Equal
  // distances count as vertical, so no travel at all reads as down. The result is therefore never
  // kUndecided, on this path or the one above.
  if (std::abs(t.y) >= std::abs(t.x)) {
    return t.y < 0 ? KRDirectionPanGestureRecognizer::kUp : KRDirectionPanGestureRecognizer::kDown;
  }
  return t.x < 0 ? KRDirectionPanGestureRecognizer::kLeft : KRDirectionPanGestureRecognizer::kRight;
}

// Having a scroll view is not enough: the recogniser must be that view's own pan, so a tap on a
// list, for instance, does not count.
bool KRMemoryViewController::isScrollViewPan(ui::GestureRecognizer& recognizer) {
  auto* scrollView = dynamic_cast<ui::ScrollView*>(recognizer.view().get());
  return scrollView && scrollView->panGestureRecognizer().get() == &recognizer;
}

bool KRMemoryViewController::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) {
  // The platform asks a starting pan's peers only after it has begun, and would begin a pan that the month's rule
  // fails over the other one: such a pan does not begin at all.
  if (pan_ && calendarPicker_ && calendarPicker_->currentState() == KRCalendarPickerStateMonth) {
    // The direction is read from the fold's pan even when a scroll view's pan is asking, because
    // the month's rule is stated in terms of the fold.
    const int fails = monthRuleFails(directionOf(*pan_));
    if (&recognizer == pan_.get() && (fails & kFailsFoldPan)) return false;
    if (isScrollViewPan(recognizer) && (fails & kFailsScrollPan)) return false;
  }
  for (const auto& t : tables_) {
    if (t->panGestureRecognizer().get() == &recognizer) {
      const ui::Point v = static_cast<ui::PanGestureRecognizer&>(recognizer).velocityInView(nullptr);
      const ui::Point d = static_cast<ui::PanGestureRecognizer&>(recognizer).translationInView(nullptr);
      // Speed and travel are added, so a slow pan is still judged by the way it has gone. With
      // speed (30, 40) and travel (2, 6) the sums are 46 down against 32 across, and the list's
      // pan begins; a tie also goes to the list.
      return std::abs(v.y) + std::abs(d.y) >= std::abs(v.x) + std::abs(d.x);
    }
  }
  return true;
}

void KRMemoryViewController::memoryHeaderViewClicked(KRMemoryHeaderView& header) {
  KRHttpHooks::event(QStringLiteral("4_memory_add_favorite"), QString());
  auto editor = std::make_shared<KRMemoryOperationViewController>();
  // The three lists have headers of their own for different days, so the date comes from the
  // header that was tapped and not from the calendar.
  editor->setSelectedDate(header.date());
  push(editor);
}
