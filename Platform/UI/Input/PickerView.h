#pragma once

#include "Platform/UI/Text/DrawnText.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <vector>

namespace ui {

class PickerView;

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
// (spinning it) tells the delegate; selecting by code does not.
class PickerView : public View, public DrawsText {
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
  // -1 when the component has no rows.
  [[nodiscard]] int selectedRowInComponent(int component);
  void selectRow(int row, int component, bool animated);
  // A finger spins a wheel until the row rests in the band: the selection changes and the delegate hears.
  void spinToRow(int row, int component);
  // The rectangle a component takes, in the picker's coordinates.
  [[nodiscard]] Rect rectForComponent(int component);

  void drawRect(const Rect& rect) override;
  // The rows that show whole; those the wheel turns past its edges are cut as a scrolled list's are.
  [[nodiscard]] std::vector<DrawnText> drawnTexts() override;

 private:
  void load();
  [[nodiscard]] std::vector<DrawnText> rowTitles(bool wholeRowsOnly);

  std::weak_ptr<PickerViewDataSource> dataSource_;
  std::weak_ptr<PickerViewDelegate> delegate_;
  bool showsSelectionIndicator_ = false;
  Font font_ = Font::systemFontOfSize(21);
  bool loaded_ = false;
  std::vector<int> rows_;
  std::vector<int> selected_;
};

}  // namespace ui
