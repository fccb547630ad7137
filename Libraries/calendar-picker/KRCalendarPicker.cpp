#include "Libraries/calendar-picker/KRCalendarPicker.h"

#include "Libraries/calendar-picker/KRCalendarPickerDefaultDaysProvider.h"
#include "Libraries/calendar-picker/KRCalendarPickerDefaultStyleProvider.h"
#include "Libraries/calendar-picker/KRCalendarPickerDefaultWeekdaysProvider.h"
#include "Libraries/calendar-picker/KRCalendarSkin.h"
#include "Libraries/calendar-picker/UIMyButton.h"

#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Text/AttributedString.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kChangeDuration = 0.3;
constexpr double kPreFadeDuration = 0.1;
constexpr double kMarkDuration = 0.25;
constexpr double kPanSpringDuration = 0.25;
constexpr double kPanThreshold = 0.3;
constexpr double kPanFlickSpeed = 700;
constexpr double kPanScreenShare = 0.8;

void logEvent(const char* name) { clients::AnalyticsClient::shared().event(QString::fromLatin1(name)); }

// Models whose dots are worked out in the same turn as the grid; slower or unknown ones get them a turn later.
bool dotsAtOnce() {
  static const QRegularExpression model(QStringLiteral("^(iPhone|iPod|iPad)(\\d+),(\\d+)$"));
  const auto m = model.match(fnd::Device::modelIdentifier());
  if (!m.hasMatch()) return false;
  const QString family = m.captured(1);
  const int major = m.captured(2).toInt();
  const int minor = m.captured(3).toInt();
  if (family == QLatin1String("iPad")) return true;
  if (family == QLatin1String("iPod")) return major == 5 && minor == 1;
  const int code = major * 100 + minor;
  return code >= 401 && code <= 702;
}

// A swipe's direction against a provider's move code.
bool animationEqualsDirection(int code, unsigned direction) {
  switch (code) {
    case KRCalendarAnimationScrollUp: return direction == ui::SwipeGestureRecognizerDirectionDown;
    case KRCalendarAnimationScrollDown: return direction == ui::SwipeGestureRecognizerDirectionUp;
    case KRCalendarAnimationScrollLeft: return direction == ui::SwipeGestureRecognizerDirectionRight;
    case KRCalendarAnimationScrollRight: return direction == ui::SwipeGestureRecognizerDirectionLeft;
    default: return false;
  }
}

ui::Point offsetCenter(const ui::View::Ptr& v, double dx, double dy) { return {v->center().x + dx, v->center().y + dy}; }

}  // namespace

KRCalendarPicker::Ptr KRCalendarPicker::create(const ui::Rect& frame) {
  return create(frame, std::make_shared<KRCalendarPickerDefaultStyleProvider>(),
                std::make_shared<KRCalendarPickerDefaultWeekdaysProvider>(),
                std::make_shared<KRCalendarPickerDefaultDaysProvider>());
}

KRCalendarPicker::Ptr KRCalendarPicker::create(const ui::Rect& frame,
                                               std::shared_ptr<KRCalendarPickerStyleProviderProtocol> style,
                                               ProviderPtr weekdays, ProviderPtr days) {
  auto picker = std::make_shared<KRCalendarPicker>(frame);
  picker->initWithProviders(std::move(style), std::move(weekdays), std::move(days));
  return picker;
}

KRCalendarPicker::KRCalendarPicker(const ui::Rect& frame) : ui::View(frame), calendar_(fnd::Calendar::current()) {}

KRCalendarPicker::~KRCalendarPicker() { UIMyButton::stateSizeImageDict().clear(); }

void KRCalendarPicker::initWithProviders(std::shared_ptr<KRCalendarPickerStyleProviderProtocol> style,
                                         ProviderPtr weekdays, ProviderPtr days) {
  setBackgroundColor(ui::Color::white());
  selectedDate_ = fnd::Date::now();
  setHighlightedDate(selectedDate_);
  setStyleProvider(std::move(style));
  setWeekdaysProvider(std::move(weekdays));
  setDaysProvider(std::move(days));
  setCalendar(fnd::Calendar::current());
  setState(KRCalendarPickerStateMonth, false);
  addGestureRecognizer(tapGesture());
}

// --- properties -------------------------------------------------------------------------------------------

void KRCalendarPicker::adopt(const ProviderPtr& provider) {
  if (!provider) return;
  provider->setDateOwner(std::weak_ptr<KRCalendarPickerDateOwner>(self()));
  provider->setCalendar(calendar_);
}

void KRCalendarPicker::setDataSource(std::weak_ptr<KRCalendarPickerDataSourceProtocol> dataSource) {
  dataSource_ = std::move(dataSource);
  if (superview()) updateStateAnimated(true);
}

void KRCalendarPicker::setStyleProvider(std::shared_ptr<KRCalendarPickerStyleProviderProtocol> provider) {
  styleProvider_ = std::move(provider);
  if (superview()) updateStateAnimated(true);
}

void KRCalendarPicker::setWeekdaysProvider(ProviderPtr provider) {
  weekdaysProvider_ = std::move(provider);
  adopt(weekdaysProvider_);
  if (currentState_ == KRCalendarPickerStateWeek && superview()) updateStateAnimated(true);
}

