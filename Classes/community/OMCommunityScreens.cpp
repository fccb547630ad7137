#include "Classes/community/OMCommunityScreens.h"

#include "Classes/Model/community/OMRestSubBud.h"
#include "Classes/community/groves/OMGroveViewController.h"
#include "Classes/community/messages/OMAppealViewController.h"
#include "Classes/community/messages/OMNotificationCenterViewController.h"
#include "Classes/community/profile/OMProfileViewController.h"
#include "Classes/community/trees/OMBudViewController.h"
#include "Classes/community/trees/OMCreateViewController.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRBaseNavController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/UI/Controllers/NavigationController.h"

namespace {

bool push(const OMCommunityScreens::Nav& nav, const ui::ViewController::Ptr& screen) {
  if (!nav || !screen) return false;
  nav->pushViewController(screen, true);
  return true;
}

}  // namespace

ui::ViewController::Ptr OMCommunityScreens::treeScreen(const TreeRequest& request) {
  if (!NSString_Extension::decimalID(request.treeId)) return nullptr;
  auto screen = std::make_shared<OMTreeViewController>();
  screen->setTree_id(request.treeId);
  if (!request.source.isEmpty()) screen->setSource(request.source);
  screen->setCindex(request.cindex);
  return screen;
}

ui::ViewController::Ptr OMCommunityScreens::budScreen(const BudRequest& request) {
  const auto bud = std::dynamic_pointer_cast<OMRestBud>(request.bud);
  if (!NSString_Extension::decimalID(bud ? bud->id() : request.budId)) return nullptr;
  auto screen = std::make_shared<OMBudViewController>();
  if (bud) {
    screen->setBud(bud);
    screen->setFromMessageType(request.fromMessageType);
    screen->setTo_reply_subbud(std::dynamic_pointer_cast<OMRestSubBud>(request.toReplySubBud));
    if (!request.title.isEmpty()) screen->setTitle(request.title);
  } else {
    screen->setBud_id(request.budId);
  }
  return screen;
}

ui::ViewController::Ptr OMCommunityScreens::groveScreen(const QJsonValue& groveId) {
  if (!NSString_Extension::decimalID(groveId)) return nullptr;
  auto screen = std::make_shared<OMGroveViewController>();
  screen->setGrove_id(groveId);
  screen->setSource(QStringLiteral("link"));
  return screen;
}

bool OMCommunityScreens::tree(const Nav& nav, const TreeRequest& request) { return nav && push(nav, treeScreen(request)); }

bool OMCommunityScreens::bud(const Nav& nav, const BudRequest& request) { return nav && push(nav, budScreen(request)); }

bool OMCommunityScreens::profile(const Nav& nav, bool showNicknameAlert) {
  if (!nav) return false;
  auto screen = std::make_shared<OMProfileViewController>();
  screen->setShowNicknameAlert(showNicknameAlert);
  nav->pushViewController(screen, true);
  return true;
}

bool OMCommunityScreens::notificationCenter(const Nav& nav) {
  if (!nav) return false;
  nav->pushViewController(std::make_shared<OMNotificationCenterViewController>(), true);
  return true;
}

bool OMCommunityScreens::planting(const std::shared_ptr<ui::ViewController>& presenter,
                                  const std::shared_ptr<OMRestGrove>& grove, const QJsonValue& groveId) {
  if (!presenter) return false;
  ui::ViewController::Ptr screen;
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
}

bool OMCommunityScreens::webPage(const Nav& nav, const QUrl& url, const QString& title) {
  if (!nav || !url.isValid()) return false;
  auto page = std::make_shared<KRWebViewController>(url.toString());
  if (!title.isEmpty()) page->setTitle(title);
  nav->pushViewController(page, true);
  return true;
}

ui::ViewController::Ptr OMCommunityScreens::appealScreen(const KRLinkTarget& target) {
  if (target.kind != KRLinkTarget::Kind::Appeal) return nullptr;
  return OMAppealViewController::forLink(target.id, target.query);
}
