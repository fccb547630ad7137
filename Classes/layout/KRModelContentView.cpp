#include "Classes/layout/KRModelContentView.h"

#include "Classes/layout/KRDrawItemButton.h"
#include "Classes/layout/KRDrawItemHead.h"
#include "Classes/layout/KRDrawItemInteractionRect.h"
#include "Classes/layout/KRDrawItemURL.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/layout/KRModelCell.h"
#include "Classes/shell/Tools.h"
#include "Platform/Foundation/DispatchQueue.h"

#include <typeinfo>

namespace {

bool isHighlightable(const KRDrawItem::Ptr& item) {
  return std::dynamic_pointer_cast<KRDrawItemButton>(item) || std::dynamic_pointer_cast<KRDrawItemURL>(item) ||
         std::dynamic_pointer_cast<KRDrawItemInteractionRect>(item);
}

void setHighlight(const KRDrawItem::Ptr& item, bool on) {
  if (const auto button = std::dynamic_pointer_cast<KRDrawItemButton>(item)) button->setIsHighlight(on);
  if (const auto link = std::dynamic_pointer_cast<KRDrawItemURL>(item)) link->setIsHighlight(on);
  if (const auto area = std::dynamic_pointer_cast<KRDrawItemInteractionRect>(item)) area->setIsHighlight(on);
}

bool isHighlighted(const KRDrawItem::Ptr& item) {
  if (const auto button = std::dynamic_pointer_cast<KRDrawItemButton>(item)) return button->isHighlight();
  if (const auto link = std::dynamic_pointer_cast<KRDrawItemURL>(item)) return link->isHighlight();
  if (const auto area = std::dynamic_pointer_cast<KRDrawItemInteractionRect>(item)) return area->isHighlight();
  return false;
}

}  // namespace

KRModelContentView::KRModelContentView() { setBackgroundColor(ui::Color::clear()); }

KRModelContentView::KRModelContentView(const std::shared_ptr<KRModelCell>& parentView) : KRModelContentView() {
  parentView_ = parentView;
}

void KRModelContentView::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  info_ = info;
  if (headImageView_) headImageView_->setHidden(true);
  setNeedsDisplay();
}

const std::shared_ptr<ui::ImageView>& KRModelContentView::headImageView() {
  if (!headImageView_) {
    headImageView_ = std::make_shared<ui::ImageView>();
    headImageView_->setClipsToBounds(true);
    addSubview(headImageView_);
  }
  return headImageView_;
}

void KRModelContentView::drawRect(const ui::Rect& /*rect*/) {
  const auto card = info();
  if (!card) return;
  for (const auto& item : card->items()) layoutWithItem(item);
}

void KRModelContentView::layoutWithItem(const KRDrawItem::Ptr& item) {
  const KRDrawItem* raw = item.get();
  if (raw != nullptr && typeid(*raw) == typeid(KRDrawItemHead)) {
    const auto head = std::static_pointer_cast<KRDrawItemHead>(item);
    const bool made = headImageView_ != nullptr;
    const auto& view = headImageView();
    if (!made) view->layer()->setCornerRadius(head->cornerRadius());
    view->setHidden(false);
    view->setFrame(head->rect());
    KRMediaThumbView::loadImage(view, head->currentURL(), head->holdPlaceImage(), nullptr);
    return;
  }
  if (item) item->draw();
}

void KRModelContentView::didClickedItemURL(const std::shared_ptr<KRDrawItemURL>& item) {
  if (item) Tools::jumpToURL(fnd::URL::URLWithString(item->url()));
}

bool KRModelContentView::touchBegan(const ui::Point& point) {
  touchingElement_ = false;
  const auto card = info();
  if (!card) return false;
  const auto& items = card->items();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const auto& item = *it;
    if (!item->handleTouch() || !item->rect().contains(point)) continue;
    touchingElement_ = true;
    if (isHighlightable(item)) {
      setHighlight(item, true);
      setNeedsDisplay();
      break;
    }
  }
  return touchingElement_;
}

bool KRModelContentView::touchEnded(const ui::Point& point) {
  if (!touchingElement_) return false;
  const auto card = info();
  const auto cell = parentView();
  const auto delegate = cell ? cell->delegate() : nullptr;
  if (card) {
    const auto& items = card->items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      const auto& item = *it;
      if (!item->handleTouch() || !item->rect().contains(point)) continue;
      if (const auto button = std::dynamic_pointer_cast<KRDrawItemButton>(item)) {
        if (cell) button->setSection(cell->section()), button->setRow(cell->row());
        if (delegate && delegate->didClickedItemButton(button)) break;
        continue;
      }
      if (const auto area = std::dynamic_pointer_cast<KRDrawItemInteractionRect>(item)) {
        if (cell) area->setSection(cell->section()), area->setRow(cell->row());
        if (delegate && delegate->didClickedItemInteractionRect(area)) break;
        continue;
      }
      if (const auto link = std::dynamic_pointer_cast<KRDrawItemURL>(item)) {
        if (cell) link->setSection(cell->section()), link->setRow(cell->row());
        if (!delegate || !delegate->didClickedItemURL(link)) didClickedItemURL(link);
        break;
      }
    }
  }
  scheduleClearHighlight();
  return true;
}

bool KRModelContentView::touchCancelled() {
  if (!touchingElement_) return false;
  scheduleClearHighlight();
  return true;
}

void KRModelContentView::touchesBegan(const ui::TouchSet& touches, const ui::Event* event) {
  if (touches.empty() || !touchBegan(touches.front()->locationInView(this))) ui::View::touchesBegan(touches, event);
}

void KRModelContentView::touchesMoved(const ui::TouchSet& touches, const ui::Event* event) {
  if (!touchingElement_) ui::View::touchesMoved(touches, event);
}

void KRModelContentView::touchesEnded(const ui::TouchSet& touches, const ui::Event* event) {
  if (touches.empty() || !touchEnded(touches.front()->locationInView(this))) ui::View::touchesEnded(touches, event);
}

void KRModelContentView::touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) {
  if (!touchCancelled()) ui::View::touchesCancelled(touches, event);
}

void KRModelContentView::scheduleClearHighlight() {
  const std::weak_ptr<KRModelContentView> weak = std::static_pointer_cast<KRModelContentView>(sharedView());
  fnd::DispatchQueue::mainQueue()->after(0.15, [weak] {
    if (const auto self = weak.lock()) self->clearHighlight();
  });
}

void KRModelContentView::clearHighlight() {
  const auto card = info();
  if (!card) return;
  const auto& items = card->items();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (isHighlightable(*it) && isHighlighted(*it)) {
      setHighlight(*it, false);
      setNeedsDisplay();
      return;
    }
  }
}
