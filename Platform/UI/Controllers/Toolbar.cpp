#include "Platform/UI/Controllers/Toolbar.h"

#include "Platform/UI/Controls/Button.h"

#include <algorithm>

namespace ui {

namespace {

bool isSpace(const BarButtonItem& item) {
  return item.systemItem() == BarButtonSystemItem::FlexibleSpace ||
         item.systemItem() == BarButtonSystemItem::FixedSpace;
}

}  // namespace

Toolbar::Toolbar(const Rect& frame) : View(Rect(frame.origin, Size(frame.width(), Height))) {
  setBackgroundColor(Color::fromHex(0xF7F7F7));
}

void Toolbar::setItems(std::vector<BarButtonItem::Ptr> items, bool animated) {
  for (const auto& v : views_) {
    if (v) {
      v->removeFromSuperview();
    }
  }
  items_ = std::move(items);
  views_.clear();
  for (const auto& item : items_) {
    View::Ptr view;
    if (!item || isSpace(*item)) {
      views_.push_back(nullptr);
      continue;
    }
    if (item->customView()) {
      view = item->customView();
    } else {
      auto button = Button::buttonWithType(ButtonType::System);
      QString title = item->title();
      if (item->systemItem() == BarButtonSystemItem::Done && title.isEmpty()) {
        title = QStringLiteral("Done");
      }
      if (item->image()) {
        button->setImage(item->image(), ControlStateNormal);
      } else {
        button->setTitle(title, ControlStateNormal);
      }
      button->setEnabled(item->isEnabled());
      std::weak_ptr<BarButtonItem> weakItem = item;
      button->addTarget(
          [weakItem](Control&) {
            if (auto it = weakItem.lock()) {
              it->performAction();
            }
          },
          ControlEventTouchUpInside);
      button->sizeToFit();
      view = button;
    }
    views_.push_back(view);
    addSubview(view);
  }
  setNeedsLayout();
}

View::Ptr Toolbar::viewForItem(std::size_t index) {
  layoutIfNeeded();
  return index < views_.size() ? views_[index] : nullptr;
}

void Toolbar::layoutSubviews() {
  const Rect b = bounds();
  std::vector<double> widths(items_.size(), 0);
  double used = 0;
  int flexible = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto& item = items_[i];
    if (!item) {
      continue;
    }
    if (item->systemItem() == BarButtonSystemItem::FlexibleSpace) {
      ++flexible;
    } else if (item->systemItem() == BarButtonSystemItem::FixedSpace) {
      widths[i] = item->width();
    } else if (views_[i]) {
      widths[i] = item->width() > 0 ? item->width() : views_[i]->frame().width();
    }
    used += widths[i];
  }
  // Spacing sits between neighbouring items, spaces included.
  const double gaps = items_.size() > 1 ? ItemSpacing * static_cast<double>(items_.size() - 1) : 0;
  const double free = std::max(0.0, b.width() - 2 * EdgeMargin - used - gaps);
  const double share = flexible > 0 ? free / flexible : 0;
  double x = EdgeMargin;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto& item = items_[i];
    double w = widths[i];
    if (item && item->systemItem() == BarButtonSystemItem::FlexibleSpace) {
      w = share;
    }
    if (const auto& view = views_[i]) {
      const double h = std::min(view->frame().height() > 0 ? view->frame().height() : b.height(), b.height());
      view->setFrame({x, (b.height() - h) / 2, w, h});
    }
    x += w + ItemSpacing;
  }
}

}  // namespace ui
