#include "Classes/discover/KRSunshineBoyCell.h"

#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRUserInfo+Refresh.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/ModelObject.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Views/Screen.h"

#include <QUrl>

namespace {

const KRSkinManager& skin() { return *KRSkinManager::shareInstance(); }

ui::Font skinFont(const char* key, double fallback) {
  return skin().fontWithKey(QString::fromLatin1(key)).value_or(ui::Font::systemFontOfSize(fallback));
}

ui::Color skinColor(const char* key, const ui::Color& fallback) {
  return skin().colorWithKey(QString::fromLatin1(key)).value_or(fallback);
}

std::shared_ptr<ui::Label> label(const ui::View::Ptr& parent, double size, const ui::Color& color) {
  auto l = std::make_shared<ui::Label>(ui::Rect());
  l->setBackgroundColor(ui::Color::clear());
  l->setFont(ui::Font::systemFontOfSize(size));
  l->setTextColor(color);
  parent->addSubview(l);
  return l;
}

void clearCell(ui::TableViewCell& cell) {
  cell.setBackgroundColor(ui::Color::clear());
  cell.contentView()->setBackgroundColor(ui::Color::clear());
}

QString textOf(const QJsonValue& value) {
  if (value.isDouble()) return QString::number(value.toDouble());
  return value.toString();
}

double width(const ui::View& v) { return v.bounds().width() > 0 ? v.bounds().width() : ui::Screen::mainScreen().bounds().width(); }

}  // namespace

KRSunshineBoyCellBackgroundView::KRSunshineBoyCellBackgroundView(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::clear());
}

void KRSunshineBoyCellBackgroundView::drawRect(const ui::Rect& rect) {
  ui::DrawingContext* ctx = ui::DrawingContext::current();
  if (!ctx) return;
  ctx->setLineWidth(0.5);
  ctx->setStrokeColor(skinColor("kFeedTextFlagColor", ui::Color::lightGray()));
  ctx->setLineDash(0, {5, 2});
  ctx->beginPath();
  ctx->moveToPoint(0, rect.height() - 0.5);
  ctx->addLineToPoint(bounds().width(), bounds().height() - 1);
  ctx->strokePath();
}

KRSunshineBoyHeaderView::KRSunshineBoyHeaderView()
    : ui::View(ui::Rect(0, 0, ui::Screen::mainScreen().bounds().width(), kHeight)) {}

std::shared_ptr<KRSunshineBoyHeaderView> KRSunshineBoyHeaderView::create() {
  auto made = std::make_shared<KRSunshineBoyHeaderView>();
  made->build();
  return made;
}

void KRSunshineBoyHeaderView::build() {
  setBackgroundColor(ui::Color::clear());
  const double w = bounds().width();
  titleLabel_ = label(sharedView(), 15, skinColor("kSkinMainTextColor", ui::Color::darkText()));
  titleLabel_->setFrame(ui::Rect(15, 10, w - 90, 30));
  titleLabel_->setText(QStringLiteral("每日提醒"));
  noticeSwitch_ = std::make_shared<ui::Switch>(ui::Rect(w - 15 - ui::Switch::defaultSize().width, 10,
                                                        ui::Switch::defaultSize().width, ui::Switch::defaultSize().height));
  noticeSwitch_->setOn(KRUserInfo::shareInfo()->sunshineBoyEnable() != 0);
  std::weak_ptr<KRSunshineBoyHeaderView> weak = std::static_pointer_cast<KRSunshineBoyHeaderView>(sharedView());
  noticeSwitch_->addTarget(
      [weak](ui::Control&) {
        if (const auto me = weak.lock()) me->switchToggled();
      },
      ui::ControlEventValueChanged);
  addSubview(noticeSwitch_);
}

void KRSunshineBoyHeaderView::switchToggled() {
  const bool on = noticeSwitch_->isOn();
  const auto info = KRUserInfo::shareInfo();
  info->setSunshineBoyEnable(on ? 1 : 0);
  KRHttpHooks::event(QStringLiteral("4_sunboy_click_switch"), on ? QStringLiteral("开") : QStringLiteral("关"));
  KRUserInfo_Refresh::updateUserCouldSettings(*info);
}

KRSunshineBoyWeatherCell::KRSunshineBoyWeatherCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {}

