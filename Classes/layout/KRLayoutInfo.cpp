#include "Classes/layout/KRLayoutInfo.h"

#include <iterator>

namespace {

// Making a font resolves its face; every card starts with the same one.
const ui::Font& defaultTextFont() {
  thread_local const ui::Font font = ui::Font::systemFontOfSize(17);
  return font;
}

}  // namespace

KRLayoutInfo::KRLayoutInfo() : textColor_(ui::Color::white()), textFont_(defaultTextFont()) {
  // A card holds a dozen items or so; room for them at once spares the early doublings.
  items_.reserve(16);
}

std::vector<ui::DrawnText> KRLayoutInfo::drawnTexts() const {
  std::vector<ui::DrawnText> texts;
  for (const auto& item : items_) {
    if (auto text = item ? item->drawnText() : std::nullopt) texts.push_back(std::move(*text));
  }
  return texts;
}

void KRLayoutInfo::addItem(KRDrawItem::Ptr item) {
  if (item) items_.push_back(std::move(item));
}

void KRLayoutInfo::addItems(const KRDrawItemList& items) { items_.insert(items_.end(), items.begin(), items.end()); }

void KRLayoutInfo::addItems(KRDrawItemList&& items) {
  if (items_.empty() && items.capacity() >= items_.capacity()) {
    items_ = std::move(items);
  } else {
    items_.insert(items_.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  }
  items.clear();
}

void KRLayoutInfo::clear() {
  model_.reset();
  items_.clear();
}
