#pragma once

#include "Classes/layout/KRLayoutInfo.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"

#include <QUrl>

#include <functional>
#include <memory>

class KRDrawItemURL;
class KRModelCell;

// Draws one card's items in order and turns touches on its tappable items into events for the cell's
// delegate. A remote avatar shows in an image view laid over its slot.
class KRModelContentView : public ui::View, public ui::DrawsText {
 public:
  KRModelContentView();
  explicit KRModelContentView(const std::shared_ptr<KRModelCell>& parentView);

  [[nodiscard]] std::shared_ptr<KRLayoutInfo> info() const { return info_.lock(); }
  virtual void setInfo(const std::shared_ptr<KRLayoutInfo>& info);
  [[nodiscard]] std::shared_ptr<KRModelCell> parentView() const { return parentView_.lock(); }
  void setParentView(const std::shared_ptr<KRModelCell>& cell) { parentView_ = cell; }
  [[nodiscard]] bool touchingElement() const { return touchingElement_; }
  // Made on first use.
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& headImageView();

  // Draws the items only; the views laid over the card are placed when the layout is set.
  void drawRect(const ui::Rect& rect) override;
  [[nodiscard]] std::vector<ui::DrawnText> drawnTexts() override;
  // Called for every item when the layout is set: places the avatar view over its slot; subclasses lay their
  // media views over picture slots.
  virtual void layoutWithItem(const KRDrawItem::Ptr& item);
  virtual void didClickedItemURL(const std::shared_ptr<KRDrawItemURL>& item);

  // Touch phases at points of this view. Each answers whether the card took the touch; a touch it does not
  // take goes on to the table (which may select the row).
  bool touchBegan(const ui::Point& point);
  bool touchEnded(const ui::Point& point);
  bool touchCancelled();

  // Touches from the window arrive here and go through the phases above; those the card does not take go on
  // along the responder chain.
  void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
  void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
  void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
  void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

 private:
  void clearHighlight();
  void scheduleClearHighlight();

  std::weak_ptr<KRLayoutInfo> info_;
  std::weak_ptr<KRModelCell> parentView_;
  std::shared_ptr<ui::ImageView> headImageView_;
  bool touchingElement_ = false;
};