void KRCalendarPicker::setDaysProvider(ProviderPtr provider) {
  daysProvider_ = std::move(provider);
  adopt(daysProvider_);
  if (currentState_ == KRCalendarPickerStateMonth && superview()) updateStateAnimated(true);
}

void KRCalendarPicker::setCalendar(const fnd::Calendar& calendar) {
  calendar_ = calendar;
  for (const auto& p : providers()) {
    if (p) p->setCalendar(calendar_);
  }
  if (currentState_ == KRCalendarPickerStateWeek || currentState_ == KRCalendarPickerStateMonth) {
    updateStateAnimated(true);
  }
}

void KRCalendarPicker::setSelectedDate(const fnd::Date& date, bool animated) {
  setSelectedDate(date);
  updateStateAnimated(animated);
}

KRCalendarPicker::ProviderPtr KRCalendarPicker::providerForState(int state) const {
  if (state == KRCalendarPickerStateWeek) return weekdaysProvider_;
  if (state == KRCalendarPickerStateMonth) return daysProvider_;
  return nullptr;
}

double KRCalendarPicker::stepForColumns(int columns) const {
  return std::floor((bounds().width() + 2) / std::max(columns, 1));
}

int KRCalendarPicker::highlightedWeekOfMonth() const {
  const auto h = calendar_.components(highlightedDate_);
  const int lead = KRCalendarPickerDefaultDaysProvider::daysFromFirstWeekday(h.weekday - h.day + 1,
                                                                            calendar_.firstWeekday());
  return (lead + h.day - 1) / 7 + 1;
}

ui::Color KRCalendarPicker::mainTextColor() const {
  return KRCalendarSkin::colorWithKey(QStringLiteral("kSkinMainTextColor"), ui::Color::fromHex(0x616161));
}

// --- dates and states -------------------------------------------------------------------------------------

void KRCalendarPicker::setHighlightedDate(const fnd::Date& date, bool needCallback) {
  const double t = date.timeIntervalSince1970();
  highlightedDate_ = fnd::Date(t - std::fmod(t, 60.0));
  if (auto provider = currentProvider()) updateTitleForProvider(provider);
  auto me = self();
  fnd::DispatchQueue::mainQueue()->async([me] { me->updateHighlightMark(true); });
  if ((currentState_ == KRCalendarPickerStateWeek || currentState_ == KRCalendarPickerStateMonth) && needCallback &&
      delegate()) {
    fnd::DispatchQueue::mainQueue()->async([me] {
      if (auto d = me->delegate()) d->calendarPickerDateSelected(*me, me->highlightedDate_, me->currentState_);
    });
  }
}

void KRCalendarPicker::setState(int state, bool animated) {
  int code = 0;
  int diffuse = 0;
  if (animated) {
    const auto current = currentProvider();
    const auto target = providerForState(state);
    if (state == currentState_) {
      code = KRCalendarAnimationFade;
      diffuse = target ? target->canDiffuse() : 0;
    } else if (current && state > currentState_) {
      code = current->animationForZoomOutToProvider(target.get());
    } else if (current && state < currentState_) {
      code = current->animationForZoomInToProvider(target.get());
    }
  }
  setHighlightedDate(highlightedDate_, false);
  changeStateTo(state, currentState_, code, diffuse);
}

bool KRCalendarPicker::isSameMonth(const fnd::Date& a, const fnd::Date& b) const {
  const auto ca = calendar_.components(a);
  const auto cb = calendar_.components(b);
  return ca.year == cb.year && ca.month == cb.month;
}

bool KRCalendarPicker::isSameWeek(const fnd::Date& a, const fnd::Date& b) const {
  // Weeks begin on the calendar's first weekday.
  const auto weekStart = [this](const fnd::Date& d) {
    const int back = KRCalendarPickerDefaultDaysProvider::daysFromFirstWeekday(calendar_.components(d).weekday,
                                                                              calendar_.firstWeekday());
    return calendar_.startOfDay(calendar_.dateByAddingDays(d, -back));
  };
  return weekStart(a) == weekStart(b);
}

void KRCalendarPicker::setDate(const fnd::Date& date, int state, bool animated, bool needCallback) {
  const auto provider = currentProvider();
  if (state == currentState_ && provider &&
      ((state == KRCalendarPickerStateMonth && isSameMonth(date, highlightedDate_)) ||
       (state == KRCalendarPickerStateWeek && isSameWeek(date, highlightedDate_)))) {
    // Only the tile of that very day may take the highlight: a neighbouring month's tile with the same day
    // number is a different day. A grey day of the week row belongs to another month, whose tiles are
    // coloured otherwise, so the row is redrawn for it as a tap on it would.
    Tile found;
    bool grey = false;
    for (std::size_t i = 0; i < controls_.size() && !found; ++i) {
      for (std::size_t j = 0; j < controls_[i].size(); ++j) {
        const auto& tile = controls_[i][j];
        if (state == KRCalendarPickerStateMonth && !tile->isEnabled()) continue;
        if (!calendar_.isDateInSameDay(provider->dateForRowAndColumn(int(i), int(j)), date)) continue;
        found = tile;
        grey = !tile->isEnabled();
        break;
      }
    }
    if (!found) return;
    if (!grey) {
      setHighlightedDate(date, needCallback);
      moveHighlightTo(found);
      return;
    }
  }
  int code = 0;
  if (animated) {
    code = KRCalendarAnimationFade;
    const auto begin = provider ? provider->mainDateBegin() : std::nullopt;
    const auto end = provider ? provider->mainDateEnd() : std::nullopt;
    if (begin && end) {
      if (date < *begin) {
        code = provider->animationForPrev();
      } else if (date > *end) {
        code = provider->animationForNext();
      }
    }
  }
  setHighlightedDate(date, needCallback);
  changeStateTo(state, currentState_, code, 0);
}

