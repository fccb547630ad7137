/*
 * Builds a push button from a background image view, an image view and a label. Values set per
 * state are kept in maps, and each change to them, or to the control's state, runs updateParts,
 * which resolves what the current state shows, hands it to the part views and asks for layout.
 * Layout then reads the image and text back from those views, so the parts must be refreshed
 * before rectangles are computed. The views are created in the constructor but join the view tree
 * only once a shared pointer owns the button.
 */
#include "Platform/UI/Controls/Button.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/Gradient.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Views/ChangeValue.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The image a little darker, as pressed buttons look.
Image::Ptr darkened(const Image::Ptr& img) {
  // updateParts passes in whatever the state resolved to, so a button without an image comes
  // through here as null and stays without one.
  if (!img) {
    return nullptr;
  }
  const Size s = img->size();
  ImageContext ctx(s, false, img->scale());
  img->drawInRect({0, 0, s.width, s.height});
  // SourceAtop paints the 30% black only where the image already has coverage, so transparent
  // corners stay transparent instead of turning into a grey box.
  ctx.context().setBlendMode(BlendMode::SourceAtop);
  ctx.context().setFillColor(Color(0, 0, 0, 0.3));
  ctx.context().fillRect({0, 0, s.width, s.height});
  auto out = ctx.image();
  // The redrawn bitmap does not carry the stretching setup, so cap insets and resizing mode are
  // put back; otherwise a stretchable background would change shape while pressed.
  return img->isResizable() ? out->resizableImageWithCapInsets(img->capInsets(), img->resizingMode()) : out;
}

// Redraws the image at 40% opacity for disabled buttons, and restores the stretching setup as
// darkened does.
Image::Ptr faded(const Image::Ptr& img) {
  if (!img) {
    return nullptr;
  }
  const Size s = img->size();
  ImageContext ctx(s, false, img->scale());
  img->drawInRect({0, 0, s.width, s.height}, BlendMode::Normal, 0.4);
  auto out = ctx.image();
  return img->isResizable() ? out->resizableImageWithCapInsets(img->capInsets(), img->resizingMode()) : out;
}

// White glow that fades from 0.9 alpha at the centre to nothing at half the shorter side, so it
// ends inside the view and shows no hard edge.
class GlowView final : public View {
 public:
  using View::View;
  void drawRect(const Rect& rect) override {
    DrawingContext* ctx = DrawingContext::current();
    const Point c = rect.center();
    const double r = std::min(rect.size.width, rect.size.height) / 2;
    ctx->drawRadialGradient(Gradient({Color(1, 1, 1, 0.9), Color(1, 1, 1, 0)}), c, 0, c, r, 0);
  }
};

}  // namespace

Button::Button(ButtonType type) : Button(Rect{}, type) {}

// The parts are only created here. They cannot be attached yet, because no shared pointer owns the
// object while its constructor runs; ensureParts does it later.
Button::Button(const Rect& frame, ButtonType type) : Control(frame), type_(type) {
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::systemFontOfSize(15));
  titleLabel_->setLineBreakMode(LineBreakMode::TruncatingMiddle);
  // Fills its rectangle, which is the image's own size unless the image had to shrink to fit the button.
  imageView_ = std::make_shared<ImageView>();
  imageView_->setContentMode(ContentMode::ScaleToFill);
  backgroundView_ = std::make_shared<ImageView>();
  setOpaque(false);
}

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) { return std::make_shared<Button>(type); }

// Looks for the exact combination of state bits, then for the normal entry. Mixed states are not
// split up: with entries for selected (4) and normal (0), highlighted plus selected (5) gets the
// normal value, not the selected one. The pointer leads into the map, so use it before that entry
// is erased.
template <typename T>
const T* Button::lookup(const std::map<unsigned, T>& table, unsigned state) {
  if (auto it = table.find(state); it != table.end()) {
    return &it->second;
  }
  if (auto it = table.find(ControlStateNormal); it != table.end()) {
    return &it->second;
  }
  return nullptr;
}

void Button::setTitle(const QString& title, unsigned state) {
  // A null string removes the entry, so the state shows the normal title again. An empty string
  // that is not null is stored and blanks the title for that state.
  if (title.isNull()) {
    titles_.erase(state);
  } else {
    titles_[state] = title;
  }
  updateParts();
}

