#include "Classes/chat/KRChatManager.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSString+Encryption.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Clients/IM/IMDeviceManager.h"
#include "Platform/Clients/IM/IMFileMessageBody.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/WeakGuard.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "Classes/chat/IMConversation+Extension.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/KRChatSendHelper.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/chat/KRDatingAnswer.h"
#include "Classes/chat/KRDatingCallOff.h"

namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<KRChatManager>& sharedSlot() {
  static std::shared_ptr<KRChatManager> manager;
  return manager;
}

void post(const QString& name) { fnd::NotificationCenter::defaultCenter().postNotificationName(name); }

QString commandAction(const clients::IMMessage& message) {
  const auto body = std::dynamic_pointer_cast<clients::IMCommandMessageBody>(message.firstBody());
  return body ? body->action() : QString();
}

}  // namespace

std::shared_ptr<KRChatManager> KRChatManager::shareInstance() {
  const std::lock_guard lock(sharedMutex());
  auto& slot = sharedSlot();
  if (!slot) {
    slot = make();
  }
  return slot;
}

void KRChatManager::resetSharedInstanceForTests() {
  std::shared_ptr<KRChatManager> old;
  {
    const std::lock_guard lock(sharedMutex());
    old = std::exchange(sharedSlot(), nullptr);
  }
  if (old) {
    client()->removeDelegate(old);
  }
}

std::shared_ptr<KRChatManager> KRChatManager::make() {
  auto manager = std::make_shared<KRChatManager>(Passkey{});
  // The run loop holds a scheduled timer; the manager's own pointer keeps it for pausing and resuming.
  manager->heartTimer_ = fnd::Timer::scheduledTimer(
      kHeartInterval, manager, true, [raw = manager.get()](fnd::Timer&) { raw->checkNetworkStatus(); });
  manager->lastReceviceTime_ = nowSeconds();
  return manager;
}

KRChatManager::~KRChatManager() {
  if (heartTimer_) {
    heartTimer_->invalidate();
  }
}

std::shared_ptr<clients::IMClient> KRChatManager::client() { return clients::IMClient::sharedClient(); }

int KRChatManager::nowSeconds() { return static_cast<int>(std::floor(fnd::Clock::now())); }

std::optional<QString> KRChatManager::myId() {
  const auto& me = KRUserInfo::shareInfo()->me();
  return me ? NSString_Extension::decimalID(me->id()) : std::nullopt;
}

std::optional<QString> KRChatManager::partnerId() {
  const auto& other = KRUserInfo::shareInfo()->other();
  return other ? NSString_Extension::decimalID(other->id()) : std::nullopt;
}

// ---- session

void KRChatManager::run() {
  auto c = client();
  c->addDelegate(shared_from_this());
  c->setIsDeliveryNotificationEnabled(true);
  isOtherLogin_ = false;
  // The account's store is there from the sign-in on: the chat password comes only with the profile, and until
  // then (or while the profile cannot be had) the chat still shows the history and keeps what is typed.
  if (const auto me = myId()) {
    c->openUser(*me);
  }
  const auto partner = partnerId();
  conversation_ = partner ? c->conversationForChatter(*partner) : nullptr;
}

void KRChatManager::loginUser() {
  const auto info = KRUserInfo::shareInfo();
  if (!info->isValidity() || info->im_pwd().isEmpty() || client()->isAutoLoginEnabled() || isLogging_) {
    return;
  }
  const auto me = myId();
  if (!me) {
    return;
  }
  // Made when needed and never kept: the service's chat password stands for the account.
  const QString password = NSString_Encryption::md5(info->im_pwd()).left(16);
  isLogging_ = true;
  client()->login(*me, password, fnd::weakGuard(weak_from_this(), [this](const OptionalError& error) {
                    loginFinished(error);
                  }));
}

