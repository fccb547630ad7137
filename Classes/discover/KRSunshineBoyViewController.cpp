#include "Classes/discover/KRSunshineBoyViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/discover/KRSunshineBoyCell.h"
#include "Classes/shell/services/Tools.h"

#include "Platform/Foundation/URL.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

bool hasLink(const QJsonValue& url) { return url.isString() && !url.toString().isEmpty(); }

void openLink(const QJsonValue& url) {
  if (hasLink(url)) (void)Tools::jumpToURL(fnd::URL::URLWithString(url.toString()));
}

void prepare(ui::TableViewCell& cell, const QJsonValue& url) {
  cell.setSelectionStyle(hasLink(url) ? ui::TableViewCellSelectionStyle::Gray : ui::TableViewCellSelectionStyle::None);
}

}  // namespace

KRSunshineBoyViewController::KRSunshineBoyViewController() : KRSecondTableViewController(ui::TableViewStyle::Plain) {}

void KRSunshineBoyViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  setTitle(QStringLiteral("zove"));
  const auto& table = tableView();
  table->setBackgroundColor(ui::Color::clear());
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  header_ = KRSunshineBoyHeaderView::create();
  table->setTableHeaderView(header_);
  festivals_.clear();
  movies_.clear();
  std::weak_ptr<KRSunshineBoyViewController> weak =
      std::static_pointer_cast<KRSunshineBoyViewController>(sharedController());
  KRHttpApi::apiSunshineBoyWithData({}, QStringLiteral("GET"))
      ->requestWithSuccess(
          [weak](const QJsonValue& data) {
            if (const auto me = weak.lock()) me->applyReply(data);
          },
          [weak](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            if (const auto me = weak.lock()) me->loadEnded_ = true;
          });
}

void KRSunshineBoyViewController::applyReply(const QJsonValue& data) {
  const QJsonObject reply = data.toObject();
  festivals_.clear();
  for (const QJsonValue& f : reply.value(QStringLiteral("festivals")).toArray()) {
    if (f.isObject()) festivals_.push_back(std::make_shared<KRRestFestival>(f));
  }
  movies_.clear();
  for (const QJsonValue& m : reply.value(QStringLiteral("movies")).toArray()) {
    if (m.isObject()) movies_.push_back(std::make_shared<KRRestMovie>(m));
  }
  const QJsonObject weather = reply.value(QStringLiteral("weather")).toObject();
  if (!weather.isEmpty()) weather_ = std::make_shared<KRRestWeather>(weather);
  loadEnded_ = true;
  tableView()->reloadData();
}

int KRSunshineBoyViewController::numberOfSectionsInTableView(ui::TableView&) { return 3; }

int KRSunshineBoyViewController::numberOfRowsInSection(ui::TableView&, int section) {
  switch (section) {
    case kWeatherSection: return weather_ ? 1 : 0;
    case kFestivalSection: return festivals_.empty() ? 0 : 1;
    case kMovieSection: return static_cast<int>(movies_.size());
    default: return 0;
  }
}

ui::TableViewCell::Ptr KRSunshineBoyViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                         const ui::IndexPath& indexPath) {
  if (indexPath.section == kWeatherSection) {
    auto cell = std::dynamic_pointer_cast<KRSunshineBoyWeatherCell>(
        table.dequeueReusableCellWithIdentifier(KRSunshineBoyWeatherCell::kIdentifier));
    if (!cell) cell = KRSunshineBoyWeatherCell::create();
    cell->setContent(weather_);
    prepare(*cell, weather_ ? weather_->url() : QJsonValue());
    return cell;
  }
  if (indexPath.section == kFestivalSection) {
    auto cell = std::dynamic_pointer_cast<KRSunshineBoyVipDayCell>(
        table.dequeueReusableCellWithIdentifier(KRSunshineBoyVipDayCell::kIdentifier));
    if (!cell) cell = KRSunshineBoyVipDayCell::create();
    const auto& festival = festivals_.front();
    cell->setContent(festival);
    prepare(*cell, festival->url());
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<KRSunshineBoyMovieCell>(
      table.dequeueReusableCellWithIdentifier(KRSunshineBoyMovieCell::kIdentifier));
  if (!cell) cell = KRSunshineBoyMovieCell::create();
  const auto& movie = movies_[static_cast<std::size_t>(indexPath.row)];
  cell->setContent(movie);
  cell->separator()->setHidden(indexPath.row == static_cast<int>(movies_.size()) - 1);
  prepare(*cell, movie->url());
  return cell;
}

std::optional<double> KRSunshineBoyViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  switch (indexPath.section) {
    case kWeatherSection: return KRSunshineBoyWeatherCell::kHeight;
    case kFestivalSection: return KRSunshineBoyVipDayCell::kHeight;
    default: return KRSunshineBoyMovieCell::kHeight;
  }
}

std::optional<double> KRSunshineBoyViewController::heightForHeaderInSection(ui::TableView&, int section) {
  return section == kMovieSection && !movies_.empty() ? KRSunshineBoyMovieHeaderView::kHeight : 0.0;
}

ui::View::Ptr KRSunshineBoyViewController::viewForHeaderInSection(ui::TableView&, int section) {
  if (section != kMovieSection || movies_.empty()) return nullptr;
  return KRSunshineBoyMovieHeaderView::create();
}

void KRSunshineBoyViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.section == kMovieSection) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(movies_.size())) return;
    KRHttpHooks::event(QStringLiteral("4_sunboy_click_movie"), QString());
    openLink(movies_[static_cast<std::size_t>(indexPath.row)]->url());
  } else if (indexPath.section == kFestivalSection && !festivals_.empty()) {
    KRHttpHooks::event(QStringLiteral("4_sunboy_click_festival"), QString());
    openLink(festivals_.front()->url());
  } else if (indexPath.section == kWeatherSection && weather_ && !festivals_.empty()) {
    // As the page has always done: the weather answers only while a festival is listed.
    const QJsonValue city = weather_->cityId();
    if (city.isUndefined() || city.isNull() || (city.isString() && city.toString().isEmpty())) return;
    KRHttpHooks::event(QStringLiteral("4_sunboy_click_weather"), QString());
    openLink(weather_->url());
  }
}
