#pragma once

#include "Classes/Model/KRRestFestival.h"
#include "Classes/Model/KRRestMovie.h"
#include "Classes/Model/KRRestWeather.h"
#include "Classes/shell/widgets/KRTableViewController.h"

#include <memory>
#include <vector>

class KRSunshineBoyHeaderView;

// The daily companion page ("zove"): the service's weather card, the countdown to the next festival and the
// current films, each opening its link, under the switch for the page's notices. One request per opening; a
// failed one leaves the page as it was.
class KRSunshineBoyViewController final : public KRSecondTableViewController {
 public:
  enum Section { kWeatherSection = 0, kFestivalSection = 1, kMovieSection = 2 };

  KRSunshineBoyViewController();

  void viewDidLoad() override;

  [[nodiscard]] const std::vector<std::shared_ptr<KRRestFestival>>& festivals() const { return festivals_; }
  [[nodiscard]] const std::vector<std::shared_ptr<KRRestMovie>>& movies() const { return movies_; }
  [[nodiscard]] const std::shared_ptr<KRRestWeather>& weather() const { return weather_; }
  [[nodiscard]] const std::shared_ptr<KRSunshineBoyHeaderView>& headerView() const { return header_; }
  // The request has answered, either way.
  [[nodiscard]] bool loadEnded() const { return loadEnded_; }
  // Fills the page from the reply's data.
  void applyReply(const QJsonValue& data);

  [[nodiscard]] int numberOfSectionsInTableView(ui::TableView& tableView) override;
  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::View::Ptr viewForHeaderInSection(ui::TableView& tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  std::vector<std::shared_ptr<KRRestFestival>> festivals_;
  std::vector<std::shared_ptr<KRRestMovie>> movies_;
  std::shared_ptr<KRRestWeather> weather_;
  std::shared_ptr<KRSunshineBoyHeaderView> header_;
  bool loadEnded_ = false;
};