void KRChatManager::loginFinished(const OptionalError& error) {
  isLogging_ = false;
  // The conversation is there whether or not the server was: the user is signed in on this phone.
  if (const auto partner = partnerId()) {
    conversation_ = client()->conversationForChatter(*partner);
  }
  if (!error) {
    nextRegisterTime_ = 0;
    registerGap_ = kFirstRegisterGap;
    client()->setIsAutoLoginEnabled(true);
    post(kKRChatConnectedNotification);
    if (heartTimer_ && heartTimer_->isValid()) {
      heartTimer_->setFireDate(fnd::Date(fnd::Clock::now()));
    }
    return;
  }
  if (error->domain == clients::IMClient::kErrorDomain &&
      error->code == static_cast<int>(clients::IMErrorCode::AuthenticationFailure)) {
    // Every tick retries the login; the service is asked again only after a growing pause.
    const double now = fnd::Clock::now();
    if (now >= nextRegisterTime_) {
      registerUser();
      nextRegisterTime_ = now + registerGap_;
      registerGap_ = std::min(registerGap_ * 2, kMaxRegisterGap);
    }
  }
}

void KRChatManager::registerUser() {
  const auto me = myId();
  if (!me) {
    return;
  }
  KRHttpApi::apiRetryImRegisterWithID(*me)->requestWithSuccess(
      [](const QJsonValue&) {}, [](const fnd::Error&, const std::optional<QJsonValue>&, bool* handled) {
        *handled = true;
      });
}

void KRChatManager::logoutUser() {
  if (heartTimer_ && heartTimer_->isValid()) {
    heartTimer_->setFireDate(fnd::Timer::distantFuture());
  }
  auto c = client();
  c->logoff(false, [](const OptionalError&) {});
  // Otherwise the next account's login would wait for a client that never logs in by itself.
  c->setIsAutoLoginEnabled(false);
  c->removeDelegate(shared_from_this());
  conversation_ = nullptr;
  isOtherLogin_ = false;
  nextRegisterTime_ = 0;
  registerGap_ = kFirstRegisterGap;
}

// ---- heartbeat

void KRChatManager::checkNetworkStatus() {
  if (client()->isLoggedIn()) {
    post(kKRChatConnectedNotification);
  } else {
    post(kKRChatDisconnectedNotification);
    loginUser();
  }
  // The beat keeps its rhythm whether or not we are in: a heartbeat sent before the login fails like any
  // send and still counts as the last one.
  if (heartCount_ % kHeartEveryTicks == 0 && nowSeconds() - lastSendTime_ > kQuietSeconds) {
    sendCommandMessage(IMMessage_Extension::kHeartCommand, std::nullopt);
    scheduleOnlineCheck();
  }
  ++heartCount_;
}

void KRChatManager::scheduleOnlineCheck() {
  fnd::RunLoop::main().postAfter(kQuietSeconds, fnd::weakGuard(weak_from_this(), [this] {
                                   if (nowSeconds() - lastReceviceTime_ > kQuietSeconds) {
                                     isOtherLogin_ = false;
                                   }
                                 }));
}

int KRChatManager::unreadMessageCount() const {
  const auto partner = partnerId();
  const auto conversation = partner ? client()->conversationForChatter(*partner) : nullptr;
  return conversation ? conversation->unreadMessagesCount() : 0;
}

void KRChatManager::willBecomeLogout() { sendCommandMessage(IMMessage_Extension::kLogoutCommand, std::nullopt); }

// ---- events

bool KRChatManager::isFromPartner(const Message& message) const {
  if (!message) {
    return false;
  }
  const auto partner = partnerId();
  if (!partner) {
    return false;
  }
  if (message->from() == *partner && message->conversationChatter() == *partner && !message->isGroup()) {
    return true;
  }
  // Someone who is not the partner wrote to this account: nothing of it is kept or shown.
  if (const auto stranger = client()->conversationForChatter(message->conversationChatter())) {
    stranger->removeMessage(message->messageId());
  }
  return false;
}

void KRChatManager::didConnectionStateChanged(clients::IMConnectionState state) {
  if (state == clients::IMConnectionState::Disconnected) {
    post(kKRChatDisconnectedNotification);
  }
}