void KRCalendarPicker::updateStateAnimated(bool animated, bool needCallback) {
  setState(currentState_, animated);
  if (needCallback) {
    if (auto d = delegate()) d->calendarPickerDateSelected(*this, highlightedDate_, currentState_);
  }
  updateHighlightMark(true);
}

void KRCalendarPicker::moveHighlightTo(const Tile& tile) {
  if (highlightedControl_) highlightedControl_->setHighlighted(false);
  tile->setHighlighted(true);
  highlightedControl_ = tile;
  if (oldTileView_) {
    if (selectedControl_) oldTileView_->bringSubviewToFront(selectedControl_);
    oldTileView_->bringSubviewToFront(tile);
  }
}

// --- drawing a change ---------------------------------------------------------------------------------------

ui::View::Ptr KRCalendarPicker::makeTileView(double height) const {
  auto view = std::make_shared<ui::View>(ui::Rect(0, 0, mainTileView_->bounds().width(), height));
  view->setContentMode(ui::ContentMode::Center);
  view->setAutoresizesSubviews(false);
  view->setClipsToBounds(true);
  view->setOpaque(false);
  return view;
}

void KRCalendarPicker::makeTileArea() {
  const ui::Rect f = frame();
  mainTileView_ = std::make_shared<ui::View>(ui::Rect(0, kHeaderHeight, f.width(), f.height() - kHeaderHeight));
  mainTileView_->setUserInteractionEnabled(false);
  mainTileView_->setClipsToBounds(true);
  mainTileView_->setBackgroundColor(ui::Color::white());
  addSubview(mainTileView_);
  addGestureRecognizer(swipeDownGesture());
  addGestureRecognizer(swipeUpGesture());
  addGestureRecognizer(swipeLeftGesture());
  addGestureRecognizer(swipeRightGesture());
}

void KRCalendarPicker::tellHeight(double height) {
  if (auto d = delegate()) d->calendarPickerAnimateNewHeight(*this, height);
}