std::shared_ptr<KRSunshineBoyWeatherCell> KRSunshineBoyWeatherCell::create() {
  auto made = std::make_shared<KRSunshineBoyWeatherCell>();
  made->build();
  return made;
}

void KRSunshineBoyWeatherCell::build() {
  clearCell(*this);
  weatherBackground_ = std::make_shared<ui::View>(ui::Rect());
  weatherBackground_->setBackgroundColor(ui::Color::fromHex(0xF9F9F9));
  weatherBackground_->layer()->setBorderWidth(1);
  weatherBackground_->layer()->setBorderColor(ui::Color::fromHex(0xE9E9E9));
  contentView()->addSubview(weatherBackground_);
  city_ = label(weatherBackground_, 20, ui::Color::darkText());
  weatherIcon_ = std::make_shared<ui::ImageView>(ui::Rect());
  weatherBackground_->addSubview(weatherIcon_);
  temp_ = label(weatherBackground_, 60, ui::Color::darkText());
  condition_ = label(weatherBackground_, 17, ui::Color::darkGray());
  qualityLevel_ = label(weatherBackground_, 14, ui::Color::darkGray());
  aqi_ = label(weatherBackground_, 14, ui::Color::gray());
}

void KRSunshineBoyWeatherCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double w = width(*this) - 30;
  weatherBackground_->setFrame(ui::Rect(15, 10, w, kHeight - 20));
  city_->setFrame(ui::Rect(20, 20, w - 40, 26));
  weatherIcon_->setFrame(ui::Rect(20, 70, 80, 80));
  // Round digits of the 60-point figure reach a little below its line: room for them.
  temp_->setFrame(ui::Rect(120, 70, w - 140, 78));
  condition_->setFrame(ui::Rect(20, 170, w - 40, 22));
  qualityLevel_->setFrame(ui::Rect(20, 205, (w - 40) / 2, 20));
  aqi_->setFrame(ui::Rect(20 + (w - 40) / 2, 205, (w - 40) / 2, 20));
}

void KRSunshineBoyWeatherCell::setContent(const std::shared_ptr<KRRestWeather>& weather) {
  if (!weather) return;
  city_->setText(weather->citynamecn().toString());
  weatherIcon_->setImage(weather->weatherIcon());
  temp_->setText(textOf(weather->temp()) + QStringLiteral("°"));
  condition_->setText(weather->condition().toString());
  const auto& air = weather->aqi();
  const bool hasAir = air && (!air->AQI().isUndefined() || !air->qualityLevel().isUndefined());
  qualityLevel_->setText(hasAir ? textOf(air->qualityLevel()) : QString());
  aqi_->setText(hasAir ? QStringLiteral("AQI %1").arg(textOf(air->AQI())) : QString());
}

KRSunshineBoyVipDayCell::KRSunshineBoyVipDayCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {}

std::shared_ptr<KRSunshineBoyVipDayCell> KRSunshineBoyVipDayCell::create() {
  auto made = std::make_shared<KRSunshineBoyVipDayCell>();
  made->build();
  return made;
}

void KRSunshineBoyVipDayCell::build() {
  clearCell(*this);
  daydesc_ = label(contentView(), 17, ui::Color::darkText());
  counterDown_ = label(contentView(), 15, ui::Color::darkText());
}

void KRSunshineBoyVipDayCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double w = width(*this);
  daydesc_->setFrame(ui::Rect(15, 20, w - 30, 26));
  counterDown_->setFrame(ui::Rect(15, 56, w - 30, 30));
}

void KRSunshineBoyVipDayCell::setContent(const std::shared_ptr<KRRestFestival>& festival) {
  if (!festival) return;
  daydesc_->setText(festival->desc().toString());
  const int day = NSDate_Extension::dateNumberFromDateString(festival->date().toString());
  const int today = NSDate_Extension::timestampToDateNumber(static_cast<qint64>(fnd::Clock::now()));
  const int d = day - today;
  const ui::Font font = skinFont("kFeedTextContentFont", 15);
  const ui::Color plain = skinColor("kFeedTextContentColor", ui::Color::darkText());
  if (d == 0) {
    counterDown_->setAttributedText(ui::AttributedString(QStringLiteral("今天"), ui::TextAttributes(font, ui::Color::red())));
  } else if (d >= 1) {
    ui::AttributedString text(QStringLiteral("还有"), ui::TextAttributes(font, plain));
    text.appendString(QString::number(d), ui::TextAttributes(font, ui::Color::red()));
    text.appendString(QStringLiteral("天"), ui::TextAttributes(font, plain));
    counterDown_->setAttributedText(text);
  } else {
    // A reused row must not keep another festival's countdown.
    counterDown_->setAttributedText(std::nullopt);
    counterDown_->setText(QString());
  }
}

