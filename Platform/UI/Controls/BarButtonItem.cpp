/*
 * Builds bar items through four factories and runs their tap handler. Each factory makes a fresh
 * shared item and sets just the fields its kind needs, leaving the rest at the header's defaults
 * for setters to change later.
 */
#include "Platform/UI/Controls/BarButtonItem.h"

namespace ui {

BarButtonItem::Ptr BarButtonItem::withTitle(const QString& title, BarButtonItemStyle style, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->title_ = title;
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

BarButtonItem::Ptr BarButtonItem::withImage(const Image::Ptr& image, BarButtonItemStyle style, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->image_ = image;
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

BarButtonItem::Ptr BarButtonItem::withCustomView(const View::Ptr& view) {
  auto item = std::make_shared<BarButtonItem>();
  item->customView_ = view;
  return item;
}

BarButtonItem::Ptr BarButtonItem::withSystemItem(BarButtonSystemItem system, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->systemItem_ = system;
  item->action_ = std::move(action);
  // Done and Save also take the Done style; the other kinds keep the default Plain.
  switch (system) {
    case BarButtonSystemItem::Done:
      item->title_ = QStringLiteral("Done");
      item->style_ = BarButtonItemStyle::Done;
      break;
    case BarButtonSystemItem::Cancel:
      item->title_ = QStringLiteral("Cancel");
      break;
    case BarButtonSystemItem::Edit:
      item->title_ = QStringLiteral("Edit");
      break;
    case BarButtonSystemItem::Save:
      item->title_ = QStringLiteral("Save");
      item->style_ = BarButtonItemStyle::Done;
      break;
    case BarButtonSystemItem::Add:
      item->title_ = QStringLiteral("+");
      break;
    // Spaces get no title, so systemItem_ is what tells them from an untitled item.
    case BarButtonSystemItem::FlexibleSpace:
    case BarButtonSystemItem::FixedSpace:
      break;
  }
  return item;
}

void BarButtonItem::performAction() {
  if (enabled_ && action_) {
    // The copy keeps the callable alive while it runs: a handler may call setAction on this item,
    // which would otherwise destroy the function being executed.
    auto action = action_;
    action(*this);
  }
}

}  // namespace ui