QString Button::titleForState(unsigned state) const {
  const QString* t = lookup(titles_, state);
  return t ? *t : QString();
}

void Button::setTitleColor(const Color& color, unsigned state) {
  titleColors_[state] = color;
  updateParts();
}

// An explicit colour wins, the normal state's included. Without one, custom buttons use white and
// the other types derive a colour from the state.
Color Button::titleColorForState(unsigned state) const {
  if (const Color* c = lookup(titleColors_, state)) {
    return *c;
  }
  if (type_ == ButtonType::Custom) {
    return Color::white();
  }
  // Disabled is tested before highlighted, so a state with both bits (3) gets the grey and not the
  // faint tint.
  if ((state & ControlStateDisabled) != 0) {
    return Color::colorWithWhite(0.55);
  }
  return (state & ControlStateHighlighted) != 0 ? tintColor().withAlphaComponent(0.2) : tintColor();
}

void Button::setTitleShadowColor(const Color& color, unsigned state) {
  titleShadowColors_[state] = color;
  updateParts();
}

std::optional<Color> Button::titleShadowColorForState(unsigned state) const {
  const Color* c = lookup(titleShadowColors_, state);
  return c ? std::optional<Color>(*c) : std::nullopt;
}

void Button::setAttributedTitle(std::optional<AttributedString> title, unsigned state) {
  if (title) {
    attributedTitles_[state] = std::move(*title);
  } else {
    attributedTitles_.erase(state);
  }
  updateParts();
}

std::optional<AttributedString> Button::attributedTitleForState(unsigned state) const {
  const AttributedString* a = lookup(attributedTitles_, state);
  return a ? std::optional<AttributedString>(*a) : std::nullopt;
}

void Button::setImage(Image::Ptr image, unsigned state) {
  // Null removes the entry instead of storing it, so lookup can fall back to the normal image.
  if (image) {
    images_[state] = std::move(image);
  } else {
    images_.erase(state);
  }
  updateParts();
}

Image::Ptr Button::imageForState(unsigned state) const {
  const Image::Ptr* p = lookup(images_, state);
  return p ? *p : nullptr;
}

void Button::setBackgroundImage(Image::Ptr image, unsigned state) {
  if (image) {
    backgrounds_[state] = std::move(image);
  } else {
    backgrounds_.erase(state);
  }
  updateParts();
}

Image::Ptr Button::backgroundImageForState(unsigned state) const {
  const Image::Ptr* p = lookup(backgrounds_, state);
  return p ? *p : nullptr;
}

// Attaches the parts first, so a caller who customises the label gets one already in the view
// tree, provided the button has a shared owner.
const std::shared_ptr<Label>& Button::titleLabel() {
  ensureParts();
  return titleLabel_;
}

const std::shared_ptr<ImageView>& Button::imageView() {
  ensureParts();
  return imageView_;
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
  // Insets change only where parts go, not what they show, so a layout request is enough and
  // updateParts is not needed.
  if (!changeValue(contentInsets_, insets)) {
    return;
  }
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
  if (!changeValue(titleInsets_, insets)) {
    return;
  }
  setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
  if (!changeValue(imageInsets_, insets)) {
    return;
  }
  setNeedsLayout();
}

void Button::setShowsTouchWhenHighlighted(bool on) {
  showsTouch_ = on;
  updateParts();
}

// Attaches the parts once. Without a shared owner it returns with the flag still false, so a later
// call tries again. The background goes in first so that the image and title lie over it.
void Button::ensureParts() {
  if (partsAdded_ || weak_from_this().expired()) {
    return;
  }
  partsAdded_ = true;
  addSubview(backgroundView_);
  addSubview(imageView_);
  addSubview(titleLabel_);
}

void Button::stateDidChange() {
  Control::stateDidChange();
  updateParts();
}

