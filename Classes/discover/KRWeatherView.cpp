/*
 * Draws a small two-row weather badge out of labels and images it creates itself. The nickname and
 * the weather arrive separately and in either order; each setter fills its labels and asks for
 * layout. Visibility depends on the weather alone, and layout does nothing while the view is
 * hidden, so setWeather changes visibility first and marks the view for layout afterwards.
 */
#include "Classes/discover/KRWeatherView.h"

#include "Classes/Model/KRRestWeather.h"
#include "Platform/UI/Text/Font.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kIconSide = 28;
constexpr double kMarkerSide = 12;
constexpr double kGap = 4;
constexpr double kTopRow = 30;

std::shared_ptr<ui::Label> whiteLabel(const ui::Font& font) {
  auto label = std::make_shared<ui::Label>();
  label->setBackgroundColor(std::nullopt);
  label->setTextColor(ui::Color::white());
  label->setFont(font);
  // White text over any photograph: a faint shadow keeps it readable.
  label->setShadowColor(ui::Color::fromRGBA255(0, 0, 0, 0.45));
  label->setShadowOffset({0, 0.5});
  return label;
}

}  // namespace

// Use this to make the view: the constructor builds the labels and images but does not attach
// them.
std::shared_ptr<KRWeatherView> KRWeatherView::create() {
  auto view = std::make_shared<KRWeatherView>();
  view->addOutlets();
  return view;
}

KRWeatherView::KRWeatherView()
    : nicknameLabel_(whiteLabel(ui::Font::boldSystemFontOfSize(12))),
      placeLabel_(whiteLabel(ui::Font::systemFontOfSize(12))),
      locationIcon_(std::make_shared<ui::ImageView>(ui::Image::named(kLocationIconName))),
      icon_(std::make_shared<ui::ImageView>()),
      degreeLabel_(whiteLabel(ui::Font::systemFontOfSize(26))),
      degreeIconLabel_(whiteLabel(ui::Font::systemFontOfSize(14))) {
  setFrame(ui::Rect(0, 0, kWidth, kHeight));
  setBackgroundColor(std::nullopt);
  setUserInteractionEnabled(false);
  icon_->setContentMode(ui::ContentMode::ScaleAspectFit);
  locationIcon_->setContentMode(ui::ContentMode::ScaleAspectFit);
  // The sign has its own smaller label and is set once; setWeather changes just the number beside
  // it.
  degreeIconLabel_->setText(QStringLiteral("°"));
  setHidden(true);
}

void KRWeatherView::addOutlets() {
  for (const ui::View::Ptr& outlet : std::initializer_list<ui::View::Ptr>{
           icon_, degreeLabel_, degreeIconLabel_, nicknameLabel_, locationIcon_, placeLabel_}) {
    addSubview(outlet);
  }
}

void KRWeatherView::setNickname(const QString& nickname) {
  nickname_ = nickname;
  nicknameLabel_->setText(nickname);
  setNeedsLayout();
}

void KRWeatherView::setWeather(std::shared_ptr<KRRestWeather> weather) {
  weather_ = std::move(weather);
  // Both fields must be non-empty strings. A weather lacking one still fills the labels but stays
  // hidden, and a null one hides the view and leaves the old texts in place.
  const bool shown = weather_ && weather_->icon().isString() && !weather_->icon().toString().isEmpty() &&
                     weather_->condition().isString() && !weather_->condition().toString().isEmpty();
  setHidden(!shown);
  if (!weather_) return;
  placeLabel_->setText(weather_->citynamecn().toVariant().toString());
  // Going through a variant accepts the temperature as a JSON number or as a string.
  degreeLabel_->setText(weather_->temp().toVariant().toString());
  icon_->setImage(weather_->weatherIcon());
  setNeedsLayout();
}

// Top row: icon, temperature, degree sign; below: nickname, marker, city (cut at the right edge).
void KRWeatherView::layoutSubviews() {
  ui::View::layoutSubviews();
  // Hidden until its weather comes, and then marked for layout: measuring now would open fonts the first frame
  // does not draw.
  if (isHidden()) return;
  const double width = bounds().width();
  icon_->setFrame(ui::Rect(0, 1, kIconSide, kIconSide));
  const ui::Size degree = degreeLabel_->sizeThatFits({width, kTopRow});
  const double degreeX = kIconSide + kGap;
  // The 26-point temperature's line is taller than the row: its box takes the line's height on the row's middle.
  const double degreeHeight = std::max(kTopRow, std::ceil(degree.height));
  degreeLabel_->setFrame(ui::Rect(degreeX, (kTopRow - degreeHeight) / 2, std::min(std::ceil(degree.width), width - degreeX),
                                  degreeHeight));
  const ui::Size sign = degreeIconLabel_->sizeThatFits({width, kTopRow});
  degreeIconLabel_->setFrame(
      ui::Rect(degreeLabel_->frame().maxX(), 2, std::ceil(sign.width), std::ceil(sign.height)));

  // The lower row starts at 34 and is 20 high, which puts the 12-point marker at 38.
  const double rowY = kTopRow + 4;
  const double rowHeight = kHeight - rowY - 6;
  const ui::Size name = nicknameLabel_->sizeThatFits({width, rowHeight});
  nicknameLabel_->setFrame(ui::Rect(0, rowY, std::min(std::ceil(name.width), width), rowHeight));
  const double markerX = nicknameLabel_->frame().maxX() + kGap;
  locationIcon_->setFrame(ui::Rect(markerX, rowY + (rowHeight - kMarkerSide) / 2, kMarkerSide, kMarkerSide));
  // A nickname measuring 50.2 takes 51, so the marker starts at 55 and the city at 69 with 51
  // points left. A nickname filling the width leaves the city a width of zero, not a negative one.
  const double placeX = markerX + kMarkerSide + 2;
  placeLabel_->setFrame(ui::Rect(placeX, rowY, std::max(0.0, width - placeX), rowHeight));
}
