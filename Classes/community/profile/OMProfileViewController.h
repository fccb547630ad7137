/*
 * Declares the table screen for the user's community identity, with its rows held as nested
 * vectors of QVariantMap behind the table callbacks. The screen is also the delegate of the assets
 * picker and of the camera, so a picture can reach it from either through their callbacks.
 * Nickname entry goes through a separate dialog type, and a notification observer id is kept with
 * the rest of the state.
 */
#pragma once

#include "Classes/shell/widgets/KRTableViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRCamera/KRCameraProtocols.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Views/ImageView.h"

#include <QVariantMap>

#include <memory>
#include <vector>

// A forward declaration is enough, since the dialog is only passed by reference here.
class OMAlertTextFieldView;

// A row of the profile: title at the left, detail at the right, the icon a point lower.
class OMProfileViewCell final : public ui::TableViewCell {
 public:
  explicit OMProfileViewCell(const QString& reuseIdentifier)
      : ui::TableViewCell(ui::TableViewCellStyle::Value1, reuseIdentifier) {}
  void layoutSubviews() override;
};

// "个人信息": the community identity of this phone's partner: nickname, avatar and the four statistics rows that
// open the personal lists.
class OMProfileViewController final : public KRSecondTableViewController,
                                      public KRAssetsPickerControllerDelegate,
                                      public KRCameraViewControllerDelegate {
 public:
  static constexpr const char* kIdentifier = "SettingsCell";
  static constexpr double kAvatarSide = 300;

  OMProfileViewController();
  ~OMProfileViewController() override;

  [[nodiscard]] bool showNicknameAlert() const { return showNicknameAlert_; }
  void setShowNicknameAlert(bool on) { showNicknameAlert_ = on; }
  // Hands out a reference into the controller, so a caller must not keep it past the controller's
  // life or hold on to elements while the rows may be replaced.
  [[nodiscard]] const std::vector<std::vector<QVariantMap>>& dataArray() const { return dataArray_; }
  // Not const, unlike the other getters, so it cannot be called through a const controller.
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& headView();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void refreshView();
  void showAlertView();
  void showcamera();
  void updateHeadView(const ui::Image::Ptr& image);

  [[nodiscard]] int numberOfSectionsInTableView(ui::TableView& tableView) override;
  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  // An empty optional lets a section state no height of its own, which a returned 0 could not
  // express.
  [[nodiscard]] std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  void camera(ui::ViewController& sender, const ui::Image::Ptr& image, const QVariantMap& metadata) override;
  void dismissCamera(ui::ViewController& sender) override;
  void assetsPickerControllerDidFinishPickerCropImage(KRAssetsPickerController& picker,
                                                      const ui::Image::Ptr& image) override;

 private:
  void sendNickname(OMAlertTextFieldView& dialog, const QString& prefix, const QString& suffix);
  // Takes a user the service answered; an answer without one changes nothing.
  bool takeUser(const QJsonValue& data);
  void showNeedNickname();

  bool showNicknameAlert_ = false;
  std::vector<std::vector<QVariantMap>> dataArray_;
  std::shared_ptr<ui::ImageView> headView_;
  fnd::NotificationCenter::ObserverId observer_ = 0;
};
