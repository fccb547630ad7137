#include "Classes/layout/KRLayoutInfo.h"

KRLayoutInfo::KRLayoutInfo() : textColor_(ui::Color::white()), textFont_(ui::Font::systemFontOfSize(17)) {}

void KRLayoutInfo::addItem(KRDrawItem::Ptr item) {
  if (item) items_.push_back(std::move(item));
}

void KRLayoutInfo::addItems(const KRDrawItemList& items) { items_.insert(items_.end(), items.begin(), items.end()); }

void KRLayoutInfo::clear() {
  model_.reset();
  items_.clear();
}