// Pushes the values for the current state into the part views. Setters and state changes both end
// here, so new per-state properties should be applied here too.
void Button::updateParts() {
  ensureParts();
  const unsigned s = state();
  const bool highlighted = (s & ControlStateHighlighted) != 0;
  const bool disabled = (s & ControlStateDisabled) != 0;

  // An attributed title beats a plain one. Its lookup also falls back to normal, so an attributed
  // title set for normal hides a plain title set only for highlighted.
  if (auto attributed = attributedTitleForState(s)) {
    titleLabel_->setAttributedText(std::move(attributed));
  } else {
    titleLabel_->setText(titleForState(s));
  }
  titleLabel_->setTextColor(titleColorForState(s));
  titleLabel_->setShadowColor(titleShadowColorForState(s));

  Image::Ptr image = imageForState(s);
  Image::Ptr background = backgroundImageForState(s);
  // The automatic look applies only when the exact state has no image of its own; a supplied one
  // is shown untouched. Highlighted is tested first, so with both adjustments on, a highlighted
  // and disabled button is darkened, not faded.
  if (highlighted && adjustsWhenHighlighted_) {
    if (images_.count(s) == 0) {
      image = darkened(image);
    }
    if (backgrounds_.count(s) == 0) {
      background = darkened(background);
    }
  } else if (disabled && adjustsWhenDisabled_) {
    if (images_.count(s) == 0) {
      image = faded(image);
    }
    if (backgrounds_.count(s) == 0) {
      background = faded(background);
    }
  }
  imageView_->setImage(image);
  backgroundView_->setImage(background);

  // The glow view is made on first use, then kept and reused; leaving the highlighted state only
  // takes it out of the tree. It ignores touches so that they still reach the button.
  if (showsTouch_ && highlighted) {
    if (!glowView_) {
      glowView_ = std::make_shared<GlowView>();
      glowView_->setUserInteractionEnabled(false);
      glowView_->setOpaque(false);
    }
    if (!weak_from_this().expired()) {
      addSubview(glowView_);
    }
  } else if (glowView_) {
    glowView_->removeFromSuperview();
  }
  // A new image or title can have another size, so the parts must be placed again.
  setNeedsLayout();
}

// An empty title takes no room. A positive maxWidth caps whatever width the label reports; zero
// sets no cap.
Size Button::titleSizeFor(double maxWidth) const {
  if (titleLabel_->text().isEmpty()) {
    return {};
  }
  Size s = titleLabel_->sizeThatFits({maxWidth, 0});
  if (maxWidth > 0) {
    s.width = std::min(s.width, maxWidth);
  }
  return s;
}

