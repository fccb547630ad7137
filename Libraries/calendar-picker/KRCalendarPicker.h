#pragma once

#include "Libraries/calendar-picker/KRCalendarPickerProtocols.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/SwipeGestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <vector>

// The memory page's calendar: a 60-point header (title "yyyy.MM ▼", the today button "今" and the weekday
// names) over either one week row (state 1) or the month grid (state 2). Every change of state or period is
// drawn by changeStateTo, which builds the new grid in a fresh tile view and animates from the old one; while a
// change is drawn the picker takes no touches and refuses further changes. The grid of each state comes from
// its date provider, the tiles from the style provider, the dots and marks from the data source.
class KRCalendarPicker final : public ui::View,
                               public KRCalendarPickerDateOwner,
                               public ui::GestureRecognizerDelegate {
 public:
  using Ptr = std::shared_ptr<KRCalendarPicker>;
  using ProviderPtr = std::shared_ptr<KRCalendarPickerDateProviderProtocol>;
  using Tile = std::shared_ptr<ui::Control>;
  // The date panel the title opens: shown with the highlighted date, it calls exactly one of done (with the
  // chosen date) or dismiss. The owner installs it, since the panel belongs to the program's shell.
  using DatePanel = std::function<void(const fnd::Date& date, std::function<void(const fnd::Date&)> done,
                                       std::function<void()> dismiss)>;

  static constexpr double kHeaderHeight = 60;
  static constexpr int kCoverViewTag = 1111;

  // With the default style, weekdays and days providers; state 2 at the current date.
  [[nodiscard]] static Ptr create(const ui::Rect& frame = {});
  [[nodiscard]] static Ptr create(const ui::Rect& frame, std::shared_ptr<KRCalendarPickerStyleProviderProtocol> style,
                                  ProviderPtr weekdays, ProviderPtr days);
  explicit KRCalendarPicker(const ui::Rect& frame);
  ~KRCalendarPicker() override;

  [[nodiscard]] std::shared_ptr<KRCalendarPickerDelegateProtocol> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRCalendarPickerDelegateProtocol> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] std::shared_ptr<KRCalendarPickerDataSourceProtocol> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<KRCalendarPickerDataSourceProtocol> dataSource);
  [[nodiscard]] bool bottomExpanding() const { return bottomExpanding_; }
  void setBottomExpanding(bool on) { bottomExpanding_ = on; }
  [[nodiscard]] bool swipeNavigationEnabled() const { return swipeNavigationEnabled_; }
  void setSwipeNavigationEnabled(bool on) { swipeNavigationEnabled_ = on; }
  [[nodiscard]] const std::shared_ptr<KRCalendarPickerStyleProviderProtocol>& styleProvider() const {
    return styleProvider_;
  }
  void setStyleProvider(std::shared_ptr<KRCalendarPickerStyleProviderProtocol> provider);
  [[nodiscard]] const ProviderPtr& weekdaysProvider() const { return weekdaysProvider_; }
  void setWeekdaysProvider(ProviderPtr provider);
  [[nodiscard]] const ProviderPtr& daysProvider() const { return daysProvider_; }
  void setDaysProvider(ProviderPtr provider);
  [[nodiscard]] const fnd::Calendar& calendar() const { return calendar_; }
  void setCalendar(const fnd::Calendar& calendar);
  [[nodiscard]] int currentState() const { return currentState_; }
  [[nodiscard]] int previousState() const { return previousState_; }
  // The animation code of the last change that was drawn.
  [[nodiscard]] int lastAnimation() const { return lastAnimation_; }
  [[nodiscard]] fnd::Date selectedDate() const override { return selectedDate_; }
  void setSelectedDate(const fnd::Date& date) { selectedDate_ = date; }
  void setSelectedDate(const fnd::Date& date, bool animated);
  [[nodiscard]] fnd::Date highlightedDate() const override { return highlightedDate_; }
  void setHighlightedDate(const fnd::Date& date) { setHighlightedDate(date, true); }
  void setHighlightedDate(const fnd::Date& date, bool needCallback);
  void setDatePanel(DatePanel panel) { datePanel_ = std::move(panel); }

  [[nodiscard]] ProviderPtr providerForState(int state) const;
  [[nodiscard]] ProviderPtr currentProvider() const { return providerForState(currentState_); }
  // Weekdays then days; a missing one is null.
  [[nodiscard]] std::vector<ProviderPtr> providers() const { return {weekdaysProvider_, daysProvider_}; }

  void setState(int state, bool animated);
  void setDate(const fnd::Date& date, int state, bool animated, bool needCallback);
  void updateStateAnimated(bool animated, bool needCallback = true);
  void changeStateTo(int to, int from, int animation, int canDiffuse);
  void updateButtonsForProvider(const ProviderPtr& provider, int to);
  void updateButtonsForProvider(const ProviderPtr& provider, int state, const ui::View::Ptr& view);
  void updateDotsForProvider(const ProviderPtr& provider);
  void updateColumnNamesForProvider(const ProviderPtr& provider);
  void updateTitleForProvider(const ProviderPtr& provider);
  void updateHighlightMark(bool animated);
  void backToToday();
  void showDatePicker();
  // Moves on to the next provider's state (the week row opens the month); nothing at the last.
  void titleClicked();
  void setHighlightedDelayed(const Tile& tile) { tile->setHighlighted(true); }
  void setHighlightedAndSelectedDate(const fnd::Date& date, bool animated);
  // The owner forwards every call of its fold or unfold pan here, beginning with the began call.
  void handlePanGesture(ui::PanGestureRecognizer& pan);

  // The views, for owners and tests.
  [[nodiscard]] const std::vector<std::vector<Tile>>& controls() const { return controls_; }
  [[nodiscard]] const std::vector<std::shared_ptr<ui::Label>>& columnLabels() const { return columnLabels_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& dateSelectLabel() const { return dateSelectLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& todayButton() const { return todayButton_; }
  [[nodiscard]] const ui::View::Ptr& mainTileView() const { return mainTileView_; }
  [[nodiscard]] const ui::View::Ptr& oldTileView() const { return oldTileView_; }
  [[nodiscard]] const ui::View::Ptr& nowTileView() const { return nowTileView_; }
  [[nodiscard]] const Tile& highlightedControl() const { return highlightedControl_; }
  [[nodiscard]] const Tile& selectedControl() const { return selectedControl_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& highlightedMarkView() const { return highlightedMarkView_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& gradientBar() const { return gradientBar_; }
  [[nodiscard]] const std::shared_ptr<ui::TapGestureRecognizer>& tapGesture();
  [[nodiscard]] const std::shared_ptr<ui::SwipeGestureRecognizer>& swipeUpGesture();
  [[nodiscard]] const std::shared_ptr<ui::SwipeGestureRecognizer>& swipeDownGesture();
  [[nodiscard]] const std::shared_ptr<ui::SwipeGestureRecognizer>& swipeLeftGesture();
  [[nodiscard]] const std::shared_ptr<ui::SwipeGestureRecognizer>& swipeRightGesture();

  // Step s of the grid for a number of columns at the current width.
  [[nodiscard]] double stepForColumns(int columns) const;
  // The week row of the highlighted date in its month, 1-based (w).
  [[nodiscard]] int highlightedWeekOfMonth() const;

  bool shouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&, ui::GestureRecognizer&) override {
    return true;
  }
  bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

 private:
  void initWithProviders(std::shared_ptr<KRCalendarPickerStyleProviderProtocol> style, ProviderPtr weekdays,
                         ProviderPtr days);
  [[nodiscard]] Ptr self() { return std::static_pointer_cast<KRCalendarPicker>(sharedView()); }
  void adopt(const ProviderPtr& provider);
  void tapDetected(ui::GestureRecognizer& tap);
  void switchStateWithControl(const Tile& tile, const fnd::Date& date);
  void anySwiped(ui::SwipeGestureRecognizer& swipe);
  void moveHighlightTo(const Tile& tile);
  void animationDidStop();
  void makeTileArea();
  [[nodiscard]] std::shared_ptr<ui::SwipeGestureRecognizer>& swipe(std::shared_ptr<ui::SwipeGestureRecognizer>& slot,
                                                                  unsigned direction);
  [[nodiscard]] ui::View::Ptr makeTileView(double height) const;
  [[nodiscard]] bool isSameWeek(const fnd::Date& a, const fnd::Date& b) const;
  [[nodiscard]] bool isSameMonth(const fnd::Date& a, const fnd::Date& b) const;
  void tellHeight(double height);
  void panEnded(bool fold, bool complete, int other, double s, double weekHeight, double monthHeight,
                double destinedHeight);
  [[nodiscard]] ui::Color mainTextColor() const;

  std::weak_ptr<KRCalendarPickerDelegateProtocol> delegate_;
  std::weak_ptr<KRCalendarPickerDataSourceProtocol> dataSource_;
  bool bottomExpanding_ = true;
  bool swipeNavigationEnabled_ = true;
  std::shared_ptr<KRCalendarPickerStyleProviderProtocol> styleProvider_;
  ProviderPtr weekdaysProvider_;
  ProviderPtr daysProvider_;
  fnd::Calendar calendar_;
  int currentState_ = 0;
  int previousState_ = 0;
  int lastAnimation_ = 0;
  fnd::Date selectedDate_;
  fnd::Date highlightedDate_;
  std::shared_ptr<ui::SwipeGestureRecognizer> swipeDownGesture_, swipeUpGesture_, swipeLeftGesture_,
      swipeRightGesture_;
  std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
  std::vector<std::vector<Tile>> controls_;
  std::vector<std::shared_ptr<ui::Label>> columnLabels_;
  std::shared_ptr<ui::Label> dateSelectLabel_;
  std::shared_ptr<ui::Button> todayButton_;
  ui::View::Ptr mainTileView_, oldTileView_, nowTileView_;
  Tile highlightedControl_, selectedControl_;
  std::shared_ptr<ui::ImageView> highlightedMarkView_;
  std::shared_ptr<ui::ImageView> gradientBar_;
  DatePanel datePanel_;

  // The fold and unfold pan.
  ui::Point originalPoint_;
  ui::Point beginCenter_;
  ui::Point destinedCenter_;
  ui::Rect originMainTileFrame_;
  ui::Rect destinedMainTileFrame_;
  ui::View::Ptr coverView_;
};
