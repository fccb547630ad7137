#pragma once

// The exchangeable pieces of the calendar picker: who owns its dates, who hears about it, who answers per day,
// who makes the tiles and who computes the grid of each state.

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Text/Font.h"

#include <QString>

#include <memory>
#include <optional>

class KRCalendarPicker;

// States: 1 the week row (folded), 2 the month grid (unfolded).
enum : int { KRCalendarPickerStateWeek = 1, KRCalendarPickerStateMonth = 2 };

// Control-state bits of a day; the platform's highlighted, disabled and selected values.
enum : unsigned {
  KRCalendarControlHighlighted = ui::ControlStateHighlighted,
  KRCalendarControlDisabled = ui::ControlStateDisabled,
  KRCalendarControlSelected = ui::ControlStateSelected,
};

// Tile types.
enum : int { KRCalendarTileOrdinary = 1, KRCalendarTileToday = 2, KRCalendarTileWeekend = 3 };

// Mark type bits.
enum : int { KRCalendarMarkDay = 1, KRCalendarMarkBirthday = 4 };

// Animation codes; 94–99 unfold onto week w (100 − w), 101–106 fold from week w (100 + w).
enum : int {
  KRCalendarAnimationNone = 0,
  KRCalendarAnimationFade = 1,
  KRCalendarAnimationZoomIn = 2,
  KRCalendarAnimationZoomOut = 3,
  KRCalendarAnimationScrollUp = 4,
  KRCalendarAnimationScrollDown = 5,
  KRCalendarAnimationScrollLeft = 6,
  KRCalendarAnimationScrollRight = 7,
};

class KRCalendarPickerDateOwner {
 public:
  virtual ~KRCalendarPickerDateOwner() = default;
  [[nodiscard]] virtual fnd::Date selectedDate() const = 0;
  [[nodiscard]] virtual fnd::Date highlightedDate() const = 0;
};

// Every call is optional: the defaults do nothing, and shouldSetState allows every change.
class KRCalendarPickerDelegateProtocol {
 public:
  virtual ~KRCalendarPickerDelegateProtocol() = default;
  virtual void calendarPickerAnimateNewHeight(KRCalendarPicker& picker, double height) {}
  [[nodiscard]] virtual bool calendarPickerShouldSetState(KRCalendarPicker& picker, int to, int from) { return true; }
  virtual void calendarPickerWillSetState(KRCalendarPicker& picker, int to, int from) {}
  virtual void calendarPickerDidSetState(KRCalendarPicker& picker, int state, int old) {}
  virtual void calendarPickerDateSelected(KRCalendarPicker& picker, const fnd::Date& date, int state) {}
  virtual void calendarPickerTitleDidChanged(KRCalendarPicker& picker, const QString& title) {}
};

class KRCalendarPickerDataSourceProtocol {
 public:
  virtual ~KRCalendarPickerDataSourceProtocol() = default;
  [[nodiscard]] virtual int calendarPickerNumberOfEventsForDate(KRCalendarPicker& picker, const fnd::Date& date,
                                                                int state) = 0;
  [[nodiscard]] virtual int calendarPickerMarkTypeForDate(KRCalendarPicker& picker, const fnd::Date& date,
                                                          int state) = 0;
};

class KRCalendarPickerStyleProviderProtocol {
 public:
  virtual ~KRCalendarPickerStyleProviderProtocol() = default;
  // A ready tile, taken from the provider's pool or made.
  [[nodiscard]] virtual std::shared_ptr<ui::Control> calendarPickerTile(KRCalendarPicker& picker, int state, int type,
                                                                      const QString& title) = 0;
  virtual void calendarPickerPostUpdateForCellView(KRCalendarPicker& picker, ui::Control& tile, unsigned controlState,
                                                   int events, int markType, int state) = 0;
  [[nodiscard]] virtual ui::Color textColor() = 0;
  [[nodiscard]] virtual ui::Color holidayTextColor() = 0;
  [[nodiscard]] virtual ui::Color gradientBarColor() = 0;
  [[nodiscard]] virtual ui::Font columnFont() = 0;
  [[nodiscard]] virtual ui::Font tileTitleFont() = 0;
  [[nodiscard]] virtual ui::Font tileDotFont() = 0;
};

class KRCalendarPickerDateProviderProtocol {
 public:
  virtual ~KRCalendarPickerDateProviderProtocol() = default;
  [[nodiscard]] virtual int canDiffuse() const = 0;
  [[nodiscard]] virtual int animationForPrev() const = 0;
  [[nodiscard]] virtual int animationForNext() const = 0;
  [[nodiscard]] virtual int animationForZoomInToProvider(const KRCalendarPickerDateProviderProtocol* other) const = 0;
  [[nodiscard]] virtual int animationForZoomOutToProvider(const KRCalendarPickerDateProviderProtocol* other) const = 0;
  [[nodiscard]] virtual fnd::Date dateForPrevAnimation() const = 0;
  [[nodiscard]] virtual fnd::Date dateForNextAnimation() const = 0;
  [[nodiscard]] virtual int rowsCount() const = 0;
  [[nodiscard]] virtual int columnsCount() const = 0;
  [[nodiscard]] virtual QString columnName(int column) const = 0;
  [[nodiscard]] virtual QString titleText() const = 0;
  [[nodiscard]] virtual fnd::Date dateForRowAndColumn(int row, int column) const = 0;
  [[nodiscard]] virtual QString labelForDate(const fnd::Date& date) const = 0;
  [[nodiscard]] virtual unsigned controlStateForDate(const fnd::Date& date) const = 0;
  [[nodiscard]] QString labelForRowAndColumn(int row, int column) const {
    return labelForDate(dateForRowAndColumn(row, column));
  }
  [[nodiscard]] unsigned controlStateForRowAndColumn(int row, int column) const {
    return controlStateForDate(dateForRowAndColumn(row, column));
  }
  [[nodiscard]] virtual std::shared_ptr<KRCalendarPickerDateOwner> dateOwner() const = 0;
  virtual void setDateOwner(std::weak_ptr<KRCalendarPickerDateOwner> owner) = 0;
  [[nodiscard]] virtual const fnd::Calendar& calendar() const = 0;
  virtual void setCalendar(const fnd::Calendar& calendar) = 0;
  // The first and last instant of the period shown; none when the provider has no period.
  [[nodiscard]] virtual std::optional<fnd::Date> mainDateBegin() const { return std::nullopt; }
  [[nodiscard]] virtual std::optional<fnd::Date> mainDateEnd() const { return std::nullopt; }
};
