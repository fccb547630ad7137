/*
 * Strips a plain table down to its rows, so whatever lies behind the column shows through.
 */
#include "Libraries/KRWheelDatePicker/DatePickerTableView.h"

DatePickerTableView::DatePickerTableView(const ui::Rect& frame) : ui::TableView(frame, ui::TableViewStyle::Plain) {
  setBackgroundColor(ui::Color::clear());
  setShowsVerticalScrollIndicator(false);
  setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
}