void KRChatManager::willAutoReconnect() { post(kKRChatReconnectNotification); }

void KRChatManager::didAutoReconnectFinished(const OptionalError& error) {
  if (!error) {
    post(kKRChatConnectedNotification);
    return;
  }
  post(kKRChatDisconnectedNotification);
  // The client gave the session up (the account or its password changed): only a new login brings it back,
  // and the next tick makes it.
  if (!client()->isLoggedIn()) {
    client()->setIsAutoLoginEnabled(false);
  }
}

void KRChatManager::didSendMessage(const Message& message, const OptionalError& error) {
  reportSend(message);
  if (const auto d = delegate()) {
    d->didSendMessage(message, error);
  }
  lastSendTime_ = nowSeconds();
}

void KRChatManager::didMessageAttachmentsStatusChanged(const Message& message, const OptionalError& error) {
  if (const auto d = delegate()) {
    d->didMessageAttachmentsStatusChanged(message, error);
  }
}

void KRChatManager::didFetchingMessageAttachments(const Message&, double progress) {
  fnd::Console::log(QStringLiteral("didFetchingMessageAttachment: %1").arg(progress, 0, 'f', 6));
}

void KRChatManager::didReceiveMessage(const Message& message) {
  if (!isFromPartner(message)) {
    return;
  }
  notifyInBackground(*message);
  isOtherLogin_ = true;
  lastReceviceTime_ = nowSeconds();
  bool dropped = false;
  const Message lost = settleCrossedChange(message, dropped);
  if (dropped) {
    refreshBadge();
    return;
  }
  const Message replaced = preHandle(message);
  if (const auto d = delegate()) {
    d->didReceiveMessage(message, lost ? lost : replaced);
  } else {
    vibrate();
  }
  refreshBadge();
}

void KRChatManager::didReceiveCmdMessage(const Message& message) {
  if (!isFromPartner(message)) {
    return;
  }
  const QString action = commandAction(*message);
  if (action == IMMessage_Extension::kHeartCommand) {
    isOtherLogin_ = true;
    lastReceviceTime_ = nowSeconds();
    return;
  }
  if (action == IMMessage_Extension::kLogoutCommand) {
    isOtherLogin_ = false;
    return;
  }
  if (action == IMMessage_Extension::kDatingCommand) {
    notifyInBackground(*message);
  }
  if (const auto d = delegate()) {
    d->didReceiveCmdMessage(message);
  } else {
    vibrate();
    if (action == IMMessage_Extension::kDatingCommand) {
      applyDatingCommand(message);
    }
  }
  refreshBadge();
}

void KRChatManager::willReceiveOfflineMessages() {
  if (const auto d = delegate()) {
    d->willReceiveOfflineMessages();
  }
}

void KRChatManager::didFinishedReceiveOfflineMessages(const Messages& messages) {
  Messages mine;
  std::vector<std::pair<Message, Message>> crossed;
  for (const auto& m : messages) {
    if (isFromPartner(m)) {
      bool dropped = false;
      const Message lost = settleCrossedChange(m, dropped);
      if (dropped) continue;
      const Message replaced = preHandle(m);
      if (lost) {
        crossed.emplace_back(m, lost);
      } else if (replaced && !IMMessage_Extension::crossedAnswerOf(*m).isEmpty()) {
        // A change that met the user's answer goes as it would live too, so that the chat says so.
        crossed.emplace_back(m, replaced);
      } else {
        mine.push_back(m);
      }
    }
  }
  if (const auto d = delegate()) {
    d->didFinishedReceiveOfflineMessages(mine);
    // A change that took the place of the user's own goes as it would live, so that the chat says so.
    for (const auto& [m, lost] : crossed) d->didReceiveMessage(m, lost);
  }
  refreshBadge();
}

