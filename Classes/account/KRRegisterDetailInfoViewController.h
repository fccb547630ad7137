#pragma once

#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRCamera/KRCameraProtocols.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Drawing/Image.h"

#include <QJsonObject>
#include <QString>

#include <memory>

// The details page of the sign-up: an optional avatar and the gender, then the account is made and signed in.
// With `tag` 1, 2 or 3 it signs up the platform user of that social platform instead of an e-mail address.
// The avatar comes from the album picker (one photo, cropped square) or the camera (square shots).
class KRRegisterDetailInfoViewController : public KRBaseViewController,
                                           public KRAssetsPickerControllerDelegate,
                                           public KRCameraViewControllerDelegate {
 public:
  static inline const QString kSigningUpText = QStringLiteral("注册中...");
  static inline const QString kSigningInText = QStringLiteral("注册成功,正在登录");
  // The avatar's size in points, as picked photos are redrawn.
  static constexpr double kAvatarSide = 300;
  // The pause between the sign-up and its sign-in.
  static constexpr double kSignInDelay = 1.0;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  [[nodiscard]] const QString& username() const { return username_; }
  void setUsername(const QString& v) { username_ = v; }
  [[nodiscard]] const QString& password() const { return password_; }
  void setPassword(const QString& v) { password_ = v; }
  [[nodiscard]] bool hasSetHead() const { return hasSetHead_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& headButton() const { return headButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& girlButton() const { return girlButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& boyButton() const { return boyButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }

  void back();
  void headButtonClicked();
  void girlButtonClicked();
  void boyButtonClicked();
  void nextStep();
  // A picture from the album or the camera: redrawn at 300 x 300 points, it becomes the avatar.
  void didPickAvatar(const ui::Image::Ptr& image);
  // The camera with square cropping, in a navigation controller without bar; without a camera, an alert.
  void showCamera();

  void assetsPickerControllerDidFinishPickerCropImage(KRAssetsPickerController& picker,
                                                      const ui::Image::Ptr& image) override;
  // The shot is taken once the camera has gone.
  void camera(ui::ViewController& sender, const ui::Image::Ptr& image, const QVariantMap& metadata) override;
  void dismissCamera(ui::ViewController& sender) override;

  void signupWithData(const QJsonObject& data);
  void signUpWithThirdAccountWithData(const QJsonObject& avatar);

 private:
  [[nodiscard]] QString genderText() const;
  void setHead(const ui::Image::Ptr& image);
  void uploadHeadThenSignUp(const QString& gender);
  [[nodiscard]] std::weak_ptr<KRRegisterDetailInfoViewController> weakSelf();

  QString username_;
  QString password_;
  bool hasSetHead_ = false;
  std::shared_ptr<ui::Button> headButton_;
  std::shared_ptr<ui::Button> girlButton_;
  std::shared_ptr<ui::Button> boyButton_;
  std::shared_ptr<ui::Button> nextButton_;
  std::shared_ptr<ui::Button> backButton_;
};