// Sizes the image first, gives the title what is left, aligns the pair as one row, then shifts
// each part by its own insets. It reads the image and text from the part views, so it reflects the
// last updateParts.
void Button::placeParts(const Rect& content, Rect& imageRect, Rect& titleRect) const {
  const Image::Ptr img = imageView_->image();
  Size imageSize = img ? img->size() : Size{};
  // An image larger than the content is shown shrunk to fit it, as the phone's buttons do.
  if (imageSize.width > 0 && imageSize.height > 0 &&
      (imageSize.width > content.size.width || imageSize.height > content.size.height)) {
    // The smaller ratio keeps the proportions: a 200x100 image in 100x80 content scales by
    // min(0.5, 0.8) = 0.5 to 100x50. The outer max guards against content that large insets have
    // made negative.
    const double scale = std::max(0.0, std::min(content.size.width / imageSize.width, content.size.height / imageSize.height));
    imageSize = {imageSize.width * scale, imageSize.height * scale};
  }
  // With content 100 wide, an image 20 wide and title insets of 5 on both sides, the title gets
  // 70.
  const double titleRoom = std::max(0.0, content.size.width - imageSize.width - titleInsets_.left - titleInsets_.right);
  Size titleSize = titleSizeFor(titleRoom);
  const auto hAlign = contentHorizontalAlignment();
  const auto vAlign = contentVerticalAlignment();
  if (hAlign == ControlContentHorizontalAlignment::Fill) {
    titleSize.width = titleRoom;
  }
  const double total = imageSize.width + titleSize.width;
  // Centring treats image and title as one block: in content 200 wide starting at 0, a 20 wide
  // image and an 80 wide title start at 50, and the title follows at 70.
  double x = content.origin.x + (content.size.width - total) / 2;
  if (hAlign == ControlContentHorizontalAlignment::Left || hAlign == ControlContentHorizontalAlignment::Fill) {
    x = content.origin.x;
  } else if (hAlign == ControlContentHorizontalAlignment::Right) {
    x = content.maxX() - total;
  }
  const auto yFor = [&](double h) {
    switch (vAlign) {
      case ControlContentVerticalAlignment::Top:
      case ControlContentVerticalAlignment::Fill:
        return content.origin.y;
      case ControlContentVerticalAlignment::Bottom:
        return content.maxY() - h;
      case ControlContentVerticalAlignment::Center:
        break;
    }
    return content.origin.y + (content.size.height - h) / 2;
  };
  // Vertical fill stretches only the title; the image keeps its height and sits at the top.
  if (vAlign == ControlContentVerticalAlignment::Fill) {
    titleSize.height = content.size.height;
  }
  imageRect = {x, yFor(imageSize.height), imageSize.width, imageSize.height};
  titleRect = {x + imageSize.width, yFor(titleSize.height), titleSize.width, titleSize.height};
  // Insets move each part: centred parts by half the difference of opposite insets, edge-aligned ones by
  // the inset on their side.
  const auto shift = [&](Rect& r, const EdgeInsets& in) {
    switch (hAlign) {
      case ControlContentHorizontalAlignment::Left:
      case ControlContentHorizontalAlignment::Fill:
        r.origin.x += in.left;
        break;
      case ControlContentHorizontalAlignment::Right:
        r.origin.x -= in.right;
        break;
      case ControlContentHorizontalAlignment::Center:
        r.origin.x += (in.left - in.right) / 2;
        break;
    }
    switch (vAlign) {
      case ControlContentVerticalAlignment::Top:
      case ControlContentVerticalAlignment::Fill:
        r.origin.y += in.top;
        break;
      case ControlContentVerticalAlignment::Bottom:
        r.origin.y -= in.bottom;
        break;
      case ControlContentVerticalAlignment::Center:
        r.origin.y += (in.top - in.bottom) / 2;
        break;
    }
  };
  // Image insets do not move the title, nor title insets the image. A centred image with left 10
  // and right 0 moves 5 to the right.
  shift(imageRect, imageInsets_);
  shift(titleRect, titleInsets_);
}

Rect Button::titleRectForContentRect(const Rect& contentRect) const {
  Rect image;
  Rect title;
  placeParts(contentRect, image, title);
  return title;
}

Rect Button::imageRectForContentRect(const Rect& contentRect) const {
  Rect image;
  Rect title;
  placeParts(contentRect, image, title);
  return image;
}

// Goes through the virtual rectangle methods, so a subclass that overrides one of them moves that
// part without touching layout.
void Button::layoutSubviews() {
  ensureParts();
  const Rect& b = bounds();
  backgroundView_->setFrame(backgroundRectForBounds(b));
  const Rect content = contentRectForBounds(b);
  imageView_->setFrame(imageRectForContentRect(content));
  titleLabel_->setFrame(titleRectForContentRect(content));
  if (glowView_) {
    // A centred square on the shorter side keeps the glow round in a wide button.
    const double d = std::min(b.size.width, b.size.height);
    glowView_->setFrame({b.midX() - d / 2, b.midY() - d / 2, d, d});
  }
}

// Ignores the offered size and returns the natural one. A 20x20 image, a 60x18 title and content
// insets of 10 at the sides and 5 above and below give 100x30; a 120x25 background then widens it
// to 120x30, since the background acts as a minimum.
Size Button::sizeThatFits(const Size&) const {
  const Image::Ptr img = imageForState(state());
  const Size imageSize = img ? img->size() : Size{};
  Size title = titleLabel_->text().isEmpty() ? Size{} : titleLabel_->sizeThatFits({0, 0});
  const Image::Ptr bg = backgroundImageForState(state());
  double w = imageSize.width + title.width + contentInsets_.left + contentInsets_.right;
  double h = std::max(imageSize.height, title.height) + contentInsets_.top + contentInsets_.bottom;
  if (bg) {
    w = std::max(w, bg->size().width);
    h = std::max(h, bg->size().height);
  }
  return {w, h};
}

}  // namespace ui