void KRCalendarPicker::changeStateTo(int to, int from, int animation, int canDiffuse) {
  if (!isUserInteractionEnabled()) return;
  setUserInteractionEnabled(false);
  if (auto d = delegate()) {
    if (!d->calendarPickerShouldSetState(*this, to, from)) {
      setUserInteractionEnabled(true);
      return;
    }
    d->calendarPickerWillSetState(*this, to, from);
  }
  const auto provider = providerForState(to);
  if (!provider) {
    setUserInteractionEnabled(true);
    return;
  }
  lastAnimation_ = animation;
  const int rows = provider->rowsCount();
  const int columns = provider->columnsCount();
  const double s = stepForColumns(columns);
  if (!mainTileView_) makeTileArea();
  if (!gradientBar_) {
    gradientBar_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, bounds().width(), kHeaderHeight));
    gradientBar_->setBackgroundColor(styleProvider_ ? styleProvider_->gradientBarColor() : ui::Color::white());
    addSubview(gradientBar_);
    updateColumnNamesForProvider(provider);
  }
  if (!nowTileView_) nowTileView_ = makeTileView(rows * s + 1);
  updateButtonsForProvider(provider, to);
  updateTitleForProvider(provider);

  const ui::Rect f = frame();
  const double newHeight = rows * s + kHeaderHeight;
  const double newY = bottomExpanding_ ? f.origin.y : f.origin.y + f.height() - newHeight;
  const ui::Rect newFrame(f.origin.x, newY, f.width(), newHeight);
  const ui::Rect newArea(0, kHeaderHeight, f.width(), newHeight - kHeaderHeight);
  const auto oldView = oldTileView_;
  const auto newView = nowTileView_;

  if (animation == KRCalendarAnimationNone) {
    setFrame(newFrame);
    mainTileView_->setFrame(newArea);
    if (f.height() != newHeight) tellHeight(newHeight);
    mainTileView_->addSubview(newView);
    previousState_ = currentState_;
    currentState_ = to;
    updateHighlightMark(false);
    animationDidStop();
    return;
  }

  const bool scroll = animation >= KRCalendarAnimationScrollUp && animation <= KRCalendarAnimationScrollRight;
  const bool unfold = animation >= 94 && animation <= 99;
  const bool fold = animation >= 101 && animation <= 106;
  double delay = 0;
  int k = 0;
  // The old grid may be missing only before the first change has been drawn.
  const ui::View::Ptr old = oldView ? oldView : makeTileView(0);
  const double d = canDiffuse;
  if (scroll) {
    newView->setAlpha(0);
    mainTileView_->addSubview(newView);
    switch (animation) {
      case KRCalendarAnimationScrollUp:
        newView->setCenter({old->center().x, newView->center().y + 1 - newView->frame().height() + d * s});
        break;
      case KRCalendarAnimationScrollDown:
        newView->setCenter({old->center().x, newView->center().y - 1 + old->frame().height() - d * s});
        break;
      case KRCalendarAnimationScrollLeft:
        newView->setCenter({old->center().x - 1 - newView->frame().width() + d * s, newView->center().y});
        break;
      default:
        newView->setCenter({old->center().x + 1 + old->frame().width() - d * s, newView->center().y});
        break;
    }
    auto area = mainTileView_;
    ui::ViewAnimation::animateWithDuration(kPreFadeDuration, [area, newView] {
      area->bringSubviewToFront(newView);
      newView->setAlpha(1);
    });
    delay = kPreFadeDuration;
  } else if (unfold) {
    mainTileView_->insertSubview(newView, 0);
    const auto shown = providerForState(currentState_);
    k = (100 - animation) - ((shown ? shown->rowsCount() : 1) - 1) / 2;
    newView->setCenter(offsetCenter(newView, 0, -(k - 1) * s));
  } else if (fold) {
    mainTileView_->insertSubview(newView, 0);
    k = animation - (rows - 1) / 2 - 100;
    newView->setCenter(offsetCenter(newView, 0, (k - 1) * s));
  } else {
    newView->setAlpha(0);
    mainTileView_->insertSubview(newView, 0);
  }
  if (canDiffuse == 0) {
    newView->setAlpha(1);
    old->setAlpha(1);
  }

  auto me = self();
  auto area = mainTileView_;
  ui::ViewAnimation::animateWithDuration(
      kChangeDuration, delay, ui::ViewAnimationOptionCurveEaseInOut,
      [&] {
        if (canDiffuse >= 1) {
          newView->setAlpha(1);
          if (!scroll) old->setAlpha(0);
        }
        setFrame(newFrame);
        mainTileView_->setFrame(newArea);
        if (f.height() != newHeight) tellHeight(newHeight);
        switch (animation) {
          case KRCalendarAnimationZoomIn:
            newView->setTransform(ui::AffineTransform::identity());
            newView->setFrame(area->bounds());
            break;
          case KRCalendarAnimationZoomOut:
            if (highlightedControl_) {
              old->setCenter(highlightedControl_->center());
              const ui::Size tile = highlightedControl_->bounds().size;
              old->setTransform(ui::AffineTransform::makeScale(tile.width / old->frame().width(),
                                                                tile.height / old->frame().height()));
            }
            break;
          case KRCalendarAnimationScrollUp:
            newView->setCenter({area->bounds().midX(), area->bounds().midY()});
            old->setCenter(offsetCenter(old, 0, newView->frame().height() - 1 - d * s));
            break;
          case KRCalendarAnimationScrollDown:
            newView->setCenter({area->bounds().midX(), area->bounds().midY()});
            old->setCenter(offsetCenter(old, 0, -(old->frame().height() - 1 - d * s)));
            break;
          case KRCalendarAnimationScrollLeft:
            newView->setCenter({area->bounds().midX(), area->bounds().midY()});
            old->setCenter(offsetCenter(old, 1 + newView->frame().width() - d * s, 0));
            break;
          case KRCalendarAnimationScrollRight:
            newView->setCenter({area->bounds().midX(), area->bounds().midY()});
            old->setCenter(offsetCenter(old, -(1 + old->frame().width() - d * s), 0));
            break;
          default:
            if (unfold) {
              newView->setFrame(ui::Rect(0, 0, newView->bounds().width(), newView->bounds().height()));
              old->setCenter(offsetCenter(old, 0, (k - 1) * s));
            } else if (fold) {
              old->setCenter(offsetCenter(old, 0, -(k - 1) * s));
              newView->setCenter({newView->bounds().width() / 2, newView->bounds().height() / 2});
            }
            break;
        }
      },
      [me](bool) { me->animationDidStop(); });
  newView->setNeedsDisplay();
  previousState_ = currentState_;
  currentState_ = to;
}

void KRCalendarPicker::animationDidStop() {
  if (oldTileView_) oldTileView_->removeFromSuperview();
  oldTileView_ = nowTileView_;
  nowTileView_.reset();
  if (currentState_ != previousState_) {
    if (auto d = delegate()) d->calendarPickerDidSetState(*this, currentState_, previousState_);
  }
  setUserInteractionEnabled(true);
}

