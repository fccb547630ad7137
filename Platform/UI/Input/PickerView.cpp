#include "Platform/UI/Input/PickerView.h"

#include "Platform/UI/Drawing/DrawingContext.h"

#include <algorithm>

namespace ui {

PickerView::PickerView(const Rect& frame)
    : View(Rect(frame.origin, Size(frame.width(), frame.height() > 0 ? frame.height() : DefaultHeight))) {
  setBackgroundColor(std::nullopt);
  setOpaque(false);
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  loaded_ = false;
  setNeedsDisplay();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  setNeedsDisplay();
}

void PickerView::setFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
}

void PickerView::load() {
  if (loaded_) {
    return;
  }
  loaded_ = true;
  auto ds = dataSource_.lock();
  const int n = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
  rows_.assign(static_cast<std::size_t>(n), 0);
  selected_.resize(static_cast<std::size_t>(n), 0);
  for (int c = 0; c < n; ++c) {
    rows_[static_cast<std::size_t>(c)] = std::max(0, ds->numberOfRowsInComponent(*this, c));
    auto& sel = selected_[static_cast<std::size_t>(c)];
    sel = std::clamp(sel, 0, std::max(0, rows_[static_cast<std::size_t>(c)] - 1));
  }
}

int PickerView::numberOfComponents() {
  load();
  return static_cast<int>(rows_.size());
}

int PickerView::numberOfRowsInComponent(int component) {
  load();
  return component >= 0 && component < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(component)] : 0;
}

double PickerView::rowSizeForComponentHeight(int component) {
  auto d = delegate();
  const double h = d ? d->rowHeightForComponent(*this, component) : 0;
  return h > 0 ? h : DefaultRowHeight;
}

void PickerView::reloadAllComponents() {
  loaded_ = false;
  load();
  setNeedsDisplay();
}

void PickerView::reloadComponent(int component) {
  load();
  auto ds = dataSource_.lock();
  if (!ds || component < 0 || component >= static_cast<int>(rows_.size())) {
    return;
  }
  const auto c = static_cast<std::size_t>(component);
  rows_[c] = std::max(0, ds->numberOfRowsInComponent(*this, component));
  selected_[c] = std::clamp(selected_[c], 0, std::max(0, rows_[c] - 1));
  setNeedsDisplay();
}

int PickerView::selectedRowInComponent(int component) {
  load();
  if (component < 0 || component >= static_cast<int>(rows_.size()) || rows_[static_cast<std::size_t>(component)] == 0) {
    return -1;
  }
  return selected_[static_cast<std::size_t>(component)];
}

void PickerView::selectRow(int row, int component, bool animated) {
  load();
  if (component < 0 || component >= static_cast<int>(rows_.size())) {
    return;
  }
  const auto c = static_cast<std::size_t>(component);
  selected_[c] = std::clamp(row, 0, std::max(0, rows_[c] - 1));
  setNeedsDisplay();
}

void PickerView::spinToRow(int row, int component) {
  load();
  if (component < 0 || component >= static_cast<int>(rows_.size()) || rows_[static_cast<std::size_t>(component)] == 0) {
    return;
  }
  const int before = selected_[static_cast<std::size_t>(component)];
  selectRow(row, component, true);
  const int after = selected_[static_cast<std::size_t>(component)];
  if (after != before) {
    if (auto d = delegate()) {
      d->didSelectRow(*this, after, component);
    }
  }
}

Rect PickerView::rectForComponent(int component) {
  load();
  const int n = static_cast<int>(rows_.size());
  if (component < 0 || component >= n) {
    return {};
  }
  auto d = delegate();
  const double total = bounds().width();
  std::vector<double> widths(static_cast<std::size_t>(n));
  double fixed = 0;
  int flexible = 0;
  for (int c = 0; c < n; ++c) {
    const double w = d ? d->widthForComponent(*this, c) : 0;
    widths[static_cast<std::size_t>(c)] = w;
    if (w > 0) {
      fixed += w;
    } else {
      ++flexible;
    }
  }
  const double share = flexible > 0 ? std::max(0.0, total - fixed) / flexible : 0;
  double x = fixed < total && flexible == 0 ? (total - fixed) / 2 : 0;
  for (int c = 0; c < component; ++c) {
    x += widths[static_cast<std::size_t>(c)] > 0 ? widths[static_cast<std::size_t>(c)] : share;
  }
  const double w =
      widths[static_cast<std::size_t>(component)] > 0 ? widths[static_cast<std::size_t>(component)] : share;
  return {x, 0, w, bounds().height()};
}

std::vector<DrawnText> PickerView::rowTitles(bool wholeRowsOnly) {
  std::vector<DrawnText> titles;
  load();
  auto d = delegate();
  if (!d) {
    return titles;
  }
  const Rect b = bounds();
  for (int c = 0; c < static_cast<int>(rows_.size()); ++c) {
    const Rect area = rectForComponent(c);
    const double rh = rowSizeForComponentHeight(c);
    const int sel = selected_[static_cast<std::size_t>(c)];
    const double middle = b.midY() - rh / 2;
    const int reach = static_cast<int>(b.height() / rh / 2) + 1;
    for (int r = std::max(0, sel - reach); r < std::min(rows_[static_cast<std::size_t>(c)], sel + reach + 1); ++r) {
      const double top = middle + (r - sel) * rh;
      if (wholeRowsOnly && (top < b.minY() || top + rh > b.maxY())) {
        continue;
      }
      const Color colour = r == sel ? Color::black() : Color::colorWithWhite(0.6);
      titles.push_back(DrawnText::inRect(
          d->titleForRow(*this, r, c),
          {area.minX() + 4, top + (rh - font_.lineHeight()) / 2, area.width() - 8, font_.lineHeight()}, font_, colour,
          LineBreakMode::TruncatingTail, TextAlignment::Center));
    }
  }
  return titles;
}

std::vector<DrawnText> PickerView::drawnTexts() { return rowTitles(true); }

void PickerView::drawRect(const Rect&) {
  auto* ctx = DrawingContext::current();
  if (!ctx) {
    return;
  }
  for (const DrawnText& title : rowTitles(false)) {
    title.draw(*ctx);
  }
  const Rect b = bounds();
  if (showsSelectionIndicator_) {
    ctx->setFillColor(Color::colorWithWhite(0.8));
    ctx->fillRect({0, b.midY() - DefaultRowHeight / 2, b.width(), 0.5});
    ctx->fillRect({0, b.midY() + DefaultRowHeight / 2, b.width(), 0.5});
  }
}

}  // namespace ui
