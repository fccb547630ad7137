#pragma once

#include "Platform/UI/Gestures/WheelTarget.h"
#include "Platform/UI/Text/DrawnText.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace ui {

class GestureRecognizer;
class PanGestureRecognizer;
class PickerView;
class TapGestureRecognizer;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  [[nodiscard]] virtual int numberOfComponentsInPickerView(PickerView& pickerView) = 0;
  [[nodiscard]] virtual int numberOfRowsInComponent(PickerView& pickerView, int component) = 0;
};

class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  [[nodiscard]] virtual QString titleForRow(PickerView& pickerView, int row, int component) { return {}; }
  // A view instead of the title; the picker keeps it only while the row shows.
  [[nodiscard]] virtual View::Ptr viewForRow(PickerView& pickerView, int row, int component) { return nullptr; }
  [[nodiscard]] virtual double widthForComponent(PickerView& pickerView, int component) { return 0; }
  [[nodiscard]] virtual double rowHeightForComponent(PickerView& pickerView, int component) { return 0; }
  virtual void didSelectRow(PickerView& pickerView, int row, int component) {}
};

// Side-by-side wheels of rows, each with one selected row in the middle band. Changing a wheel by hand
// (spinning it) tells the delegate; selecting by code does not. Fingers spin the wheel under them: a drag
// carries its rows and, when lifted, rests on the row nearest where its speed would have taken it; a tap on a
// row above or below the band turns that row into it; the mouse wheel turns a row a notch. Each hand-made turn
// glides into place on the clock; the row it comes to rest on becomes the wheel's value then, and only then is
// the delegate told. Whoever asks for a value while its wheel still turns stops the wheel on the row it shows,
// as a finger laid on it would, and gets that row: a save never takes a row the screen did not show. A delegate
// that keeps its value between limits turns a wheel stopped beyond one back to the limit at once; settle says
// so, and a save that met it then takes nothing (the wheels show the limit for the next one).
class PickerView : public View, public DrawsText, public WheelTarget {
 public:
  using Ptr = std::shared_ptr<PickerView>;

  static constexpr double DefaultHeight = 216;
  static constexpr double DefaultRowHeight = 32;

  explicit PickerView(const Rect& frame);

  void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource);
  void setDelegate(std::weak_ptr<PickerViewDelegate> delegate);
  [[nodiscard]] std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
  [[nodiscard]] bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
  void setShowsSelectionIndicator(bool on) { showsSelectionIndicator_ = on; }
  [[nodiscard]] const Font& font() const { return font_; }
  void setFont(const Font& font);

  [[nodiscard]] int numberOfComponents();
  [[nodiscard]] int numberOfRowsInComponent(int component);
  [[nodiscard]] double rowSizeForComponentHeight(int component);
  void reloadAllComponents();
  void reloadComponent(int component);
  // The wheel's value; a wheel still turning first stops on the row it shows (the delegate hears of it), unless
  // the delegate asks while it is being told of another wheel. -1 when the component has no rows.
  [[nodiscard]] int selectedRowInComponent(int component);
  // By code, quietly; a turn under way on that wheel gives way to another row.
  void selectRow(int row, int component, bool animated);
  // A finger spins a wheel until the row rests in the band: the selection changes and the delegate hears.
  void spinToRow(int row, int component);
  // The row nearest the band in the frame last drawn (the frame on screen), the wheel left turning. A glide not
  // drawn since it began counts where the clock puts it.
  [[nodiscard]] int shownRowInComponent(int component);
  // A finger drags the wheel or a turn still glides in.
  [[nodiscard]] bool isTurning(int component) const;
  // The rectangle a component takes, in the picker's coordinates.
  [[nodiscard]] Rect rectForComponent(int component);
  // The component whose rectangle holds the x of a point of the picker; -1 outside them all.
  [[nodiscard]] int componentAtPoint(const Point& point);
  // How far a wheel is drawn from its selected row (points; positive shows the rows after it): a drag in
  // progress or a turn still gliding in.
  [[nodiscard]] double wheelShift(int component);
  [[nodiscard]] bool isSpinning() const { return spinning_ >= 0; }
  // Stops every wheel on the row it shows in the band, as a finger laid on a turning wheel does: a drag lets go
  // there and a turn still gliding ends there. The delegate hears of each row that changes. False when the
  // wheels then show other rows than they showed (the delegate turned one back to a limit): what they hold is
  // not what the person saw, and a save must wait for the next read.
  bool settle();
  // The same for one wheel.
  void settleComponent(int component);

  // The recognisers that take the fingers; they join the picker when it enters a window (or on first ask).
  [[nodiscard]] const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer();
  [[nodiscard]] const std::shared_ptr<TapGestureRecognizer>& tapGestureRecognizer();
  void didMoveToWindow() override;
  bool scrollWheel(const Point& location, const Point& delta) override;

  void willDraw() override;
  void drawRect(const Rect& rect) override;
  // The rows that show whole; those the wheel turns past its edges are cut as a scrolled list's are.
  [[nodiscard]] std::vector<DrawnText> drawnTexts() override;

 private:
  // A turn gliding in, in rows: from where the wheel showed as it began to the row it rests on.
  struct Glide {
    bool on = false;
    double from = 0;
    int to = 0;
    double start = 0;
    double duration = 0;
    std::uint64_t serial = 0;
    // Where the last frame drew it, in rows: what the person sees until the next frame.
    bool drawn = false;
    double drawnAt = 0;
  };
  void load();
  [[nodiscard]] std::vector<DrawnText> rowTitles(bool wholeRowsOnly);
  // What each wheel shows in the band: the row's title, or its number when it has none.
  [[nodiscard]] std::vector<QString> shownInBand();
  void panned(PanGestureRecognizer& pan);
  void tapped(GestureRecognizer& tap);
  // A hand-made turn to a row, drawn from `shownShift` (where the wheel shows now, from its selected row)
  // gliding into the band; the row is taken when the glide ends.
  void turnTo(int component, int row, double shownShift, double duration);
  // Where the glide is on the clock, in rows.
  [[nodiscard]] double glidePosition(const Glide& glide) const;
  [[nodiscard]] double glideShift(int component);
  // The wheel's shift as the screen shows it: the finger's drag, or the glide as last drawn.
  [[nodiscard]] double shownShift(int component);
  void glideEnded(int component, std::uint64_t serial);
  // Ends a turn under way without taking a row.
  void dropTurn(int component);
  // The wheel rests on a row: it becomes the value and the delegate hears when it is another.
  void take(int component, int row);

  std::weak_ptr<PickerViewDataSource> dataSource_;
  std::weak_ptr<PickerViewDelegate> delegate_;
  bool showsSelectionIndicator_ = false;
  Font font_ = Font::systemFontOfSize(21);
  bool loaded_ = false;
  std::vector<int> rows_;
  std::vector<int> selected_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  std::shared_ptr<TapGestureRecognizer> tap_;
  // The component a finger is dragging, -1 none, and how far it has carried the rows.
  int spinning_ = -1;
  double dragShift_ = 0;
  std::vector<Glide> glides_;
  std::uint64_t glideSerial_ = 0;
  // Telling the delegate: a read meanwhile leaves the other wheels turning.
  int telling_ = 0;
  // Wheel movement short of a row, per component.
  std::vector<double> wheelRest_;
};

}  // namespace ui
