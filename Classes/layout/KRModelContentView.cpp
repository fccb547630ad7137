/*
 * Draws a card's items and routes touches to them. Setting the layout places the overlaid views
 * and asks for a redraw; drawing then goes through the items in list order, while hit tests go
 * backwards so that the item on top is met first. A touch's beginning decides whether the card
 * takes it, and the later phases rely on that flag. The layout and the cell are held weakly, so
 * each step looks them up again and copes with their absence.
 */
#include "Classes/layout/KRModelContentView.h"

#include "Classes/layout/KRDrawItemHead.h"
#include "Classes/layout/KRDrawItemTappable.h"
#include "Classes/layout/KRDrawItemURL.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/layout/KRModelCell.h"
#include "Classes/shell/services/Tools.h"
#include "Platform/Foundation/DispatchQueue.h"

namespace {

// The screen as the items see it: links the screen does not answer open through the view.
class TapRouter final : public KRModelCellDelegate {
 public:
  // Keeps a plain reference to the view, so a router must not outlive it; touchEnded makes one for
  // a single tap. The screen may be null.
  TapRouter(KRModelContentView& view, std::shared_ptr<KRModelCellDelegate> screen)
      : view_(view), screen_(std::move(screen)) {}

  bool didClickedItemInteractionRect(const std::shared_ptr<KRDrawItemInteractionRect>& item) override {
    return screen_ && screen_->didClickedItemInteractionRect(item);
  }
  bool didClickedItemButton(const std::shared_ptr<KRDrawItemButton>& item) override {
    return screen_ && screen_->didClickedItemButton(item);
  }
  bool didClickedItemURL(const std::shared_ptr<KRDrawItemURL>& item) override {
    // Answers true even when the screen declines, because the view has then dealt with the link
    // itself.
    if (!screen_ || !screen_->didClickedItemURL(item)) view_.didClickedItemURL(item);
    return true;
  }

 private:
  KRModelContentView& view_;
  std::shared_ptr<KRModelCellDelegate> screen_;
};

}  // namespace

KRModelContentView::KRModelContentView() { setBackgroundColor(ui::Color::clear()); }

KRModelContentView::KRModelContentView(const std::shared_ptr<KRModelCell>& parentView) : KRModelContentView() {
  parentView_ = parentView;
}

void KRModelContentView::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  info_ = info;
  // A reused view may still show the previous card's avatar; it stays hidden unless the new layout
  // has a head item, which shows it again.
  if (headImageView_) headImageView_->setHidden(true);
  if (info) {
    for (const auto& item : info->items()) layoutWithItem(item);
  }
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

std::vector<ui::DrawnText> KRModelContentView::drawnTexts() {
  const auto card = info();
  return card ? card->drawnTexts() : std::vector<ui::DrawnText>{};
}

void KRModelContentView::drawRect(const ui::Rect& /*rect*/) {
  const auto card = info();
  if (!card) return;
  for (const auto& item : card->items()) item->draw();
}

void KRModelContentView::layoutWithItem(const KRDrawItem::Ptr& item) {
  const auto head = std::dynamic_pointer_cast<KRDrawItemHead>(item);
  if (!head) return;
  // Must be read before headImageView(), which creates the view: read afterwards it would always
  // be true, and the corner radius would never be set.
  const bool made = headImageView_ != nullptr;
  const auto& view = headImageView();
  if (!made) view->layer()->setCornerRadius(head->cornerRadius());
  view->setHidden(false);
  view->setFrame(head->rect());
  KRMediaThumbView::loadImage(view, head->currentURL(), head->holdPlaceImage(), nullptr);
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
    // An item that handles touches but is not tappable still claims the touch, and the search goes
    // on below it. With such an item lying over a button, the touch is claimed by the upper one
    // and the button gets the highlight.
    touchingElement_ = true;
    if (auto* tappable = item->tappable()) {
      tappable->setIsHighlight(true);
      setNeedsDisplay();
      break;
    }
  }
  return touchingElement_;
}

bool KRModelContentView::touchEnded(const ui::Point& point) {
  // Only a touch that began on an element is taken. The point is tested again here, so lifting the
  // finger away from the items sends no tap, yet the touch still counts as taken and the highlight
  // is cleared.
  if (!touchingElement_) return false;
  const auto card = info();
  const auto cell = parentView();
  TapRouter router(*this, cell ? cell->delegate() : nullptr);
  if (card) {
    const auto& items = card->items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      const auto& item = *it;
      if (!item->handleTouch() || !item->rect().contains(point)) continue;
      auto* tappable = item->tappable();
      if (tappable == nullptr) continue;
      // The item learns its row just before the tap is sent, so whoever receives it can tell which
      // row it came from.
      if (cell) tappable->setSection(cell->section()), tappable->setRow(cell->row());
      // A tap that is not taken falls through to the next item underneath.
      if (tappable->sendTap(router)) break;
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
  // Only the first touch of the set is looked at; an empty set goes straight to the base class.
  if (touches.empty() || !touchBegan(touches.front()->locationInView(this))) ui::View::touchesBegan(touches, event);
}

void KRModelContentView::touchesMoved(const ui::TouchSet& touches, const ui::Event* event) {
  // While the card holds the touch, moves stop here and the highlight stays as it is.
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
  // The delay leaves the highlight visible for a moment even after a quick tap. The weak reference
  // lets the view go away in the meantime.
  fnd::DispatchQueue::mainQueue()->after(0.15, [weak] {
    if (const auto self = weak.lock()) self->clearHighlight();
  });
}

void KRModelContentView::clearHighlight() {
  const auto card = info();
  if (!card) return;
  const auto& items = card->items();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    auto* tappable = (*it)->tappable();
    if (tappable != nullptr && tappable->isHighlight()) {
      tappable->setIsHighlight(false);
      setNeedsDisplay();
      // Stopping at the first highlighted item is enough for one touch, since touchBegan
      // highlights at most one.
      return;
    }
  }
}
