/*
 * Collects an optional avatar and a required gender, then creates an account and signs it in, by
 * e-mail or through a social platform depending on tag(). The choices live in the buttons: the
 * head button's image, paired with hasSetHead_, and the selected state of the gender buttons.
 * nextStep() reads them and uploads an avatar first, because the sign-up request carries its key
 * and size. Both routes then hand the returned ids to KRAccountSignIn, wait kSignInDelay, sign in,
 * take the tokens and switch to the main screen.
 */
#include "Classes/account/KRRegisterDetailInfoViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountFormStyle.h"
#include "Classes/account/KRAccountSignIn.h"
#include "Classes/account/KROfficialWeibo.h"
#include "Classes/account/KRSocialPlatform.h"
#include "Classes/media/KRImagePickerViewController.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSString+Encryption.h"
#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Libraries/KRCamera/KRCameraContainerViewController.h"

#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Net/ImageDownloader.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/StatusBar.h"

#include <QUrl>

namespace {

constexpr double kHeadSide = 80;
constexpr double kGenderSide = 60;
constexpr double kJpegQuality = 0.7;
constexpr int kImageData = 1;

// Names the event recorded after a completed social sign-up. Codes other than 1 and 2 share the
// default, so code 3 gives the weixin event, and a new platform code would be counted there too
// until it gets its own case.
QString socialEvent(int code) {
  switch (code) {
    case 1:
      return QStringLiteral("4_reg_with_weibo");
    case 2:
      return QStringLiteral("4_reg_with_qq");
    default:
      return QStringLiteral("4_reg_with_weixin");
  }
}

}  // namespace

// The static cast relies on sharedController() returning the owner of this very object. Callbacks
// take the weak form, so a button or a pending request does not keep the page alive after it was
// popped.
std::weak_ptr<KRRegisterDetailInfoViewController> KRRegisterDetailInfoViewController::weakSelf() {
  return std::static_pointer_cast<KRRegisterDetailInfoViewController>(sharedController());
}