void KRCalendarPicker::updateButtonsForProvider(const ProviderPtr& provider, int to) {
  selectedControl_.reset();
  highlightedControl_.reset();
  controls_.clear();
  if (!styleProvider_) return;
  const int rows = provider->rowsCount();
  const int columns = provider->columnsCount();
  const double w = bounds().width();
  const double s = stepForColumns(columns);
  for (int i = 0; i < rows; ++i) {
    auto& row = controls_.emplace_back();
    for (int j = 0; j < columns; ++j) {
      const fnd::Date date = provider->dateForRowAndColumn(i, j);
      const unsigned cs = provider->controlStateForDate(date);
      const int weekday = calendar_.components(date).weekday;
      const int type = calendar_.isDateInSameDay(date, selectedDate_) ? KRCalendarTileToday
                       : (weekday == 1 || weekday == 7)               ? KRCalendarTileWeekend
                                                                       : KRCalendarTileOrdinary;
      auto tile = styleProvider_->calendarPickerTile(*this, currentState_, type, provider->labelForDate(date));
      const double width = s + 1 + (j == columns - 1 ? w + 1 - columns * s : 0);
      tile->setFrame(ui::Rect(s * j - 1, s * i, width, s + 1));
      tile->setEnabled(!(cs & KRCalendarControlDisabled));
      tile->setSelected((cs & KRCalendarControlSelected) != 0);
      tile->setHighlighted((cs & KRCalendarControlHighlighted) != 0);
      if (tile->isSelected()) selectedControl_ = tile;
      if (tile->isHighlighted()) highlightedControl_ = tile;
      nowTileView_->addSubview(tile);
      row.push_back(tile);
    }
  }
  if (dataSource()) {
    auto me = self();
    if (to == KRCalendarPickerStateWeek && dotsAtOnce()) {
      updateDotsForProvider(provider);
    } else if (to == KRCalendarPickerStateWeek || to == KRCalendarPickerStateMonth) {
      fnd::RunLoop::main().post([me, provider] { me->updateDotsForProvider(provider); });
    }
  }
  if (selectedControl_) nowTileView_->bringSubviewToFront(selectedControl_);
  if (highlightedControl_) nowTileView_->bringSubviewToFront(highlightedControl_);
}

void KRCalendarPicker::updateButtonsForProvider(const ProviderPtr& provider, int state, const ui::View::Ptr& view) {
  if (!styleProvider_) return;
  const int rows = provider->rowsCount();
  const int columns = provider->columnsCount();
  const double w = bounds().width();
  const double s = stepForColumns(columns);
  const fnd::Date now = fnd::Date::now();
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const fnd::Date date = provider->dateForRowAndColumn(i, j);
      const unsigned cs = provider->controlStateForDate(date);
      const int weekday = calendar_.components(date).weekday;
      const int type = calendar_.isDateInSameDay(date, now)         ? KRCalendarTileToday
                       : (weekday == 1 || weekday == 7)              ? KRCalendarTileWeekend
                                                                      : KRCalendarTileOrdinary;
      auto tile = styleProvider_->calendarPickerTile(*this, state, type, provider->labelForDate(date));
      const double width = s + 1 + (j == columns - 1 ? w + 1 - columns * s : 0);
      tile->setFrame(ui::Rect(s * j - 1, s * i, width, s + 1));
      tile->setEnabled(!(cs & KRCalendarControlDisabled));
      tile->setSelected((cs & KRCalendarControlSelected) != 0);
      tile->setHighlighted((cs & KRCalendarControlHighlighted) != 0);
      view->addSubview(tile);
    }
  }
}

void KRCalendarPicker::updateDotsForProvider(const ProviderPtr& provider) {
  const auto source = dataSource();
  if (!source || !styleProvider_) return;
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    for (std::size_t j = 0; j < controls_[i].size(); ++j) {
      const fnd::Date date = provider->dateForRowAndColumn(int(i), int(j));
      const unsigned cs = provider->controlStateForDate(date);
      const int events = source->calendarPickerNumberOfEventsForDate(*this, date, currentState_);
      const int mark = source->calendarPickerMarkTypeForDate(*this, date, currentState_);
      styleProvider_->calendarPickerPostUpdateForCellView(*this, *controls_[i][j], cs, events, mark, currentState_);
    }
  }
  if (nowTileView_) nowTileView_->setNeedsDisplay();
}

void KRCalendarPicker::updateColumnNamesForProvider(const ProviderPtr& provider) {
  for (const auto& label : columnLabels_) label->removeFromSuperview();
  columnLabels_.clear();
  const int columns = provider->columnsCount();
  const double w = bounds().width();
  for (int i = 0; i < columns; ++i) {
    QString name = provider->columnName(i);
    if (name.isNull()) continue;
    if (name.startsWith(QStringLiteral("周"))) name.remove(0, 1);
    auto label = std::make_shared<ui::Label>(ui::Rect(std::floor(i * w / columns), 42, w / columns, 12));
    label->setText(name);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    label->setShadowOffset({0, 1});
    if (styleProvider_) {
      label->setFont(styleProvider_->columnFont());
      label->setTextColor(styleProvider_->textColor());
    }
    // As high as the font's line, on the middle of the 12-point row, so the names' feet show.
    const double height = std::max(12.0, std::ceil(label->font().lineHeight()));
    label->setFrame(ui::Rect(std::floor(i * w / columns), 42 + (12 - height) / 2, w / columns, height));
    addSubview(label);
    columnLabels_.push_back(label);
  }
}

