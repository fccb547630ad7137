#pragma once

#include "Classes/discover/KRWeatherView.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <array>
#include <functional>
#include <memory>

class KRRestWeather;

// The feed's header: the couple's picture, both avatars, the days together, both partners' weather and three
// shortcuts. It also is the feed's pull-to-refresh: it follows the table's offset, stretches while pulled and
// runs its handler once per pull beyond a quarter of the width.
class KRCoverView final : public ui::View, public KRSkinProtocol {
 public:
  using Handler = std::function<void()>;

  [[nodiscard]] static std::shared_ptr<KRCoverView> create();
  // Starts decoding the picture the next cover shows first (the couple's photo from the image cache, or the
  // bundled one) on a worker, so that the cover finds it ready: it is the largest picture of the feed's first
  // frame. The cover takes it from the worker, or decodes it itself if the worker has not begun.
  static void prefetchPhoto();
  KRCoverView();
  ~KRCoverView() override;

  [[nodiscard]] std::shared_ptr<ui::ScrollView> scrollView() const { return scrollView_.lock(); }
  void setScrollView(const std::shared_ptr<ui::ScrollView>& scrollView);
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& meHeadView() const { return meHead_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& otherHeadView() const { return otherHead_; }
  [[nodiscard]] const std::array<std::shared_ptr<ui::Button>, 3>& buttons() const { return buttons_; }
  [[nodiscard]] const std::shared_ptr<KRWeatherView>& meWeatherView() const { return meWeatherView_; }
  [[nodiscard]] const std::shared_ptr<KRWeatherView>& otherWeatherView() const { return otherWeatherView_; }
  [[nodiscard]] bool isTouching() const { return isTouching_; }
  void setIsTouching(bool on) { isTouching_ = on; }
  [[nodiscard]] bool isBusying() const { return isBusying_; }
  void setActionHandler(Handler handler) { actionHandler_ = std::move(handler); }

  // The days label, the couple's picture, the avatars and the weather.
  void refreshView();
  void refreshLoveDayLabel();
  // Shows the weather the account holds for both partners, or hides it when neither is valid.
  void loadWeather();
  void refreshWeatherViewWithMe(const std::shared_ptr<KRRestWeather>& me, const std::shared_ptr<KRRestWeather>& other);
  void hiddenWeatherView();
  [[nodiscard]] bool isShowWeather() const;

  void triggerRefreshWithAnimation(bool animated);
  void endRefresh() { isBusying_ = false; }
  void buttonClicked(int tag);
  void openShortcut(int tag);
  void applySkin() override;
  // Stops following the scroll view and leaves it.
  void detach();
  void layoutSubviews() override;

  // Resting height for a width: three quarters of it; a pull beyond a quarter of it refreshes.
  [[nodiscard]] static double restingHeight(double width) { return 0.75 * width; }
  [[nodiscard]] static double pullThreshold(double width) { return 0.25 * width; }

 private:
  void setUp();
  void playSound();

  std::weak_ptr<ui::ScrollView> scrollView_;
  ui::ScrollView::ObserverId offsetObserver_ = 0;
  std::shared_ptr<ui::View> imageContentView_;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::Label> dateLabel_;
  std::shared_ptr<ui::ImageView> meHead_;
  std::shared_ptr<ui::ImageView> otherHead_;
  std::shared_ptr<ui::View> downView_;
  std::array<std::shared_ptr<ui::Button>, 3> buttons_{};
  std::shared_ptr<KRWeatherView> meWeatherView_;
  std::shared_ptr<KRWeatherView> otherWeatherView_;
  bool isTouching_ = false;
  bool isBusying_ = false;
  Handler actionHandler_;
};

// Attaches a cover to a scroll view, which keeps it as its coverView.
namespace UIScrollView_KRScrollCover {
// For a table, also reserves the cover's space with an empty hidden header view.
std::shared_ptr<KRCoverView> addPullRefreshWithCoverAndActionHandler(const std::shared_ptr<ui::ScrollView>& scrollView,
                                                                     KRCoverView::Handler handler);
std::shared_ptr<KRCoverView> addCoverWithActionHandler(const std::shared_ptr<ui::ScrollView>& scrollView,
                                                       KRCoverView::Handler handler);
[[nodiscard]] std::shared_ptr<KRCoverView> coverView(const ui::ScrollView& scrollView);
void removeCoverView(ui::ScrollView& scrollView);
}  // namespace UIScrollView_KRScrollCover