void KRRegisterDetailInfoViewController::viewDidLoad() {
  KRBaseViewController::viewDidLoad();
  const auto& root = view();
  const auto& skin = *KRSkinManager::shareInstance();
  const double width = root->bounds().size.width;
  root->setBackgroundColor(skin.colorWithKey(QStringLiteral("kMainBackgroundColor")).value_or(ui::Color::clear()));
  // Reset together with the new head button, which has no picture yet. nextStep() trusts this flag
  // to decide whether there is something to upload.
  hasSetHead_ = false;

  backButton_ = std::make_shared<ui::Button>(ui::Rect{10, 28, 36, 36});
  backButton_->setImage(skin.imageWithKey(QStringLiteral("kRegisterBackButton")), ui::ControlStateNormal);
  root->addSubview(backButton_);

  headButton_ = std::make_shared<ui::Button>(ui::Rect{(width - kHeadSide) / 2, 100, kHeadSide, kHeadSide});
  // The placeholder goes in as the background image, not as the image. uploadHeadThenSignUp()
  // reads the button's image, so the placeholder can't be uploaded as an avatar.
  headButton_->setBackgroundImage(skin.imageWithKey(QStringLiteral("kRegisterHeadButton")), ui::ControlStateNormal);
  headButton_->setClipsToBounds(true);
  // Half the side, 40 of 80, turns the square button into a circle; clipping makes the picture
  // follow it.
  headButton_->layer()->setCornerRadius(kHeadSide / 2);
  root->addSubview(headButton_);

  const double gap = 40;
  // Centres the two buttons and their gap as one group. With a width of 320, left is (320 - 120 -
  // 40) / 2 = 80, so boy spans 80 to 140 and girl 180 to 240, with 80 left on the right.
  const double left = (width - 2 * kGenderSide - gap) / 2;
  boyButton_ = std::make_shared<ui::Button>(ui::Rect{left, 220, kGenderSide, kGenderSide});
  girlButton_ = std::make_shared<ui::Button>(ui::Rect{left + kGenderSide + gap, 220, kGenderSide, kGenderSide});
  boyButton_->setImage(skin.loadImageWithName(QStringLiteral("login_btn_man_normal")), ui::ControlStateNormal);
  boyButton_->setImage(skin.loadImageWithName(QStringLiteral("login_btn_man_down")), ui::ControlStateSelected);
  girlButton_->setImage(skin.loadImageWithName(QStringLiteral("login_btn_lady_normal")), ui::ControlStateNormal);
  girlButton_->setImage(skin.loadImageWithName(QStringLiteral("login_btn_lady_down")), ui::ControlStateSelected);
  root->addSubview(boyButton_);
  root->addSubview(girlButton_);

  nextButton_ = KRAccountFormStyle::makeRoundButton({30, 320, width - 60, 44}, QStringLiteral("完成"));
  root->addSubview(nextButton_);

  // The page owns these buttons, so handlers holding it strongly would form a cycle.
  const auto weak = weakSelf();
  KRAccountFormStyle::onTap(backButton_, weak, &KRRegisterDetailInfoViewController::back);
  KRAccountFormStyle::onTap(headButton_, weak, &KRRegisterDetailInfoViewController::headButtonClicked);
  KRAccountFormStyle::onTap(boyButton_, weak, &KRRegisterDetailInfoViewController::boyButtonClicked);
  KRAccountFormStyle::onTap(girlButton_, weak, &KRRegisterDetailInfoViewController::girlButtonClicked);
  KRAccountFormStyle::onTap(nextButton_, weak, &KRRegisterDetailInfoViewController::nextStep);

  // Social mode starts from the platform user's own picture.
  const QString identifier = KRSocialPlatform::identifierForCode(tag());
  // Without a platform there is no picture to fetch and setup ends here. Setup that both modes
  // need has to go above this line.
  if (identifier.isEmpty()) return;
  clients::SocialClient::shared().requestUserInfo(identifier, [weak, identifier](const clients::SocialResponse& r) {
    // The answer may come after the page was left; the download is then not started.
    if (!r.succeeded() || !weak.lock()) return;
    const auto account = clients::SocialClient::shared().account(identifier);
    // A missing account or an empty icon address gives an empty URL, which the next check turns
    // away, and the placeholder stays.
    const QUrl url(account ? account->iconURL : QString());
    if (!url.isValid() || url.isEmpty()) return;
    net::ImageDownloader::sharedDownloader()->downloadImageWithURL(
        url, 0, {}, [weak](const ui::Image::Ptr& image, const std::optional<fnd::Error>& error, net::ImageCacheType) {
          auto self = weak.lock();
          if (!self || !image || error) return;
          // Goes through setHead(), so the platform's picture counts as a chosen avatar and
          // nextStep() uploads it even if the user picked nothing. It keeps its downloaded size,
          // unlike picked photos.
          self->setHead(image);
        });
  });
}

void KRRegisterDetailInfoViewController::viewWillAppear(bool animated) {
  KRBaseViewController::viewWillAppear(animated);
  // Done on each appearance rather than once at load, because the bar belongs to the navigation
  // controller and is shared with the other pages on its stack.
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
}

// Sets the picture and the flag together. Setting the button's image elsewhere without the flag
// would make nextStep() sign up without the avatar.
void KRRegisterDetailInfoViewController::setHead(const ui::Image::Ptr& image) {
  headButton_->setImage(image, ui::ControlStateNormal);
  hasSetHead_ = true;
}

