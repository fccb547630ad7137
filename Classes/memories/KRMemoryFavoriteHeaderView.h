#pragma once

#include "Platform/UI/Text/AttributedString.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// The anniversary list's header: the couple's start date and how many days they have been together, the count
// in large digits.
class KRMemoryFavoriteHeaderView final : public ui::View {
 public:
  [[nodiscard]] static std::shared_ptr<KRMemoryFavoriteHeaderView> create(const ui::Rect& frame);
  explicit KRMemoryFavoriteHeaderView(const ui::Rect& frame) : ui::View(frame) {}

  // Reads the start date of the signed-in couple and today's date again.
  void refresh();

  // "我们相恋第n天" from the start day on (the start day is day 1), "我们相恋前第n天" before it.
  [[nodiscard]] static QString dayCountText(int today, int startDay);
  // Every character but the last in bold 20, then the first run of digits at 30; the last keeps the label's font.
  [[nodiscard]] static ui::AttributedString styledDayCount(const QString& text);

  [[nodiscard]] const std::shared_ptr<ui::Label>& fellInLoveDateLabel() const { return fellInLoveDateLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }

 private:
  void build();

  std::shared_ptr<ui::Label> fellInLoveDateLabel_;
  std::shared_ptr<ui::Label> dateLabel_;
};