void KRCalendarPicker::updateTitleForProvider(const ProviderPtr& provider) {
  if (!dateSelectLabel_) {
    dateSelectLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 0, 200, 44));
    dateSelectLabel_->setTextColor(mainTextColor());
    dateSelectLabel_->setTextAlignment(ui::TextAlignment::Left);
    dateSelectLabel_->setUserInteractionEnabled(true);
    std::weak_ptr<KRCalendarPicker> weak = self();
    dateSelectLabel_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
      if (auto me = weak.lock()) me->showDatePicker();
    }));
    addSubview(dateSelectLabel_);
  }
  const QString title = provider->titleText();
  const QString text = QStringLiteral("%1 ▼").arg(title);
  ui::AttributedString attributed(text, ui::TextAttributes(ui::Font::systemFontOfSize(20), mainTextColor()));
  attributed.addAttributes(ui::TextAttributes(ui::Font::systemFontOfSize(10)), int(text.size()) - 1, 1);
  dateSelectLabel_->setAttributedText(attributed);

  if (!todayButton_) {
    todayButton_ = std::make_shared<ui::Button>(ui::Rect(bounds().width() - 50, -5, 50, 50), ui::ButtonType::System);
    todayButton_->titleLabel()->setFont(ui::Font::systemFontOfSize(20));
    std::weak_ptr<KRCalendarPicker> weak = self();
    todayButton_->addTarget(
        weak, [weak](ui::Control&) { if (auto me = weak.lock()) me->backToToday(); }, ui::ControlEventTouchUpInside);
    todayButton_->setTitleColor(mainTextColor(), ui::ControlStateNormal);
    addSubview(todayButton_);
  }
  todayButton_->setTitle(QStringLiteral("今"), ui::ControlStateNormal);
  if (auto d = delegate()) d->calendarPickerTitleDidChanged(*this, title);
}

void KRCalendarPicker::updateHighlightMark(bool animated) {
  if (!mainTileView_ || !highlightedControl_) return;
  const auto tile = highlightedControl_;
  if (!highlightedMarkView_) {
    highlightedMarkView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, tile->frame().width() / 2, 5));
    highlightedMarkView_->setBackgroundColor(mainTextColor());
  }
  mainTileView_->addSubview(highlightedMarkView_);
  const ui::Point target{tile->center().x, tile->center().y + (tile->frame().height() - 5) / 2 - 0.5 - 6};
  if (animated) {
    auto mark = highlightedMarkView_;
    ui::ViewAnimation::animateWithDuration(kMarkDuration, [mark, target] { mark->setCenter(target); });
  } else {
    highlightedMarkView_->setCenter(target);
  }
}

void KRCalendarPicker::backToToday() {
  logEvent("4_calendar_back_today");
  setDate(fnd::Date::now(), currentState_, true, true);
}

void KRCalendarPicker::showDatePicker() {
  if (!datePanel_) return;
  ui::StatusBar::shared().setStyle(ui::StatusBarStyle::Default, true);
  dateSelectLabel_->setUserInteractionEnabled(false);
  logEvent("4_calendar_select_date");
  std::weak_ptr<KRCalendarPicker> weak = self();
  datePanel_(
      highlightedDate_,
      [weak](const fnd::Date& chosen) {
        auto me = weak.lock();
        if (!me) return;
        logEvent("4_calendar_select_date_ok");
        me->setDate(chosen, me->currentState_, true, true);
        me->dateSelectLabel_->setUserInteractionEnabled(true);
        ui::StatusBar::shared().setStyle(ui::StatusBarStyle::LightContent, true);
      },
      [weak] {
        auto me = weak.lock();
        if (!me) return;
        me->dateSelectLabel_->setUserInteractionEnabled(true);
        ui::StatusBar::shared().setStyle(ui::StatusBarStyle::LightContent, true);
      });
}

void KRCalendarPicker::titleClicked() {
  const auto all = providers();
  const auto at = std::find(all.begin(), all.end(), currentProvider());
  if (at != all.end() && at + 1 != all.end()) setState(currentState_ + 1, true);
}

void KRCalendarPicker::setHighlightedAndSelectedDate(const fnd::Date& date, bool animated) {
  setSelectedDate(date);
  setHighlightedDate(date);
  updateStateAnimated(animated);
}

// --- touches ----------------------------------------------------------------------------------------------

const std::shared_ptr<ui::TapGestureRecognizer>& KRCalendarPicker::tapGesture() {
  if (!tapGesture_) {
    std::weak_ptr<KRCalendarPicker> weak = self();
    tapGesture_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& r) {
      if (auto me = weak.lock()) me->tapDetected(r);
    });
    tapGesture_->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self()));
  }
  return tapGesture_;
}

std::shared_ptr<ui::SwipeGestureRecognizer>& KRCalendarPicker::swipe(std::shared_ptr<ui::SwipeGestureRecognizer>& slot,
                                                                     unsigned direction) {
  if (!slot) {
    std::weak_ptr<KRCalendarPicker> weak = self();
    slot = std::make_shared<ui::SwipeGestureRecognizer>([weak](ui::GestureRecognizer& r) {
      if (auto me = weak.lock()) me->anySwiped(static_cast<ui::SwipeGestureRecognizer&>(r));
    });
    slot->setDirection(direction);
    slot->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self()));
    slot->setCancelsTouchesInView(true);
    slot->requireGestureRecognizerToFail(tapGesture());
  }
  return slot;
}

