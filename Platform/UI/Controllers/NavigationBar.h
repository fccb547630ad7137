#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Text/TextAttributes.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <optional>
#include <vector>

namespace ui {

enum class BarMetrics { Default = 0, Compact = 1 };

// The 44-point bar at the top of a navigation controller. It shows the top item: a back button (for the item
// below it, unless hidden or replaced by left items), left and right bar button items, and the title or
// title view in the middle, clear of the buttons by a margin on each side (centred on the bar where it fits,
// else moved aside and shortened). Its background (a bar tint colour or a background image) reaches up under
// the status bar; a hairline or the shadow image runs along its bottom edge. A change of top item given
// `animated` fades the old item's views out as the new one's fade in, over kTransitionDuration; the new
// ones take touches at once.
class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kMargin = 8;
  static constexpr double kTransitionDuration = 0.35;

  NavigationBar();
  explicit NavigationBar(const Rect& frame);

  [[nodiscard]] const std::vector<NavigationItem::Ptr>& items() const { return items_; }
  void setItems(std::vector<NavigationItem::Ptr> items, bool animated = false);
  [[nodiscard]] NavigationItem::Ptr topItem() const { return items_.empty() ? nullptr : items_.back(); }
  [[nodiscard]] NavigationItem::Ptr backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }
  // What the back button does (the navigation controller pops).
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

  [[nodiscard]] const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> color);
  [[nodiscard]] const Color& tintColor() const { return tint_; }
  void setTintColor(const Color& color);
  [[nodiscard]] Image::Ptr backgroundImageForBarMetrics(BarMetrics metrics) const;
  void setBackgroundImage(const Image::Ptr& image, BarMetrics metrics = BarMetrics::Default);
  // Null restores the default hairline; an empty image (no pixels) shows none.
  [[nodiscard]] const Image::Ptr& shadowImage() const { return shadowImage_; }
  void setShadowImage(const Image::Ptr& image);
  [[nodiscard]] bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool on) { translucent_ = on; }
  [[nodiscard]] const TextAttributes& titleTextAttributes() const { return titleAttributes_; }
  void setTitleTextAttributes(const TextAttributes& attributes);

  // Rebuilds the item views from the top item.
  void reloadItems();
  void layoutSubviews() override;
  [[nodiscard]] Size sizeThatFits(const Size& size) const override { return {size.width, kHeight}; }

  // The views the bar made for the top item, for tests and drivers: back button, left, title, right. They
  // lie in one view over the whole bar (`itemsView`), which fades as a whole; `leavingItemsViews` are those
  // of items still fading out.
  [[nodiscard]] View::Ptr backButtonView() const { return backView_; }
  [[nodiscard]] const std::vector<View::Ptr>& leftViews() const { return leftViews_; }
  [[nodiscard]] const std::vector<View::Ptr>& rightViews() const { return rightViews_; }
  [[nodiscard]] View::Ptr titleView() const { return titleView_; }
  [[nodiscard]] const View::Ptr& itemsView() const { return itemsView_; }
  [[nodiscard]] const std::vector<View::Ptr>& leavingItemsViews() const { return leaving_; }

 private:
  void updateBackground();
  View::Ptr makeItemView(const BarButtonItem::Ptr& item);
  void forgetItemViews();
  void placeTitle(double left, double right);
  [[nodiscard]] double askedTitleWidth(const View& view);

  std::vector<NavigationItem::Ptr> items_;
  std::function<void()> backAction_;
  std::optional<Color> barTint_;
  Color tint_ = Color::fromRGBA255(0, 122, 255);
  Image::Ptr background_;
  Image::Ptr shadowImage_;
  bool translucent_ = true;
  TextAttributes titleAttributes_;

  View::Ptr backgroundView_;
  View::Ptr shadowView_;
  View::Ptr backView_;
  std::vector<View::Ptr> leftViews_;
  std::vector<View::Ptr> rightViews_;
  std::vector<BarButtonItem::Ptr> leftItems_;
  std::vector<BarButtonItem::Ptr> rightItems_;
  View::Ptr titleView_;
  // The width the title asks for; title views the bar shortened, with what they asked and were given.
  double titleWidth_ = 0;
  struct Shortened {
    std::weak_ptr<View> view;
    double asked = 0;
    double given = 0;
  };
  std::vector<Shortened> shortened_;
  View::Ptr itemsView_;
  std::vector<View::Ptr> leaving_;
};

}  // namespace ui
