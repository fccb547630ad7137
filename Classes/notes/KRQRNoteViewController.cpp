#include "Classes/notes/KRQRNoteViewController.h"

#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/notes/KRCreateQRNoteViewController.h"
#include "Classes/notes/KRQRNotePreviewController.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"

#include "Platform/UI/Controllers/NavigationController.h"

namespace {

// The buttons' column, below the bars.
constexpr double kFirstButtonGap = 30;
constexpr double kButtonStep = 64;
constexpr double kButtonHeight = 44;

std::shared_ptr<ui::Button> makeButton(const QString& title) {
  auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
  button->setTitle(title, ui::ControlStateNormal);
  button->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
  button->setBackgroundColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kGenderColor")));
  button->layer()->setCornerRadius(6);
  return button;
}

}  // namespace

void KRQRNoteViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  setTitle(QStringLiteral("双鲤签"));
  privateButton_ = makeButton(QStringLiteral("录入私密双鲤签"));
  publicButton_ = makeButton(QStringLiteral("录入开放双鲤签"));
  aboutButton_ = makeButton(QStringLiteral("什么是双鲤签"));
  std::weak_ptr<ui::ViewController> weak = sharedController();
  const auto on = [weak](void (KRQRNoteViewController::*action)()) {
    return [weak, action](ui::Control&) {
      if (const auto me = std::static_pointer_cast<KRQRNoteViewController>(weak.lock())) ((*me).*action)();
    };
  };
  privateButton_->addTarget(on(&KRQRNoteViewController::recordPrivateNote), ui::ControlEventTouchUpInside);
  publicButton_->addTarget(on(&KRQRNoteViewController::recordPublicNote), ui::ControlEventTouchUpInside);
  aboutButton_->addTarget(on(&KRQRNoteViewController::aboutQRNote), ui::ControlEventTouchUpInside);
  for (const auto& b : {privateButton_, publicButton_, aboutButton_}) view()->addSubview(b);
  placeButtons();
}

void KRQRNoteViewController::viewDidLayoutSubviews() {
  KRSecondViewController::viewDidLayoutSubviews();
  placeButtons();
}

void KRQRNoteViewController::placeButtons() {
  // The view reaches under the navigation bar: the column starts below what the bars cover.
  const double w = view()->bounds().size.width;
  double y = contentOverlayInsets().top + kFirstButtonGap;
  for (const auto& b : {privateButton_, publicButton_, aboutButton_}) {
    if (!b) continue;
    b->setFrame({30, y, w - 60, kButtonHeight});
    y += kButtonStep;
  }
}

void KRQRNoteViewController::recordPrivateNote() { record(KRCreateQRNoteViewController::kLevelPrivate); }
void KRQRNoteViewController::recordPublicNote() { record(KRCreateQRNoteViewController::kLevelOpen); }

void KRQRNoteViewController::record(int level) {
  auto composer = std::make_shared<KRCreateQRNoteViewController>();
  composer->setNote(std::make_shared<KRRestNote>());
  composer->setIsDraftSupported(false);
  composer->setLevel(level);
  tag_ = level;
  composer->setDelegate(std::static_pointer_cast<KRCreateNoteViewControllerDelegate>(
      std::static_pointer_cast<KRQRNoteViewController>(sharedController())));
  if (const auto nav = navigationController()) nav->pushViewController(composer, true);
}

void KRQRNoteViewController::aboutQRNote() {
  const QString host = KRAppConfiguration::string(QStringLiteral("settings"), QStringLiteral("web_host"));
  if (host.isEmpty()) return;
  Tools::jumpToURL(fnd::URL::URLWithString(QStringLiteral("http://%1/activity/qrnote_intro/").arg(host)));
}

void KRQRNoteViewController::createNoteViewController(KRCreateNoteViewController& composer,
                                                      const std::shared_ptr<KRRestNote>& note) {
  // A note just written is the writer's own: the preview shows it with the writer's picture.
  if (note && note->owner_user_id().isUndefined()) {
    if (const auto me = KRUserInfo::shareInfo()->me()) note->setOwner_user_id(me->id());
  }
  auto preview = std::make_shared<KRQRNotePreviewController>(note);
  preview->setLevel(tag_);
  preview->setUrl(url_);
  if (const auto nav = composer.navigationController()) nav->pushViewController(preview, true);
}
