#pragma once

#include "Classes/settings/KRChangeItemViewController.h"
#include "Classes/shell/widgets/KRTableViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRCamera/KRCameraProtocols.h"

#include "Platform/UI/Controllers/MessageComposeViewController.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace ui {
class ImageView;
}

// "我们的信息": the couple's first day, both partners' head images, nicknames and birthdays, and the couple's
// declaration. Nicknames go to the person's own user record (either partner's, from either phone), the
// declaration into the couple's cloud settings; head images are uploaded and then written to the record. A
// failed upload or call shows the earlier head image again. The bar invites the partner to the shared account.
class KRProfileViewController final : public KRSecondTableViewController,
                                      public KRChangeItemViewControllerDelegate,
                                      public KRAssetsPickerControllerDelegate,
                                      public KRCameraViewControllerDelegate,
                                      public ui::MessageComposeViewControllerDelegate {
 public:
  static inline const QString kCellIdentifier = QStringLiteral("ProfileCell");
  static inline const QString kUnset = QStringLiteral("未填写");
  static constexpr int kNicknameLimit = 6;
  static constexpr int kDeclarationLimit = 30;
  static constexpr double kHeadSide = 40;
  static constexpr double kAvatarSide = 300;
  static constexpr double kDeclarationWidth = 200;

  KRProfileViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void refreshView();

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& headView();
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& headViewOther();
  [[nodiscard]] const QList<QList<QVariantMap>>& dataArray() const { return dataArray_; }

  void changeItemViewController(KRChangeItemViewController& controller, const QVariantMap& info) override;
  void selectHeadImageIsMe(bool isMe);
  // Scales the picture to 300 × 300, shows it at once, uploads it and writes it to the person's record.
  void updateHeadView(const ui::Image::Ptr& image, bool isMe);
  void assetsPickerControllerDidFinishPickerCropImage(KRAssetsPickerController& picker,
                                                      const ui::Image::Ptr& image) override;
  // The camera, cropping square; its photo becomes the head image of the person it was opened for.
  void showcamera(bool isMe);
  void camera(ui::ViewController& sender, const ui::Image::Ptr& image, const QVariantMap& metadata) override;
  void dismissCamera(ui::ViewController& sender) override;

  void invateLover();
  void tipForIncompleteInfo();
  void didFinishWithResult(ui::MessageComposeViewController& controller, ui::MessageComposeResult result) override;

  [[nodiscard]] int numberOfSectionsInTableView(ui::TableView& tableView) override;
  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // The declaration's height at 200 points in the 16-point font.
  [[nodiscard]] static double declarationHeight(const QString& text);

 private:
  void editItem(const QString& identifier, const QString& title, const QString& current, const QString& placeholder,
                int limit);
  void sendNickname(const QString& nickname, const QString& old, bool isMe);
  std::shared_ptr<ui::ImageView> makeHeadView() const;

  QList<QList<QVariantMap>> dataArray_;
  std::shared_ptr<ui::ImageView> headView_;
  std::shared_ptr<ui::ImageView> headViewOther_;
  ui::TableViewCell::Ptr selectedCell_;
  bool pickingForMe_ = true;
  bool cameraForMe_ = true;
};