void KRChatManager::didFinishedReceiveOfflineCmdMessages(const Messages& messages) {
  Messages mine;
  for (const auto& m : messages) {
    if (isFromPartner(m)) {
      mine.push_back(m);
    }
  }
  if (const auto d = delegate()) {
    d->didFinishedReceiveOfflineCmdMessages(mine);
  } else {
    for (const auto& m : mine) {
      if (commandAction(*m) == IMMessage_Extension::kDatingCommand) {
        applyDatingCommand(m);
      }
    }
  }
  // The last of a login's hand-over: answers recorded by a run that ended before they went (or before their plan
  // was made) are completed, now that the partner's answers that crossed them are applied.
  if (const auto partner = partnerId()) {
    if (const auto conversation = client()->conversationForChatter(*partner)) KRDatingAnswer::completeOwed(*conversation);
  }
  refreshBadge();
}

void KRChatManager::didReceiveHasReadResponse(const clients::IMReceipt& receipt) {
  if (const auto d = delegate()) {
    d->didReceiveHasReadResponse(receipt);
  }
}

void KRChatManager::didReceiveHasDeliveredResponse(const clients::IMReceipt& receipt) {
  if (const auto d = delegate()) {
    d->didReceiveHasDeliveredResponse(receipt);
  }
}

void KRChatManager::didInterruptionRecordAudio() {
  if (const auto d = delegate()) {
    d->didInterruptionRecordAudio();
  }
}

void KRChatManager::notifyInBackground(const clients::IMMessage& message) {
  // Inactive (a call, the notification centre pulled down) is not away: the phone is in hand.
  if (fnd::Application::sharedApplication()->applicationState() == fnd::ApplicationState::Background) {
    KRMessageCenter::shareCenter()->addLocalNotificationFromMessage(message);
  }
}

void KRChatManager::refreshBadge() { KRDrawerManager::shareManager()->refreshBadge(); }

void KRChatManager::vibrate() { client()->deviceManager()->playVibration(); }

// ---- the chat screen

void KRChatManager::showChatVC(std::function<void(KRChatViewController&)> shown) {
  const auto partner = partnerId();
  const auto top = KRAppDelegate::topVC();
  if (!partner || !top) {
    return;
  }
  const auto chat = KRChatViewController::initWithChatter(*partner, false);
  std::weak_ptr<KRChatViewController> weak = chat;
  top->presentViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(chat), true,
                             [weak, shown = std::move(shown)] {
                               const auto c = weak.lock();
                               if (c && shown) shown(*c);
                             });
}

void KRChatManager::dismissChatVC() {
  const auto top = KRAppDelegate::topVC();
  if (std::dynamic_pointer_cast<KRChatViewController>(top)) {
    top->dismissViewControllerAnimated(true);
  }
}

// ---- what the chat's message format decides

void KRChatManager::sendCommandMessage(const QString& action, const std::optional<QJsonObject>& ext) {
  const auto partner = partnerId();
  if (!partner) {
    return;
  }
  auto body = std::make_shared<clients::IMCommandMessageBody>(action);
  KRChatSendHelper::sendCustom(body, *partner, false, false, ext);
}

void KRChatManager::reportSend(const Message& message) {
  const auto body = message ? message->firstBody() : nullptr;
  if (!body) {
    return;
  }
  QString event;
  const int custom = IMMessage_Extension::messageCustomType(*message);
  if (custom == 1) {
    event = QStringLiteral("4_chat_send_express_ok");
  } else if (custom == 2) {
    event = QStringLiteral("4_chat_send_date_ok");
  } else {
    switch (body->messageBodyType()) {
      case clients::IMMessageBodyType::Text:
        event = QStringLiteral("4_chat_send_text_ok");
        break;
      case clients::IMMessageBodyType::Image:
        event = QStringLiteral("4_chat_send_image_ok");
        break;
      case clients::IMMessageBodyType::Video:
        event = QStringLiteral("4_chat_send_video_ok");
        break;
      case clients::IMMessageBodyType::Voice:
        event = QStringLiteral("4_chat_send_voice_ok");
        break;
      default:
        return;
    }
  }
  KRHttpHooks::event(event, QString());
}