void KRRegisterDetailInfoViewController::back() {
  KRHttpHooks::event(QStringLiteral("4_start_register_info_back"), QString());
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KRRegisterDetailInfoViewController::headButtonClicked() {
  auto sheet = std::make_shared<ui::ActionSheet>(QStringLiteral("选择头像"), QStringLiteral("取消"),
                                                 QStringLiteral("相机"), QStringList{QStringLiteral("图库")});
  // The indexes are read now so that the handler captures two numbers instead of the sheet. The
  // camera sits in the sheet's destructive slot, which is why its index comes from there; cancel
  // matches neither index and does nothing.
  const int cameraIndex = sheet->destructiveButtonIndex();
  const int albumIndex = sheet->firstOtherButtonIndex();
  const auto weak = weakSelf();
  UIView_Extension::showWithCompletionHandler(sheet, [weak, cameraIndex, albumIndex](int index) {
    auto self = weak.lock();
    if (!self) return;
    if (index == cameraIndex) {
      self->showCamera();
    } else if (index == albumIndex) {
      auto picker = KRAssetsPickerController::create(std::nullopt);
      // In crop mode the result arrives through assetsPickerControllerDidFinishPickerCropImage().
      picker->setMode(KRAssetsPickerModeCrop);
      picker->setPickerDelegate(std::static_pointer_cast<KRAssetsPickerControllerDelegate>(self));
      self->presentViewController(picker, true);
    }
  });
}

void KRRegisterDetailInfoViewController::showCamera() {
  if (!KRImagePickerViewController::isSourceTypeAvailable(KRImagePickerSourceType::Camera)) {
    auto alert = std::make_shared<ui::AlertView>(QStringLiteral("提示"), QStringLiteral("设备不支持相机！"),
                                                 QStringLiteral("确定"));
    alert->show();
    return;
  }
  const auto camera = KRCameraContainerViewController::initWithDelegate(
      std::static_pointer_cast<KRRegisterDetailInfoViewController>(sharedController()),
      [](KRCameraView&, KRCameraContainerViewController& container) {
        // The avatar is redrawn into a fixed square later, so the shot has to be square already.
        container.defaultCameraViewController()->setForceQuadCrop(true);
      });
  const auto nav = ui::NavigationController::withRootViewController(camera);
  nav->setNavigationBarHidden(true);
  // The status bar is shared by the whole app. Both ways out of the camera, camera() and
  // dismissCamera(), have to show it again.
  ui::StatusBar::shared().setHidden(true, ui::StatusBarAnimation::Slide);
  presentViewController(nav, true);
}

void KRRegisterDetailInfoViewController::assetsPickerControllerDidFinishPickerCropImage(KRAssetsPickerController&,
                                                                                        const ui::Image::Ptr& image) {
  didPickAvatar(image);
}

void KRRegisterDetailInfoViewController::camera(ui::ViewController&, const ui::Image::Ptr& image, const QVariantMap&) {
  ui::StatusBar::shared().setHidden(false, ui::StatusBarAnimation::Slide);
  const auto weak = weakSelf();
  // The shot is applied in the completion, after the camera has slid away. The lambda keeps the
  // image for that time but holds the page weakly.
  dismissViewControllerAnimated(true, [weak, image] {
    if (auto self = weak.lock()) self->didPickAvatar(image);
  });
}

void KRRegisterDetailInfoViewController::dismissCamera(ui::ViewController&) {
  ui::StatusBar::shared().setHidden(false, ui::StatusBarAnimation::Slide);
  dismissViewControllerAnimated(true);
}

void KRRegisterDetailInfoViewController::didPickAvatar(const ui::Image::Ptr& image) {
  // A missing image leaves the earlier avatar and the flag as they were.
  if (!image) return;
  setHead(UIImage_Extension::scaleToSize(*image, {kAvatarSide, kAvatarSide}));
  // Recorded for the user's own picks; the platform picture calls setHead() directly and leaves no
  // such event.
  KRHttpHooks::event(QStringLiteral("4_start_register_addhead_ok"), QString());
}

// Selecting one button clears the other, here and in boyButtonClicked(). These selected states are
// the sole record of the gender, and neither is set at first.
void KRRegisterDetailInfoViewController::girlButtonClicked() {
  girlButton_->setSelected(true);
  boyButton_->setSelected(false);
  KRHttpHooks::event(QStringLiteral("4_start_register_click_gender"), QStringLiteral("女"));
}

void KRRegisterDetailInfoViewController::boyButtonClicked() {
  boyButton_->setSelected(true);
  girlButton_->setSelected(false);
  KRHttpHooks::event(QStringLiteral("4_start_register_click_gender"), QStringLiteral("男"));
}

// Gives "2" for girl and "1" otherwise, including when nothing is selected. Callers therefore need
// the check at the top of nextStep() to tell boy from no choice.
QString KRRegisterDetailInfoViewController::genderText() const {
  return girlButton_->isSelected() ? QStringLiteral("2") : QStringLiteral("1");
}

// Checks the gender, then takes one of three routes: upload first when an avatar is set, else the
// e-mail sign-up for tag 0, else the social one.
void KRRegisterDetailInfoViewController::nextStep() {
  if (!girlButton_->isSelected() && !boyButton_->isSelected()) {
    KRToast::showErrorWithString(QStringLiteral("要选择一个性别哦~"));
    KRHttpHooks::event(QStringLiteral("4_start_register_no_gender"), QString());
    return;
  }
  KRHttpHooks::event(QStringLiteral("4_register_click_confirm"), QString());
  // This status stays up across the requests that follow; their final handlers replace or dismiss
  // it.
  KRToast::showStatusWithString(kSigningUpText);
  const QString gender = genderText();
  if (hasSetHead_) {
    uploadHeadThenSignUp(gender);
    return;
  }
  if (tag() == 0) {
    // signupWithData() reads email, password and gender back out of this object after the reply,
    // so these keys serve the sign-in too. The address is lowercased and the password is sent as
    // its MD5 digest; the upload route has to build the same fields.
    signupWithData({{QStringLiteral("email"), username_.toLower()},
                    {QStringLiteral("password"), NSString_Encryption::md5(password_)},
                    {QStringLiteral("gender"), gender}});
  } else {
    // An empty object means no avatar. The gender is not passed because that method reads it from
    // the buttons itself.
    signUpWithThirdAccountWithData({});
  }
}

// Saves a local copy of the avatar, uploads it, and sends the sign-up from the upload's success
// handler. The request can thus name a picture that is already stored.
void KRRegisterDetailInfoViewController::uploadHeadThenSignUp(const QString& gender) {
  const QString key = Tools::getKRResourceNameWith(KRResourceFileKindAvatar, 1);
  const ui::Image::Ptr image = headButton_->imageForState(ui::ControlStateNormal);
  // Without an image the size is 0 x 0 and the data empty, so the code below needs no null check.
  const ui::Size size = image ? image->size() : ui::Size{};
  const QByteArray jpeg = image ? image->jpegData(kJpegQuality) : QByteArray();
  // The local copy is skipped when no path is available. It is written before the upload, whatever
  // the upload's outcome.
  if (const auto path = Tools::defaultHeadPathWith(username_, gender.toInt())) {
    fnd::FileManager::writeAtomically(*path, jpeg);
  }
  // Built before the upload starts, so the fields describe the picture being sent even if the
  // button changes meanwhile. A picked photo gives "300" for width and height, as text rather than
  // numbers.
  const QJsonObject avatar{
      {QStringLiteral("avatar_path"), key},
      {QStringLiteral("avatar_width"), QString::number(size.width)},
      {QStringLiteral("avatar_height"), QString::number(size.height)},
      {QStringLiteral("avatar_host"), KRCloudStoreUtils::downloadHostForBucket(KRUploader::kDefaultBucket)}};
  const auto weak = weakSelf();
  KRUploader::uplaodData(jpeg, key, kImageData)
      ->startWithProgress(
          {},
          [weak, avatar, gender](const QString&) {
            auto self = weak.lock();
            if (!self) return;
            // The social route takes the avatar fields alone and adds the gender itself; the
            // captured gender is used by the e-mail route.
            if (self->tag() != 0) {
              self->signUpWithThirdAccountWithData(avatar);
              return;
            }
            KRHttpHooks::event(QStringLiteral("4_register_click_head_uploadsuccess"), QString());
            // Captured values are const inside the lambda, so the e-mail fields are added to a
            // copy.
            QJsonObject data = avatar;
            data.insert(QStringLiteral("email"), self->username_.toLower());
            data.insert(QStringLiteral("password"), NSString_Encryption::md5(self->password_));
            data.insert(QStringLiteral("gender"), gender);
            self->signupWithData(data);
          },
          [](const fnd::Error&, bool*) { KRToast::dismiss(); });
}

// Runs the e-mail route from sign-up to main screen. Its handlers capture the request data and not
// the page, so the chain goes on if the page is closed.
void KRRegisterDetailInfoViewController::signupWithData(const QJsonObject& data) {
  KRHttpApi::apiSignUpWithData(data)->requestWithSuccess(
      [data](const QJsonValue& reply) {
        const QJsonObject ids = reply.toObject();
        // Turns the text sent in the request back into a number: "1" gives 1, anything else 2.
        const int gender = data.value(QStringLiteral("gender")).toString() == QLatin1String("1") ? 1 : 2;
        KRAccountSignIn::takeCouple(ids.value(QStringLiteral("male_id")), ids.value(QStringLiteral("female_id")),
                                    ids.value(QStringLiteral("lovers_id")), gender,
                                    data.value(QStringLiteral("email")));
        auto info = KRUserInfo::shareInfo();
        // This is the digest from the request, not the typed password. It is stored and archived
        // before the sign-in below, which is called without credentials of its own.
        info->setPassword(data.value(QStringLiteral("password")).toString());
        info->archiveToDisk();
        KRToast::showStatusWithString(kSigningInText);
        fnd::RunLoop::main().postAfter(kSignInDelay, [] {
          KRHttpApi::apiAuth()->requestWithSuccess(
              [](const QJsonValue& signIn) {
                KRHttpHooks::event(QStringLiteral("4_start_register_invate"), QString());
                // Tokens first, then the archive, so that the saved state contains them before the
                // main screen opens.
                KRAccountSignIn::takeTokens(signIn);
                auto state = KRUserInfo::shareInfo();
                state->archiveToDisk();
                KRAccountSignIn::rememberEmail(state->email());
                KRToast::dismiss();
                KRAppDelegate::switchToMainWith(true);
              },
              [](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
                // By now the account exists. Passing the signing-in text instead of the signing-up
                // one tells this failure apart from a refused sign-up.
                KRAccountSignIn::failed(error, kSigningInText);
              });
        });
      },
      [](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
        KRAccountSignIn::failed(error, kSigningUpText);
      });
}

// Asks the platform for the user again instead of relying on the request in viewDidLoad(), then
// signs up and signs in. The code is copied first, so the later steps don't need the page for it.
void KRRegisterDetailInfoViewController::signUpWithThirdAccountWithData(const QJsonObject& avatar) {
  const int code = tag();
  const QString identifier = KRSocialPlatform::identifierForCode(code);
  const auto weak = weakSelf();
  clients::SocialClient::shared().requestUserInfo(
      identifier, [weak, identifier, code, avatar](const clients::SocialResponse& response) {
        const auto account = clients::SocialClient::shared().account(identifier);
        // Both checks are needed: the account is looked up separately from the response and is
        // dereferenced below.
        if (!response.succeeded() || !account) {
          KRToast::showErrorWithString(QStringLiteral("第三方账号登录失败"));
          return;
        }
        auto self = weak.lock();
        const QString gender = self ? self->genderText() : QStringLiteral("1");
        // Kept apart from the avatar because the same fields are sent twice, first in the sign-up
        // and later in the sign-in.
        const QJsonObject fields{{QStringLiteral("uid"), account->usid},
                                 {QStringLiteral("platform"), code},
                                 {QStringLiteral("third_token"), account->accessToken},
                                 {QStringLiteral("nickname"), account->userName},
                                 {QStringLiteral("gender"), gender},
                                 {QStringLiteral("ukey"), KRSocialPlatform::ukey(account->usid, code)}};
        QJsonObject request = fields;
        // Insert replaces an existing key, so avatar names must stay distinct from those above;
        // the avatar_ prefix sees to that. An empty avatar leaves the request equal to fields.
        for (auto it = avatar.begin(); it != avatar.end(); ++it) request.insert(it.key(), it.value());
        KRHttpApi::apiSignUpWithThirdAccount(request)->requestWithSuccess(
            [fields, gender, code](const QJsonValue& reply) {
              const QJsonObject ids = reply.toObject();
              // Unlike the e-mail route, no address is passed along here.
              KRAccountSignIn::takeCouple(ids.value(QStringLiteral("male_id")), ids.value(QStringLiteral("female_id")),
                                          ids.value(QStringLiteral("lovers_id")), gender == QLatin1String("1") ? 1 : 2);
              KRUserInfo::shareInfo()->archiveToDisk();
              KRToast::showStatusWithString(kSigningInText);
              fnd::RunLoop::main().postAfter(kSignInDelay, [fields, code] {
                KRHttpApi::apiAuthWithThirdAccount(fields)->requestWithSuccess(
                    [code](const QJsonValue& signIn) {
                      KRAccountSignIn::takeTokens(signIn);
                      KRUserInfo::shareInfo()->archiveToDisk();
                      KRToast::dismiss();
                      KRAppDelegate::switchToMainWith(true);
                      // Code 1 is Weibo, the one platform with an account to follow. This and the
                      // event come last, so a sign-up whose sign-in failed triggers neither.
                      if (code == 1) KROfficialWeibo::followOfficalWeiboWithPost(true);
                      KRHttpHooks::event(socialEvent(code), QString());
                    },
                    [](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
                      KRAccountSignIn::failed(error, kSigningInText);
                    });
              });
            },
            [](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
              KRAccountSignIn::failed(error, kSigningUpText);
            });
      });
}
