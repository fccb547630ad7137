#pragma once

#include "Classes/Model/KRRestShowOff.h"
#include "Classes/shell/widgets/KRPartnerEdit.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"

#include "Platform/UI/Lists/ScrollView.h"

#include <array>
#include <memory>

class KRDashLineView;

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// The couple's showcase: the group photo across the top, both head images on the edge of a white panel with
// the names, the days together, the declaration between dashed lines and six counters from the couple's
// statistics. An invisible scroll layer over everything takes the drags and taps: pulling stretches the photo,
// a downward release asks for the statistics and redraws the texts once the layer is back at rest; a tap on
// the people or the texts opens our information, on the photo replaces it.
class KRShowOffViewController final : public KRSecondViewController,
                                      public ui::ScrollViewDelegate,
                                      public KRAssetsPickerControllerDelegate {
 public:
  static constexpr double kHeadSide = 60;
  static constexpr double kPhotoSide = 480;
  static inline const QString kDefaultPhoto = QStringLiteral("default_group_photo");

  // A tap on the view (the feed cover's photo) pushes the page on the stack of the screen given.
  static void installEntrance(const std::shared_ptr<ui::View>& view, std::weak_ptr<ui::ViewController> from);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void refreshStatistical();
  void refreshUserInfo();
  [[nodiscard]] const std::shared_ptr<KRRestShowOff>& stats() const { return stats_; }
  void setStats(std::shared_ptr<KRRestShowOff> stats);
  void jumpToProfile();
  void changePhotos();
  // Shows the picture at once and uploads it; a failed upload shows the earlier photo again.
  void uploadGroupPhoto(const ui::Image::Ptr& image);
  void handleTap(const ui::Point& point);

  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewWillEndDragging(ui::ScrollView& scrollView, const ui::Point& velocity,
                                 ui::Point* targetContentOffset) override;
  void assetsPickerControllerDidFinishPickerCropImage(KRAssetsPickerController& picker,
                                                      const ui::Image::Ptr& image) override;

  [[nodiscard]] bool needsUpdate() const { return needsUpdate_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& groupPhotoView() const { return groupPhotoView_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& infoView() const { return infoView_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& meAvatar() const { return meAvatar_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& otherAvatar() const { return otherAvatar_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& nickNameLabel() const { return nickNameLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& loveDayLabel() const { return loveDayLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& decleration() const { return decleration_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& loveIcon() const { return loveIcon_; }
  [[nodiscard]] const std::array<std::shared_ptr<ui::ImageView>, 6>& icons() const { return icons_; }
  // Notes, dates, anniversaries, photos, videos, voice clips.
  [[nodiscard]] const std::array<std::shared_ptr<ui::Label>, 6>& counters() const { return counters_; }
  [[nodiscard]] const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

 private:
  void closePage();
  void initView();
  void layoutPanel();
  [[nodiscard]] double restingPhotoHeight() const;

  bool needsUpdate_ = false;
  std::shared_ptr<ui::ImageView> groupPhotoView_;
  // The partner may change the cover while this page is open.
  KRPartnerEdit partnerEdit_;
  std::shared_ptr<ui::View> infoView_;
  std::shared_ptr<ui::ImageView> meAvatar_;
  std::shared_ptr<ui::ImageView> otherAvatar_;
  std::shared_ptr<ui::Label> nickNameLabel_;
  std::shared_ptr<ui::Label> loveDayLabel_;
  std::shared_ptr<ui::Label> decleration_;
  std::shared_ptr<KRDashLineView> aboveDec_;
  std::shared_ptr<KRDashLineView> underDec_;
  std::shared_ptr<ui::ImageView> loveIcon_;
  std::array<std::shared_ptr<ui::ImageView>, 6> icons_;
  std::array<std::shared_ptr<ui::Label>, 6> counters_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<KRRestShowOff> stats_;
};
