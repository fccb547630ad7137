#include "Classes/chat/KRChatViewController.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/IMConversation+Extension.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/shell/KRNavManager.h"
#include "Classes/shell/KRRefreshNames.h"
#include "Classes/shell/KRSkinNavigationTitleView.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMDeviceManager.h"
#include "Platform/Foundation/NotificationCenter.h"

KRChatViewController::KRChatViewController(QString chatter, bool isGroup)
    : chatter_(std::move(chatter)), isChatGroup_(isGroup) {}

std::shared_ptr<KRChatViewController> KRChatViewController::initWithChatter(const QString& chatter, bool isGroup) {
  std::shared_ptr<KRChatViewController> screen(new KRChatViewController(chatter, isGroup));
  screen->conversation_ = clients::IMClient::sharedClient()->conversationForChatter(chatter);
  if (screen->conversation_) {
    IMConversation_Extension::handleTimeoutDatingMessages(*screen->conversation_);
    IMConversation_Extension::markAllMessagesAsRead_ByDB(*screen->conversation_, true);
  }
  return screen;
}

KRChatViewController::~KRChatViewController() {
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
  clients::IMClient::sharedClient()->deviceManager()->stopPlayingAudio();
}

void KRChatViewController::viewDidLoad() {
  KRTableViewController::viewDidLoad();
  KRHttpHooks::event(QStringLiteral("4_chat_view_opened"),
                     KRUserInfo::shareInfo()->gender() == 2 ? QStringLiteral("女") : QStringLiteral("男"));
  const auto self = std::static_pointer_cast<KRChatViewController>(sharedController());
  auto& center = fnd::NotificationCenter::defaultCenter();
  for (const auto& name : {kKRChatReconnectNotification, kKRChatDisconnectedNotification, kKRChatConnectedNotification}) {
    center.addObserver(self, &KRChatViewController::networkStatusChanged, name);
  }
  auto title = KRSkinNavigationTitleView::createWithType(2);
  title->setTitle(kTitle);
  setTitleView(title);
  navigationItem()->setTitleView(title);
  tableView()->setFrame(view()->bounds());
  navigationItem()->setLeftBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithKey(
      QStringLiteral("kCommonBackIconImage"), self, [raw = this] { raw->dismiss(); }));
}

void KRChatViewController::viewWillDisappear(bool animated) {
  KRTableViewController::viewWillDisappear(animated);
  if (conversation_) {
    IMConversation_Extension::markAllMessagesAsRead_ByDB(*conversation_, true);
  }
  clients::IMClient::sharedClient()->deviceManager()->disableProximitySensor();
  if (const auto& refresh = KRMessageCenter::hooks().refreshBadge) {
    refresh();
  }
}

void KRChatViewController::dismiss() { KRChatManager::shareInstance()->dismissChatVC(); }

void KRChatViewController::networkStatusChanged(const fnd::Notification& notification) {
  const auto& title = titleView();
  if (!title) {
    return;
  }
  if (notification.name() == kKRChatConnectedNotification) {
    title->setTitle(kTitle);
    setIsBusying(false);
  } else if (notification.name() == kKRChatDisconnectedNotification) {
    title->setTitle(kDisconnectedTitle);
    setIsBusying(false);
  } else if (notification.name() == kKRChatReconnectNotification) {
    title->setTitle(kConnectingTitle);
    setIsBusying(true);
  }
}