const std::shared_ptr<ui::SwipeGestureRecognizer>& KRCalendarPicker::swipeDownGesture() {
  return swipe(swipeDownGesture_, ui::SwipeGestureRecognizerDirectionUp);
}
const std::shared_ptr<ui::SwipeGestureRecognizer>& KRCalendarPicker::swipeUpGesture() {
  return swipe(swipeUpGesture_, ui::SwipeGestureRecognizerDirectionDown);
}
const std::shared_ptr<ui::SwipeGestureRecognizer>& KRCalendarPicker::swipeLeftGesture() {
  return swipe(swipeLeftGesture_, ui::SwipeGestureRecognizerDirectionLeft);
}
const std::shared_ptr<ui::SwipeGestureRecognizer>& KRCalendarPicker::swipeRightGesture() {
  return swipe(swipeRightGesture_, ui::SwipeGestureRecognizerDirectionRight);
}

bool KRCalendarPicker::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) {
  // The header's own controls keep their touches, as a button does over a tap recogniser on the phone.
  if (&recognizer != tapGesture_.get()) return true;
  const auto view = touch.view();
  return !(view && ((todayButton_ && view->isDescendantOfView(todayButton_.get())) ||
                    (dateSelectLabel_ && view->isDescendantOfView(dateSelectLabel_.get()))));
}

void KRCalendarPicker::tapDetected(ui::GestureRecognizer& tap) {
  if (!mainTileView_) return;
  const auto provider = currentProvider();
  if (!provider) return;
  const ui::Point p = mainTileView_->convertPointFromView(tap.locationInView(this), this);
  const auto grid = controls_;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    for (std::size_t j = 0; j < grid[i].size(); ++j) {
      if (grid[i][j]->frame().contains(p)) {
        switchStateWithControl(grid[i][j], provider->dateForRowAndColumn(int(i), int(j)));
      }
    }
  }
}

void KRCalendarPicker::switchStateWithControl(const Tile& tile, const fnd::Date& date) {
  const auto provider = currentProvider();
  if (!provider) return;
  bool before = false;
  bool after = false;
  const auto begin = provider->mainDateBegin();
  const auto end = provider->mainDateEnd();
  if (begin && end) {
    before = date < *begin;
    after = date > *end;
    if (!before && !after && !tile->isEnabled()) before = after = true;
  }
  if (before || after) {
    setHighlightedDate(date);
    const int code = before && after ? KRCalendarAnimationFade
                     : before        ? provider->animationForPrev()
                                     : provider->animationForNext();
    changeStateTo(currentState_, currentState_, code, provider->canDiffuse());
    return;
  }
  if (tile->isHighlighted()) {
    logEvent("4_calendar_segue_in");
    const auto all = providers();
    const auto index = std::find(all.begin(), all.end(), provider) - all.begin();
    if (index >= 1) {
      setState(currentState_ - 1, true);
    } else if (currentState_ == KRCalendarPickerStateWeek) {
      setState(currentState_ + 1, true);
    }
    return;
  }
  setHighlightedDate(date);
  moveHighlightTo(tile);
}

void KRCalendarPicker::anySwiped(ui::SwipeGestureRecognizer& swipe) {
  if (!swipeNavigationEnabled_) return;
  const auto provider = currentProvider();
  if (!provider) return;
  const int prev = provider->animationForPrev();
  const int next = provider->animationForNext();
  if (animationEqualsDirection(prev, swipe.direction())) {
    setHighlightedDate(provider->dateForPrevAnimation(), true);
    changeStateTo(currentState_, currentState_, prev, provider->canDiffuse());
  }
  if (animationEqualsDirection(next, swipe.direction())) {
    setHighlightedDate(provider->dateForNextAnimation(), true);
    changeStateTo(currentState_, currentState_, next, provider->canDiffuse());
  }
}

// --- fold and unfold by pan ---------------------------------------------------------------------------------

