#pragma once

#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <memory>

class KRRestWeather;

// One partner's weather on the feed's cover: the condition's icon and the temperature with its degree sign over
// the nickname and the city behind a place marker. It shows itself only for a weather with an icon and a
// condition.
class KRWeatherView final : public ui::View {
 public:
  static constexpr double kWidth = 120;
  static constexpr double kHeight = 60;
  // The place marker's picture.
  static inline const QString kLocationIconName = QStringLiteral("cover_weather_location");

  [[nodiscard]] static std::shared_ptr<KRWeatherView> create();
  KRWeatherView();

  [[nodiscard]] const QString& nickname() const { return nickname_; }
  void setNickname(const QString& nickname);
  [[nodiscard]] const std::shared_ptr<KRRestWeather>& weather() const { return weather_; }
  void setWeather(std::shared_ptr<KRRestWeather> weather);

  [[nodiscard]] const std::shared_ptr<ui::Label>& nicknameLabel() const { return nicknameLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& placeLabel() const { return placeLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& locationIcon() const { return locationIcon_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& icon() const { return icon_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& degreeLabel() const { return degreeLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& degreeIconLabel() const { return degreeIconLabel_; }

  void layoutSubviews() override;

 private:
  void addOutlets();

  QString nickname_;
  std::shared_ptr<KRRestWeather> weather_;
  std::shared_ptr<ui::Label> nicknameLabel_;
  std::shared_ptr<ui::Label> placeLabel_;
  std::shared_ptr<ui::ImageView> locationIcon_;
  std::shared_ptr<ui::ImageView> icon_;
  std::shared_ptr<ui::Label> degreeLabel_;
  std::shared_ptr<ui::Label> degreeIconLabel_;
};
