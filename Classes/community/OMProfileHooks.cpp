/*
 * Connects the community screens to the code that opens them through hooks. install() writes three
 * openers into the shared hook table in place, then adds two callbacks to the message centre's own
 * hooks. The openers return false when they get nothing to open on, and true once the push or
 * presentation has been asked for. openAppeal stands apart from the hooks and handles a link
 * target directly.
 */
#include "Classes/community/OMProfileHooks.h"

#include "Classes/community/OMAppealViewController.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/OMCreateViewController.h"
#include "Classes/community/OMHttpApi.h"
#include "Classes/community/OMNotificationCenterViewController.h"
#include "Classes/community/OMProfileViewController.h"
#include "Classes/community/OMUserInfo.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRBaseNavController.h"
#include "Classes/shell/Tools.h"
#include "Platform/Foundation/Device.h"
#include "Platform/UI/Controllers/NavigationController.h"

namespace OMProfileHooks {

void install() {
  auto& hooks = OMCommunityScreens::hooks();
  hooks.openProfile = [](const OMCommunityScreens::Nav& nav, bool showNicknameAlert) {
    if (!nav) return false;
    auto profile = std::make_shared<OMProfileViewController>();
    profile->setShowNicknameAlert(showNicknameAlert);
    nav->pushViewController(profile, true);
    return true;
  };
  hooks.openNotificationCenter = [](const OMCommunityScreens::Nav& nav) {
    if (!nav) return false;
    nav->pushViewController(std::make_shared<OMNotificationCenterViewController>(), true);
    return true;
  };
  hooks.openPlanting = [](const std::shared_ptr<ui::ViewController>& presenter,
                          const std::shared_ptr<OMRestGrove>& grove, const QJsonValue& groveId) {
    if (!presenter) return false;
    ui::ViewController::Ptr screen;
    // The two screens take different input: the tablet one gets the grove object, the phone one
    // just its id. The match is exact, so a model string other than "iPad" leads to the phone
    // screen.
    if (fnd::Device::model() == QLatin1String("iPad")) {
      auto tablet = std::make_shared<OMCreateForiPadViewController>();
      tablet->setGrove(grove);
      screen = tablet;
    } else {
      auto phone = std::make_shared<OMCreateViewController>();
      phone->setGrove_id(groveId);
      screen = phone;
    }
    presenter->presentViewController(KRBaseNavController::withRootViewController(screen), true);
    return true;
  };
  // The message centre fetches the community's messages into the store once the community user is known;
  // without these the notification centre never has a row.
  auto centre = KRMessageCenter::hooks();
  // centre is a copy of the current hooks, so fields not set here keep their values, and the
  // changes take effect with setHooks below.
  centre.communityUserValid = [] { return OMUserInfo::shareInfo()->isValidity(); };
  centre.fetchCommunityMessages = [](const QJsonObject& parameters,
                                     std::function<void(std::optional<QJsonValue> data)> done) {
    // done hears of either outcome: the data on success, nullopt on failure, where the error's
    // details are dropped.
    OMHttpApi::apiMessageWithData(parameters)->requestWithSuccess(
        [done](const QJsonValue& data) { done(data); },
        [done](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { done(std::nullopt); });
  };
  KRMessageCenter::setHooks(std::move(centre));
}

bool openAppeal(const KRLinkTarget& target) {
  if (target.kind != KRLinkTarget::Kind::Appeal) return false;
  const auto top = KRAppDelegate::topVC();
  // With no top controller there is nothing to show the appeal on, so this returns before a screen
  // is built.
  if (!top) return false;
  KRAppDelegate::openVC(OMAppealViewController::forLink(target.id, target.query));
  return true;
}

}  // namespace OMProfileHooks
