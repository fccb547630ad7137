#pragma once

#include "Platform/UI/Views/View.h"

#include <QString>
#include <QStringList>

#include <memory>

class KRSliderTitleViewDelegate {
 public:
  virtual ~KRSliderTitleViewDelegate() = default;
  virtual void titleViewClickedAtIndex(int index) = 0;
};

// The pill-shaped page switch that a slider screen puts in its navigation bar.
class KRSliderTitleView : public ui::View {
 public:
  static constexpr double kItemWidth = 60;
  static constexpr double kHeight = 26;
  static constexpr int kTagBase = 1000;
  static constexpr double kSlideSeconds = 0.25;

  static std::shared_ptr<KRSliderTitleView> initWithTitleArray(const QStringList& titles);

  void sliderToIndex(int index);

  [[nodiscard]] const QStringList& titleArray() const { return titleArray_; }
  void setTitleArray(const QStringList& titles) { titleArray_ = titles; }
  [[nodiscard]] const ui::View::Ptr& sliderView() const { return sliderView_; }
  void setDelegate(std::weak_ptr<KRSliderTitleViewDelegate> delegate) { delegate_ = std::move(delegate); }

  explicit KRSliderTitleView(const QStringList& titles);

 private:
  void build();
  void titleTapped(int index);

  ui::View::Ptr sliderView_;
  QStringList titleArray_;
  std::weak_ptr<KRSliderTitleViewDelegate> delegate_;
};
