#pragma once

#include "Classes/memories/KRMemoryCycleScrollView.h"
#include "Classes/memories/KRMemoryOneDayDataSource.h"
#include "Classes/memories/KROneDayMemoryTableView.h"

#include "Classes/notes/KRNoteCell.h"
#include "Classes/shell/widgets/KRDirectionPanGestureRecognizer.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Libraries/calendar-picker/KRCalendarPicker.h"

#include "Platform/Foundation/Notification.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <array>
#include <memory>

// The couple's memories one day at a time: the calendar on top (a month grid unfolded, one week row folded) and
// the three-page day pager under it with the lists of the day before, the chosen day and the day after. A
// vertical pan folds and unfolds the calendar; only while it is folded do the lists page sideways.
class KRMemoryViewController final : public KRSecondViewController,
                                     public KRCalendarPickerDelegateProtocol,
                                     public KRCalendarPickerDataSourceProtocol,
                                     public ui::TableViewDelegate,
                                     public ui::GestureRecognizerDelegate,
                                     public KRMemoryHeaderViewDelegate,
                                     public KRNoteCellDelegate {
 public:
  static constexpr double kCalendarTop = 64;
  static constexpr double kCalendarHeight = 253;

  KRMemoryViewController();
  ~KRMemoryViewController() override;

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  [[nodiscard]] const KRCalendarPicker::Ptr& calendarPicker() const { return calendarPicker_; }
  [[nodiscard]] const KRMemoryCycleScrollView::Ptr& cycleScrollView() const { return cycleScrollView_; }
  [[nodiscard]] const std::shared_ptr<KRDirectionPanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
  // The previous, chosen and next day's lists, left to right.
  [[nodiscard]] const KROneDayMemoryTableView::Ptr& tableView(int index) const { return tables_.at(std::size_t(index)); }
  [[nodiscard]] const KROneDayMemoryTableView::Ptr& tableView() const { return tables_[1]; }
  [[nodiscard]] bool touchedCalendar() const { return touchedCalendar_; }

  // Which side of the pan decides: a pan that begins on the calendar, or on a week row's list at its top, counts
  // as touching the calendar; a month folds by pulling up below it, a week unfolds by pulling down on it.
  [[nodiscard]] static bool beganOnCalendar(bool insideCalendar, double listOffsetY, int calendarState);
  [[nodiscard]] static bool panGoesToCalendar(int calendarState, bool touchedCalendar, int direction);

  void loadAllNewDataFromDBWithDate(const fnd::Date& date);
  void loadMoreDataFromDB(const KROneDayMemoryTableView::Ptr& table);
  // Reloads the three lists and redraws the calendar's counts and marks, on the main thread.
  void reloadData();
  void updateCalender();
  void createNote(const std::vector<std::shared_ptr<KRRestNote>>& notes);
  void deleteNote(const QVariantList& ids);
  void createFavorite(const std::vector<std::shared_ptr<KRRestFavorite>>& favorites);
  void deleteFavorite(const QVariantList& ids);
  void receiveNotification(const fnd::Notification& notification);
  void onSignificantTimeChange(const fnd::Notification& notification);
  void panGesture(KRDirectionPanGestureRecognizer& pan);
  // Unfolds a folded calendar; leaves the page only from the month grid.
  void back();
  // Stops the voice of every card the three lists show, so a day paged away cannot keep playing.
  void stopAllAudios();
  void willBeginAudio(const ui::IndexPath& indexPath) override;

  // Calendar.
  int calendarPickerNumberOfEventsForDate(KRCalendarPicker& picker, const fnd::Date& date, int state) override;
  int calendarPickerMarkTypeForDate(KRCalendarPicker& picker, const fnd::Date& date, int state) override;
  void calendarPickerAnimateNewHeight(KRCalendarPicker& picker, double height) override;
  void calendarPickerDidSetState(KRCalendarPicker& picker, int state, int old) override;
  void calendarPickerDateSelected(KRCalendarPicker& picker, const fnd::Date& date, int state) override;

  // Lists.
  std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
  ui::View::Ptr viewForHeaderInSection(ui::TableView& tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  bool shouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer& a, ui::GestureRecognizer& b) override;
  bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;
  // The pan's direction in this touch sequence, from its travel while the recogniser has not settled on one.
  [[nodiscard]] static int directionOf(KRDirectionPanGestureRecognizer& pan);
  [[nodiscard]] static bool isScrollViewPan(ui::GestureRecognizer& recognizer);
  // Over the month grid, which of the fold's pan and a scroll view's pan gives way for the fold's direction: up
  // and right the scroll view's, left the fold's, down both.
  static constexpr int kFailsScrollPan = 1;
  static constexpr int kFailsFoldPan = 2;
  [[nodiscard]] static int monthRuleFails(int direction);

  void memoryHeaderViewClicked(KRMemoryHeaderView& header) override;

 private:
  [[nodiscard]] std::shared_ptr<KRMemoryViewController> self();
  [[nodiscard]] KROneDayMemoryTableView* tableOf(ui::TableView& tableView) const;
  void push(const ui::ViewController::Ptr& screen);

  KRCalendarPicker::Ptr calendarPicker_;
  std::shared_ptr<KRDirectionPanGestureRecognizer> pan_;
  KRMemoryCycleScrollView::Ptr cycleScrollView_;
  std::array<KROneDayMemoryTableView::Ptr, 3> tables_;
  bool touchedCalendar_ = false;
  std::vector<fnd::NotificationCenter::ObserverId> observers_;
};
