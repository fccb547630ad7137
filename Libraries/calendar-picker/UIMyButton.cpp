#include "Libraries/calendar-picker/UIMyButton.h"

#include "Libraries/calendar-picker/KRCalendarSkin.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Views/Screen.h"

namespace {
long long gDrawCount = 0;

template <typename Map>
auto lookup(const Map& map, unsigned state) -> std::optional<typename Map::mapped_type> {
  if (auto it = map.find(state); it != map.end()) return it->second;
  if (auto it = map.find(0u); it != map.end()) return it->second;
  return std::nullopt;
}
}  // namespace

UIMyButton::UIMyButton() = default;

std::map<unsigned, UIMyButton::SizeImages>& UIMyButton::stateSizeImageDict() {
  // Never destroyed: a calendar still on screen at exit is destroyed among the last statics, and its destructor
  // empties this cache.
  static auto* const cache = new std::map<unsigned, SizeImages>();
  return *cache;
}

long long UIMyButton::drawCount() { return gDrawCount; }

void UIMyButton::setNumberOfDots(int dots) { setNumberOfDotsAndMarkType(dots, markType_); }
void UIMyButton::setMarkType(int markType) { setNumberOfDotsAndMarkType(numberOfDots_, markType); }

void UIMyButton::setNumberOfDotsAndMarkType(int dots, int markType) {
  if (dots == numberOfDots_ && markType == markType_) return;
  numberOfDots_ = dots;
  markType_ = markType;
  setNeedsDisplay();
}

std::optional<QString> UIMyButton::titleForState(unsigned state) const { return lookup(titles_, state); }
std::optional<ui::Color> UIMyButton::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }
std::optional<ui::Color> UIMyButton::dotsColorForState(unsigned state) const { return lookup(dotsColors_, state); }
ui::Image::Ptr UIMyButton::backgroundImageForState(unsigned state) const {
  return lookup(backgroundImages_, state).value_or(nullptr);
}

void UIMyButton::setTitle(const std::optional<QString>& title, unsigned state) {
  if (title) {
    titles_[state] = *title;
  } else {
    titles_.erase(state);
  }
  setNeedsDisplay();
}

void UIMyButton::setTitleColor(const ui::Color& color, unsigned state) {
  titleColors_[state] = color;
  if (state == this->state()) setNeedsDisplay();
}

void UIMyButton::setDotsColor(const ui::Color& color, unsigned state) {
  dotsColors_[state] = color;
  if (state == this->state()) setNeedsDisplay();
}

void UIMyButton::setBackgroundImage(const ui::Image::Ptr& image, unsigned state) {
  backgroundImages_[state] = image;
  if (state == this->state()) setNeedsDisplay();
}

void UIMyButton::setEnabled(bool enabled) {
  if (enabled == isEnabled()) return;
  Control::setEnabled(enabled);
  stateChanged();
}

void UIMyButton::setSelected(bool selected) {
  if (selected == isSelected()) return;
  Control::setSelected(selected);
  stateChanged();
}

void UIMyButton::setHighlighted(bool highlighted) {
  if (highlighted == isHighlighted()) return;
  Control::setHighlighted(highlighted);
  stateChanged();
}

void UIMyButton::stateChanged() {
  layoutSubviews();
  setNeedsDisplay();
}

void UIMyButton::layoutSubviews() {
  const ui::Size size = bounds().size;
  if (size.width <= 0 || size.height <= 0) return;
  const auto background = backgroundImageForState(state());
  auto& images = stateSizeImageDict()[state()];
  auto& image = images[{size.width, size.height}];
  if (!image) {
    ui::ImageContext::begin(size, false, ui::Screen::mainScreen().scale());
    if (background) background->drawInRect(bounds());
    image = ui::ImageContext::imageFromCurrent();
    ui::ImageContext::end();
  }
  // Without a picture the rendered background is wholly transparent: a clear colour looks the same and spares
  // every render a pattern fill per tile.
  setBackgroundColor(background ? ui::Color::colorWithPatternImage(image) : ui::Color::clear());
}

std::optional<ui::DrawnText> UIMyButton::tileText() const {
  const double w = bounds().width();
  const double h = bounds().height();
  const unsigned s = state();
  const ui::Color color = titleColorForState(s).value_or(ui::Color::black());
  const auto centred = [&](const QString& text, const ui::Font& font) {
    const ui::Size ts = ui::StringDrawing::sizeWithFont(text, font);
    return ui::DrawnText::atPoint(text, {(w - ts.width) / 2, (h - ts.height) / 2}, font, color);
  };
  if (today_) {
    return centred(QStringLiteral("今天"), ui::Font::boldSystemFontOfSize(15));
  }
  if (auto title = titleForState(s)) {
    return centred(*title, tileTitleFont_);
  }
  return std::nullopt;
}

std::vector<ui::DrawnText> UIMyButton::drawnTexts() {
  if (markType_ & 4) {
    return {};
  }
  auto text = tileText();
  return text ? std::vector<ui::DrawnText>{std::move(*text)} : std::vector<ui::DrawnText>{};
}

void UIMyButton::drawRect(const ui::Rect& /*rect*/) {
  ++gDrawCount;
  auto* ctx = ui::DrawingContext::current();
  const double w = bounds().width();
  const double h = bounds().height();
  if (markType_ & 4) {
    if (auto image = KRCalendarSkin::imageWithKey(QStringLiteral("kMemoryCalendarBirthdayMarkImage"))) {
      const ui::Size is = image->size();
      image->drawAtPoint({(w - is.width) / 2, (h - is.height) / 2});
    }
  } else if (auto text = tileText(); text && ctx) {
    text->draw(*ctx);
  }
  ui::Image::Ptr under;
  if (markType_ & 1) {
    under = KRCalendarSkin::imageWithKey(QStringLiteral("kMemoryCalendarMarkImage"));
  } else if (numberOfDots_ >= 1) {
    under = KRCalendarSkin::imageWithKey(QStringLiteral("kMemoryCalendarDotImage"));
  }
  if (under) under->drawAtPoint({(w - under->size().width) / 2, h - 11});
}