KRChatManager::Message KRChatManager::settleCrossedChange(const Message& message, bool& dropped) {
  dropped = false;
  const auto conversation = client()->conversationForChatter(message->conversationChatter());
  const auto crossed = conversation ? IMConversation_Extension::crossedChangeOf(*conversation, *message)
                                    : IMConversation_Extension::CrossedChange{};
  if (!crossed.mine) return nullptr;
  if (!crossed.partnersStands) {
    // The user's change was made first and stands; the partner's phone drops its own and says so.
    conversation->removeMessage(message->messageId());
    dropped = true;
    return nullptr;
  }
  conversation->removeMessage(crossed.mine->messageId());
  if (!delegate()) {
    // No chat to say it on: a tip says it when the chat opens.
    const auto tip = IMMessage_Extension::generateLocalSystemMessageWithText(KRChatManager::kCrossedChangeTip);
    tip->setIsRead(false);
    IMConversation_Extension::insertMessageToDB(*conversation, *tip);
  }
  return crossed.mine;
}

KRChatManager::Message KRChatManager::preHandle(const Message& message) {
  Message replaced;
  const auto conversation = client()->conversationForChatter(message->conversationChatter());
  // Only an earlier invitation goes, hers or the user's: a "replacedId" naming anything else removes nothing.
  replaced = conversation ? IMConversation_Extension::replacedInvitationOf(*conversation, *message) : nullptr;
  if (replaced) {
    conversation->removeMessage(replaced->messageId());
    // A change that crossed this phone's 取消 of the invitation it replaces is called off too.
    (void)IMConversation_Extension::settleChangeOfWithdrawn(*replaced, *message, client());
    // One that crossed the user's 接受 or 拒绝 stands: the plan the acceptance made goes, and the user is told.
    if (IMConversation_Extension::settleChangeOfAnswered(*conversation, *replaced, *message, client())) {
      KRDatingCallOff::removePlan(*message, message->ext()->value(IMMessage_Extension::kLeftPlan));
      const auto tip = KRDatingCallOff::crossedAnswerTip(*message);
      // With the chat open, the chat says it as the change shows.
      if (tip && !delegate()) {
        tip->setIsRead(false);
        IMConversation_Extension::insertMessageToDB(*conversation, *tip);
      }
    }
  }
  IMMessage_Extension::messagePreHandle(*message, client());
  // A voice is fetched as it arrives, so that a tap plays it; the screen redraws the row once it is here.
  if (const auto body = message->firstBody(); body && body->messageBodyType() == clients::IMMessageBodyType::Voice) {
    const auto& voice = static_cast<const clients::IMFileMessageBody&>(*body);
    if (voice.attachmentDownloadStatus() == clients::IMAttachmentDownloadStatus::Pending && !voice.remotePath().isEmpty()) {
      client()->asyncFetchMessageAttachments(message);
    }
  }
  return replaced;
}

void KRChatManager::applyDatingCommand(const Message& command) {
  const auto answer = IMMessage_Extension::datingCommandOf(*command);
  const auto partner = partnerId();
  const auto conversation = partner ? client()->conversationForChatter(*partner) : nullptr;
  if (!answer || !conversation) return;
  const auto effect = IMConversation_Extension::applyDatingCommand(*conversation, *command, client());
  if (!effect.invitation) return;
  if (effect.calledOff) {
    KRDatingCallOff::removePlan(*effect.invitation, effect.plan);
    KRDatingCallOff::tell();
  }
  if (effect.crossedAnswer) {
    if (const auto tip = KRDatingCallOff::crossedAnswerTip(*effect.invitation)) {
      tip->setIsRead(false);
      IMConversation_Extension::insertMessageToDB(*conversation, *tip);
    }
    return;
  }
  if (!effect.tip) return;
  // Shown, and counted unread, when the chat opens next.
  const auto tip = IMMessage_Extension::datingStatusTip(*command, answer->status);
  tip->setIsRead(false);
  IMConversation_Extension::insertMessageToDB(*conversation, *tip);
}
