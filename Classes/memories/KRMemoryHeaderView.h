#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Lists/TableViewHeaderFooterView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

class KRMemoryHeaderViewDelegate;

// The head of a day's list: the day of the month, "yyyy.MM", the lunar date with its year, the how-many-th day
// of the relationship, and the button that leads to the day's anniversary.
class KRMemoryHeaderView final : public ui::TableViewHeaderFooterView {
 public:
  static constexpr double kHeight = 44;
  static inline const QString kIdentifier = QStringLiteral("headerIdentifier");

  // Use create: the parts join the view once it is shared.
  [[nodiscard]] static std::shared_ptr<KRMemoryHeaderView> create();
  explicit KRMemoryHeaderView(const QString& reuseIdentifier = kIdentifier);

  [[nodiscard]] const fnd::Date& date() const { return date_; }
  void setDate(const fnd::Date& date);
  [[nodiscard]] bool isFavorited() const { return favorited_; }
  void setFavorited(bool favorited);
  void setDelegate(std::weak_ptr<KRMemoryHeaderViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // "相恋第n天" from the start day on (the start day is 1), "相恋前第n天" before it.
  [[nodiscard]] static QString countText(int dayNumber, int startDayNumber);

  [[nodiscard]] const std::shared_ptr<ui::Label>& dayLabel() const { return dayLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& leapDateLabel() const { return leapDateLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& favoriteButton() const { return favoriteButton_; }

 private:
  void build();
  void favorite();

  fnd::Date date_;
  bool favorited_ = false;
  std::weak_ptr<KRMemoryHeaderViewDelegate> delegate_;
  std::shared_ptr<ui::Label> dayLabel_;
  std::shared_ptr<ui::Label> dateLabel_;
  std::shared_ptr<ui::Label> leapDateLabel_;
  std::shared_ptr<ui::Label> countLabel_;
  std::shared_ptr<ui::Button> favoriteButton_;
};
