/*
 * Declares a button that keeps its appearance in maps keyed by state bits and shows it through
 * child views. Setters store a value and refresh the children, getters answer for a given state
 * with fallback to normal, and the current... getters ask for the state the control is in now.
 * Layout passes the bounds through the virtual rectangle methods: bounds to content rectangle,
 * content rectangle to image and title. Create buttons through a shared pointer, since the
 * children are attached only when one owns the button.
 */
#pragma once

#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <map>
#include <memory>

namespace ui {

// In Button itself the type only selects the fallback title colours: white for Custom, tint or
// grey for the others. It adds no images.
enum class ButtonType : int {
  Custom = 0,
  System = 1,
  DetailDisclosure = 2,
  InfoLight = 3,
  InfoDark = 4,
  ContactAdd = 5
};

// A control with a title, an image and a background image per state (normal, highlighted, selected,
// disabled and their mixes; a state without its own value shows the normal one), laid out side by side in
// the content rectangle with content, title and image insets. Subclasses move the parts by overriding the
// rectangle operations.
class Button : public Control {
 public:
  explicit Button(ButtonType type = ButtonType::Custom);
  explicit Button(const Rect& frame, ButtonType type = ButtonType::Custom);
  // Returns the button already under shared ownership, which ensureParts needs before it can
  // attach the children.
  [[nodiscard]] static std::shared_ptr<Button> buttonWithType(ButtonType type);

  [[nodiscard]] ButtonType buttonType() const { return type_; }

  void setTitle(const QString& title, unsigned state);
  [[nodiscard]] QString titleForState(unsigned state) const;
  [[nodiscard]] QString currentTitle() const { return titleForState(this->state()); }
  void setTitleColor(const Color& color, unsigned state);
  [[nodiscard]] Color titleColorForState(unsigned state) const;
  [[nodiscard]] Color currentTitleColor() const { return titleColorForState(this->state()); }
  void setTitleShadowColor(const Color& color, unsigned state);
  [[nodiscard]] std::optional<Color> titleShadowColorForState(unsigned state) const;
  void setAttributedTitle(std::optional<AttributedString> title, unsigned state);
  [[nodiscard]] std::optional<AttributedString> attributedTitleForState(unsigned state) const;
  void setImage(Image::Ptr image, unsigned state);
  [[nodiscard]] Image::Ptr imageForState(unsigned state) const;
  [[nodiscard]] Image::Ptr currentImage() const { return imageForState(this->state()); }
  void setBackgroundImage(Image::Ptr image, unsigned state);
  [[nodiscard]] Image::Ptr backgroundImageForState(unsigned state) const;
  [[nodiscard]] Image::Ptr currentBackgroundImage() const { return backgroundImageForState(this->state()); }

  // Not const, because the call may attach the child views first.
  [[nodiscard]] const std::shared_ptr<Label>& titleLabel();
  [[nodiscard]] const std::shared_ptr<ImageView>& imageView();

  [[nodiscard]] const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets);
  [[nodiscard]] const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& insets);
  [[nodiscard]] const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets);
  [[nodiscard]] bool adjustsImageWhenHighlighted() const { return adjustsWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool on) { adjustsWhenHighlighted_ = on; }
  [[nodiscard]] bool adjustsImageWhenDisabled() const { return adjustsWhenDisabled_; }
  void setAdjustsImageWhenDisabled(bool on) { adjustsWhenDisabled_ = on; }
  // A soft white glow at the centre while highlighted.
  [[nodiscard]] bool showsTouchWhenHighlighted() const { return showsTouch_; }
  void setShowsTouchWhenHighlighted(bool on);

  // The background covers the full bounds; content insets shrink only the area for image and
  // title.
  [[nodiscard]] virtual Rect backgroundRectForBounds(const Rect& bounds) const { return bounds; }
  [[nodiscard]] virtual Rect contentRectForBounds(const Rect& bounds) const { return bounds.inset(contentInsets_); }
  // The default for this and for the image rectangle runs the same joint placement, so overriding
  // one does not change where the other goes.
  [[nodiscard]] virtual Rect titleRectForContentRect(const Rect& contentRect) const;
  [[nodiscard]] virtual Rect imageRectForContentRect(const Rect& contentRect) const;

  void layoutSubviews() override;
  // Fallback title colours come from the tint, so they have to be resolved again when it changes.
  void tintColorDidChange() override { updateParts(); }
  [[nodiscard]] Size sizeThatFits(const Size& size) const override;

 protected:
  void stateDidChange() override;

 private:
  // Returns null when neither the state nor normal has an entry; the callers turn that into their
  // own default.
  template <typename T>
  [[nodiscard]] static const T* lookup(const std::map<unsigned, T>& table, unsigned state);
  void ensureParts();
  void updateParts();
  [[nodiscard]] Size titleSizeFor(double maxWidth) const;
  // Where the image and the title start, before their own insets.
  void placeParts(const Rect& content, Rect& imageRect, Rect& titleRect) const;

  ButtonType type_;
  // Keys are whole state combinations, such as 5 for highlighted plus selected, not single bits.
  std::map<unsigned, QString> titles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, Color> titleShadowColors_;
  std::map<unsigned, AttributedString> attributedTitles_;
  std::map<unsigned, Image::Ptr> images_;
  std::map<unsigned, Image::Ptr> backgrounds_;
  // Created in the constructor and never replaced, so the code uses these three views without null
  // checks.
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<ImageView> backgroundView_;
  // Null until the button is first highlighted with the touch glow switched on, so check it before
  // use.
  View::Ptr glowView_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  bool adjustsWhenHighlighted_ = true;
  bool adjustsWhenDisabled_ = true;
  bool showsTouch_ = false;
  // Set once the children are in the tree, so that repeated refreshes do not add them again.
  bool partsAdded_ = false;
};

}  // namespace ui