KRSunshineBoyMovieCell::KRSunshineBoyMovieCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {}

std::shared_ptr<KRSunshineBoyMovieCell> KRSunshineBoyMovieCell::create() {
  auto made = std::make_shared<KRSunshineBoyMovieCell>();
  made->build();
  return made;
}

void KRSunshineBoyMovieCell::build() {
  clearCell(*this);
  movieImage_ = std::make_shared<ui::ImageView>(ui::Rect());
  movieImage_->setClipsToBounds(true);
  contentView()->addSubview(movieImage_);
  movieName_ = label(contentView(), 15, ui::Color::black());
  movieGrade_ = label(contentView(), 11, ui::Color::gray());
  movieDate_ = label(contentView(), 11, ui::Color::gray());
  movieActors_ = label(contentView(), 11, ui::Color::gray());
  movieDesc_ = label(contentView(), 11, ui::Color::gray());
  movieDesc_->setNumberOfLines(3);
  separator_ = std::make_shared<KRSunshineBoyCellBackgroundView>(ui::Rect());
  contentView()->addSubview(separator_);
}

void KRSunshineBoyMovieCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double w = width(*this);
  movieImage_->setFrame(ui::Rect(15, 15, 100, 150));
  const double x = 130;
  movieName_->setFrame(ui::Rect(x, 15, w - x - 15, 20));
  movieGrade_->setFrame(ui::Rect(x, 42, w - x - 15, 16));
  movieDate_->setFrame(ui::Rect(x, 62, w - x - 15, 16));
  movieActors_->setFrame(ui::Rect(x, 82, w - x - 15, 16));
  movieDesc_->setFrame(ui::Rect(x, 104, w - x - 15, 50));
  separator_->setFrame(ui::Rect(15, kHeight - 1, w - 30, 1));
}

ui::AttributedString KRSunshineBoyMovieCell::leadingBlack(const QString& text, int lead) {
  const ui::Font font = skinFont("kFeedTextFlagFont", 11);
  ui::AttributedString out(text, ui::TextAttributes(font, ui::Color::gray()));
  if (text.size() > lead) out.addAttributes(ui::TextAttributes(font, ui::Color::black()), 0, lead);
  return out;
}

void KRSunshineBoyMovieCell::setContent(const std::shared_ptr<KRRestMovie>& movie) {
  if (!movie) return;
  const ui::Font font = skinFont("kFeedTextFlagFont", 11);
  movieName_->setAttributedText(ui::AttributedString(movie->title().toString(), ui::TextAttributes(font, ui::Color::black())));
  movieGrade_->setAttributedText(leadingBlack(textOf(movie->grade()), 5));
  movieDate_->setAttributedText(leadingBlack(movie->subtitle().toString(), 5));
  movieActors_->setAttributedText(leadingBlack(movie->actors().toString(), 3));
  movieDesc_->setAttributedText(ui::AttributedString(movie->desc().toString(), ui::TextAttributes(font, ui::Color::gray())));
  const QUrl poster(movie->image().toString());
  UIImageView_Progress::setImageWithURL(movieImage_, poster.isValid() && !poster.scheme().isEmpty() ? std::optional<QUrl>(poster) : std::nullopt,
                                        skin().loadImageWithName(QStringLiteral("common_pic_loading_image_2")));
}

KRSunshineBoyMovieHeaderView::KRSunshineBoyMovieHeaderView()
    : ui::View(ui::Rect(0, 0, ui::Screen::mainScreen().bounds().width(), kHeight)) {}

std::shared_ptr<KRSunshineBoyMovieHeaderView> KRSunshineBoyMovieHeaderView::create() {
  auto made = std::make_shared<KRSunshineBoyMovieHeaderView>();
  made->setBackgroundColor(ui::Color::clear());
  auto title = label(made, 15, skinColor("kSkinMainTextColor", ui::Color::darkText()));
  title->setFrame(ui::Rect(15, 10, made->bounds().width() - 30, 24));
  title->setText(QStringLiteral("热映电影"));
  return made;
}