void KRCalendarPicker::handlePanGesture(ui::PanGestureRecognizer& pan) {
  const ui::Point p = pan.locationInView(nullptr);
  const int current = currentState_;
  const int other = current == KRCalendarPickerStateMonth ? KRCalendarPickerStateWeek : KRCalendarPickerStateMonth;
  const auto otherProvider = providerForState(other);
  const auto provider = currentProvider();
  if (!otherProvider || !provider || !mainTileView_) return;
  const int rows = otherProvider->rowsCount();
  const double s = stepForColumns(otherProvider->columnsCount());
  const bool fold = current == KRCalendarPickerStateMonth;
  const double scale = kPanScreenShare * ui::Screen::mainScreen().bounds().height();
  const double weekHeight = rows * s + kHeaderHeight;
  const double monthHeight = originMainTileFrame_.origin.y + originMainTileFrame_.height();
  const double destinedHeight = destinedMainTileFrame_.origin.y + destinedMainTileFrame_.height();

  switch (pan.state()) {
    case ui::GestureRecognizerState::Began: {
      setUserInteractionEnabled(false);
      // The finger's travel counts from where it went down: the pan begins only once the finger has moved a few
      // points, as far as one move of a coarse pointer, and that part of the pull counts too.
      originalPoint_ = p - pan.translationInView(nullptr);
      originMainTileFrame_ = mainTileView_->frame();
      int a = 0;
      if (other > current) {
        a = provider->animationForZoomOutToProvider(otherProvider.get());
      } else if (other < current) {
        a = provider->animationForZoomInToProvider(otherProvider.get());
      }
      if (fold) {
        beginCenter_ = mainTileView_->center();
        const int k = -((rows - 1) / 2);
        destinedCenter_ = {mainTileView_->center().x, mainTileView_->center().y - s * (a + k - 101)};
      } else {
        coverView_ = std::make_shared<ui::View>(ui::Rect(0, 0, mainTileView_->bounds().width(), rows * s + 1));
        coverView_->setTag(kCoverViewTag);
        coverView_->setContentMode(ui::ContentMode::Center);
        coverView_->setAutoresizesSubviews(false);
        coverView_->setClipsToBounds(true);
        coverView_->setOpaque(false);
        updateButtonsForProvider(otherProvider, other, coverView_);
        const double h = rows * s + kHeaderHeight + 1;
        const ui::Rect f = frame();
        setFrame(ui::Rect(f.origin.x, bottomExpanding_ ? f.origin.y : f.origin.y + f.height() - h, f.width(), h));
        destinedMainTileFrame_ = ui::Rect(0, kHeaderHeight, bounds().width(), h - kHeaderHeight);
        if (oldTileView_) {
          mainTileView_->insertSubviewBelow(coverView_, oldTileView_);
        } else {
          mainTileView_->insertSubview(coverView_, 0);
        }
        mainTileView_->setFrame(destinedMainTileFrame_);
        destinedCenter_ = mainTileView_->center();
        const int k = -((provider->rowsCount() - 1) / 2);
        const double dy = s * ((99 - a) + k);
        mainTileView_->setCenter(offsetCenter(mainTileView_, 0, -dy));
        if (oldTileView_) oldTileView_->setCenter(offsetCenter(oldTileView_, 0, dy));
        if (highlightedMarkView_) highlightedMarkView_->setCenter(offsetCenter(highlightedMarkView_, 0, dy));
        beginCenter_ = mainTileView_->center();
      }
      break;
    }
    case ui::GestureRecognizerState::Changed: {
      const double r = (originalPoint_.y - p.y) / scale;
      const double progress = std::clamp(fold ? r : -r, 0.0, 1.0);
      mainTileView_->setCenter({destinedCenter_.x, beginCenter_.y + progress * (destinedCenter_.y - beginCenter_.y)});
      if (fold) {
        tellHeight(weekHeight + (1 - progress) * (monthHeight - weekHeight));
      } else {
        tellHeight((s + kHeaderHeight) + progress * (destinedHeight - (s + kHeaderHeight)));
      }
      break;
    }
    case ui::GestureRecognizerState::Ended:
    case ui::GestureRecognizerState::Cancelled:
    case ui::GestureRecognizerState::Failed: {
      const double r = (originalPoint_.y - p.y) / scale;
      const double progress = std::max(0.0, std::min(1.0, fold ? r : -r));
      const double v = pan.velocityInView(nullptr).y;
      const bool complete =
          fold ? ((progress > kPanThreshold && v < 0) || (progress <= kPanThreshold && v < -kPanFlickSpeed))
               : ((progress > kPanThreshold && v > 0) || (progress <= kPanThreshold && v > kPanFlickSpeed));
      panEnded(fold, complete, other, s, weekHeight, monthHeight, destinedHeight);
      break;
    }
    default: break;
  }
}

void KRCalendarPicker::panEnded(bool fold, bool complete, int other, double s, double weekHeight, double monthHeight,
                                double destinedHeight) {
  auto me = self();
  const ui::Point target = complete ? destinedCenter_ : beginCenter_;
  const double height = fold ? (complete ? weekHeight : monthHeight) : (complete ? destinedHeight : s + kHeaderHeight);
  ui::ViewAnimation::animateWithDuration(
      kPanSpringDuration,
      [me, target, height] {
        me->mainTileView_->setCenter(target);
        me->tellHeight(height);
      },
      [me, fold, complete, other, s](bool) {
        me->setUserInteractionEnabled(true);
        if (complete) me->setState(other, false);
        if (!fold) {
          if (!complete) {
            const ui::Rect f = me->frame();
            me->setFrame(ui::Rect(f.origin.x, f.origin.y, f.width(), s + kHeaderHeight + 1));
            me->mainTileView_->setFrame(me->originMainTileFrame_);
            if (me->oldTileView_) me->oldTileView_->setFrame(me->mainTileView_->bounds());
            me->updateHighlightMark(false);
          }
          if (me->coverView_) me->coverView_->removeFromSuperview();
          me->coverView_.reset();
        }
      });
}
