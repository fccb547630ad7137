/*
 * Holds the state of one bar item: its content, style, width, tint and tap handler. Items come
 * from the static factories as shared pointers and are then adjusted through setters, which store
 * the value and notify nobody. A tap is meant to go through performAction, which checks the
 * enabled flag before calling the handler.
 */
#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Text/TextAttributes.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <functional>
#include <memory>

namespace ui {

enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
enum class BarButtonSystemItem { Done = 0, Cancel = 1, Edit = 2, Save = 3, Add = 4, FlexibleSpace = 5, FixedSpace = 6 };

// A button of a navigation bar or toolbar: a text, an image or a custom view, with an action on tap. Fixed
// spaces have a width (negative ones pull the next item outwards); flexible spaces share what is left.
class BarButtonItem final {
 public:
  using Ptr = std::shared_ptr<BarButtonItem>;
  using Action = std::function<void(BarButtonItem& item)>;

  [[nodiscard]] static Ptr withTitle(const QString& title, BarButtonItemStyle style = BarButtonItemStyle::Plain,
                                     Action action = {});
  [[nodiscard]] static Ptr withImage(const Image::Ptr& image, BarButtonItemStyle style = BarButtonItemStyle::Plain,
                                     Action action = {});
  [[nodiscard]] static Ptr withCustomView(const View::Ptr& view);
  [[nodiscard]] static Ptr withSystemItem(BarButtonSystemItem item, Action action = {});

  [[nodiscard]] const QString& title() const { return title_; }
  // Leaves the image and custom view alone, so one item can hold several kinds of content at once.
  void setTitle(const QString& title) { title_ = title; }
  [[nodiscard]] const Image::Ptr& image() const { return image_; }
  void setImage(const Image::Ptr& image) { image_ = image; }
  [[nodiscard]] const View::Ptr& customView() const { return customView_; }
  void setCustomView(const View::Ptr& view) { customView_ = view; }
  [[nodiscard]] BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle style) { style_ = style; }
  // Empty unless the item came from withSystemItem; there is no setter, so the kind stays fixed,
  // even if the title or style is changed later.
  [[nodiscard]] std::optional<BarButtonSystemItem> systemItem() const { return systemItem_; }
  [[nodiscard]] double width() const { return width_; }
  void setWidth(double width) { width_ = width; }
  [[nodiscard]] bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  [[nodiscard]] int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  [[nodiscard]] const std::optional<Color>& tintColor() const { return tint_; }
  void setTintColor(std::optional<Color> color) { tint_ = std::move(color); }
  // Replaces the whole set instead of merging; once called, the optional stays filled, even when
  // the attributes passed are default ones.
  void setTitleTextAttributes(const TextAttributes& attributes) { attributes_ = attributes; }
  [[nodiscard]] const std::optional<TextAttributes>& titleTextAttributes() const { return attributes_; }

  // An empty action is allowed and makes performAction do nothing.
  void setAction(Action action) { action_ = std::move(action); }
  // What a tap does.
  void performAction();

 private:
  QString title_;
  Image::Ptr image_;
  View::Ptr customView_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  std::optional<BarButtonSystemItem> systemItem_;
  double width_ = 0;
  bool enabled_ = true;
  int tag_ = 0;
  std::optional<Color> tint_;
  std::optional<TextAttributes> attributes_;
  // Receives the item by reference, so a handler need not capture the item's Ptr; doing so would
  // make the item own itself and never be freed.
  Action action_;
};

}  // namespace ui
