#pragma once

#include "Classes/Model/KRRestFestival.h"
#include "Classes/Model/KRRestMovie.h"
#include "Classes/Model/KRRestWeather.h"

#include "Platform/UI/Controls/Switch.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

// The parts of the daily companion page, laid out in code: the page header with the notice switch, the weather
// card, the festival countdown, the film rows with their dashed separator, and the film section's header.

// A dashed hairline along the bottom (5 points drawn, 2 left out) in the skin's flag colour.
class KRSunshineBoyCellBackgroundView final : public ui::View {
 public:
  explicit KRSunshineBoyCellBackgroundView(const ui::Rect& frame);
  void drawRect(const ui::Rect& rect) override;
};

// The page's header: its title and the switch for the page's notices (the user's `sunshine` cloud setting).
class KRSunshineBoyHeaderView final : public ui::View {
 public:
  static constexpr double kHeight = 50;
  KRSunshineBoyHeaderView();
  [[nodiscard]] static std::shared_ptr<KRSunshineBoyHeaderView> create();
  [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Switch>& noticeSwitch() const { return noticeSwitch_; }
  // Stores the switch's state, logs it and sends the cloud settings.
  void switchToggled();

 private:
  void build();
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Switch> noticeSwitch_;
};

class KRSunshineBoyWeatherCell final : public ui::TableViewCell {
 public:
  static inline const QString kIdentifier = QStringLiteral("KRSunshineBoyWeatherCell");
  static constexpr double kHeight = 275;
  KRSunshineBoyWeatherCell();
  [[nodiscard]] static std::shared_ptr<KRSunshineBoyWeatherCell> create();
  void setContent(const std::shared_ptr<KRRestWeather>& weather);
  void layoutSubviews() override;

  [[nodiscard]] const std::shared_ptr<ui::Label>& city() const { return city_; }
  [[nodiscard]] const ui::View::Ptr& weatherBackground() const { return weatherBackground_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& weatherIcon() const { return weatherIcon_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& condition() const { return condition_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& aqi() const { return aqi_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& qualityLevel() const { return qualityLevel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& temp() const { return temp_; }

 private:
  void build();
  ui::View::Ptr weatherBackground_;
  std::shared_ptr<ui::Label> city_;
  std::shared_ptr<ui::ImageView> weatherIcon_;
  std::shared_ptr<ui::Label> condition_;
  std::shared_ptr<ui::Label> aqi_;
  std::shared_ptr<ui::Label> qualityLevel_;
  std::shared_ptr<ui::Label> temp_;
};

class KRSunshineBoyVipDayCell final : public ui::TableViewCell {
 public:
  static inline const QString kIdentifier = QStringLiteral("KRSunshineBoyVipDayCell");
  static constexpr double kHeight = 105;
  KRSunshineBoyVipDayCell();
  [[nodiscard]] static std::shared_ptr<KRSunshineBoyVipDayCell> create();
  // Today: "今天"; later: "还有", the days, "天"; a past festival leaves the countdown as it was.
  void setContent(const std::shared_ptr<KRRestFestival>& festival);
  void layoutSubviews() override;

  [[nodiscard]] const std::shared_ptr<ui::Label>& daydesc() const { return daydesc_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& counterDown() const { return counterDown_; }

 private:
  void build();
  std::shared_ptr<ui::Label> daydesc_;
  std::shared_ptr<ui::Label> counterDown_;
};

class KRSunshineBoyMovieCell final : public ui::TableViewCell {
 public:
  static inline const QString kIdentifier = QStringLiteral("KRSunshineBoyMovieCell");
  static constexpr double kHeight = 181;
  KRSunshineBoyMovieCell();
  [[nodiscard]] static std::shared_ptr<KRSunshineBoyMovieCell> create();
  void setContent(const std::shared_ptr<KRRestMovie>& movie);
  void layoutSubviews() override;
  // Grey text whose first `lead` characters are black when it is longer than that.
  [[nodiscard]] static ui::AttributedString leadingBlack(const QString& text, int lead);

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& movieImage() const { return movieImage_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& movieName() const { return movieName_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& movieGrade() const { return movieGrade_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& movieDate() const { return movieDate_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& movieActors() const { return movieActors_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& movieDesc() const { return movieDesc_; }
  [[nodiscard]] const std::shared_ptr<KRSunshineBoyCellBackgroundView>& separator() const { return separator_; }

 private:
  void build();
  std::shared_ptr<ui::ImageView> movieImage_;
  std::shared_ptr<ui::Label> movieName_;
  std::shared_ptr<ui::Label> movieGrade_;
  std::shared_ptr<ui::Label> movieDate_;
  std::shared_ptr<ui::Label> movieActors_;
  std::shared_ptr<ui::Label> movieDesc_;
  std::shared_ptr<KRSunshineBoyCellBackgroundView> separator_;
};

// The films' section header.
class KRSunshineBoyMovieHeaderView final : public ui::View {
 public:
  static constexpr double kHeight = 40;
  KRSunshineBoyMovieHeaderView();
  [[nodiscard]] static std::shared_ptr<KRSunshineBoyMovieHeaderView> create();
};
