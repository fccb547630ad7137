// The chat screen's side of date invitations: the form for a new or changed invitation, the answers from the
// bubble's buttons sent as "datingCommand" messages with their retry, the date plan an acceptance creates on
// the couple service, the first-date hint and the search for the pending invitation.

#include "Classes/chat/KRChatViewController.h"
#include "Classes/chat/dates/KRDatingViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/IMConversation+Extension.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/KRChatSendHelper.h"
#include "Classes/chat/KRDatingCallOff.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/UIView+Extension.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"

#include <cmath>

namespace {

using IMMessagePtr = KRChatViewController::IMMessagePtr;


const QString kEverCreateChatDating = QStringLiteral("everCreateChatDating");

QString textOr(const QJsonValue& value) { return value.isString() ? value.toString() : QString(); }

}  // namespace


// ---- a new or changed invitation

void KRChatViewController::handleMoreDateKey() {
  const auto pending = conversation_ ? IMConversation_Extension::loadLastUnhandleDatingMessage(*conversation_) : nullptr;
  if (!pending) {
    openDatingVCWithEditMessageModel(nullptr);
    return;
  }
  auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("您还有一个未处理的约会消息"),
                                               QStringLiteral("不要那个了"), QStringList{QStringLiteral("查看")});
  const auto weak = weakSelf();
  const int drop = alert->cancelButtonIndex();
  UIView_Extension::showWithCompletionHandler(alert, [weak, pending, drop](int index) {
    const auto chat = weak.lock();
    if (!chat) return;
    if (index != drop) {
      chat->scrollViewToMessage(pending);
      return;
    }
    // Dropped, whoever sent it: the partner reads it as called off, not as turned down.
    const int status = IMMessage_Extension::Withdrawn;
    const auto command = chat->generateDatingCommandMessageWithExt(
        {{QStringLiteral("messageid"), IMMessage_Extension::briefMessageid(*pending).value_or(QString())},
         {QStringLiteral("status"), status}});
    chat->sendDatingCommandMessage(command, pending, status, nullptr);
  });
}

void KRChatViewController::openDatingVCWithEditMessageModel(const Model& model) {
  const auto nav = navigationController();
  if (!nav) return;
  auto form = std::make_shared<KRChatDatingViewController>();
  form->setOriginModel(model);
  form->setDelegate(std::static_pointer_cast<KRChatDatingViewControllerDelegate>(self()));
  nav->pushViewController(form, true);
}

void KRChatViewController::chatDatingViewController(KRChatDatingViewController& form,
                                                    const std::shared_ptr<DatingModel>& model) {
  didFinishCreateDateModel(model, form.originModel());
}

void KRChatViewController::didFinishCreateDateModel(const std::shared_ptr<DatingModel>& model, const Model& originModel) {
  if (!model) return;
  QJsonObject content;
  if (!model->theme().isUndefined() && !model->theme().isNull()) content.insert(QStringLiteral("theme"), model->theme());
  if (!model->dating_time().isUndefined() && !model->dating_time().isNull()) {
    content.insert(QStringLiteral("time"), model->dating_time());
  }
  if (!model->address().isUndefined() && !model->address().isNull()) content.insert(QStringLiteral("place"), model->address());
  if (!model->remark().isUndefined() && !model->remark().isNull()) content.insert(QStringLiteral("content"), model->remark());
  content.insert(QStringLiteral("status"), IMMessage_Extension::Pending);
  if (!originModel) {
    didSendDating(content, std::nullopt);
    return;
  }
  const auto brief = originModel->briefMessageid();
  const auto old = conversation_ && brief ? IMConversation_Extension::loadMessageWithFuzzyId(*conversation_, *brief) : nullptr;
  if (!old) return;
  // Called off while the form was open: a change of it would start again what the partner ended.
  if (IMMessage_Extension::datingStatus(*old) == IMMessage_Extension::Withdrawn) {
    KRDatingCallOff::tell();
    reloadTableViewDataWithMessage(old);
    return;
  }
  const auto weak = weakSelf();
  deleteTableViewDataWithMessage(old, [weak, old, content] {
    const auto chat = weak.lock();
    if (!chat) return;
    // The partner's 取消 may have come while the card faded: the card comes back, called off, and nothing goes.
    const QString oldId = IMMessage_Extension::briefMessageid(*old).value_or(QString());
    const auto now =
        chat->conversation_ ? IMConversation_Extension::loadMessageWithFuzzyId(*chat->conversation_, oldId) : nullptr;
    if (now && IMMessage_Extension::datingStatus(*now) == IMMessage_Extension::Withdrawn) {
      KRDatingCallOff::tell();
      chat->forgetMessage(old->messageId());
      chat->mergeMessages({now});
      return;
    }
    if (chat->conversation_) chat->conversation_->removeMessage(old->messageId());
    chat->forgetMessage(old->messageId());
    chat->didSendDating(content, IMMessage_Extension::briefMessageid(*old));
  });
}

void KRChatViewController::didSendDating(const QJsonObject& content, const std::optional<QString>& replacedId) {
  QJsonObject ext{{QStringLiteral("type"), 2}, {QStringLiteral("content"), content}};
  if (replacedId) {
    KRHttpHooks::event(QStringLiteral("4_chat_send_dating_modify"), genderLabel());
    ext.insert(QStringLiteral("replacedId"), *replacedId);
  }
  sendTextMessage(QString(), ext);
  KRHttpHooks::event(QStringLiteral("4_chat_send_dating"), genderLabel());
}

// ---- answers

void KRChatViewController::datingButtonPressed(const Model& model, const QString& action) {
  if (!model || !model->message()) return;
  if (action == QStringLiteral("modify")) {
    openDatingVCWithEditMessageModel(model);
    return;
  }
  int status = IMMessage_Extension::Pending;
  std::shared_ptr<DatingModel> data;
  // The invitee accepts or declines, the inviter withdraws: a button of the other side changes nothing.
  if (action == QStringLiteral("accept")) {
    if (model->isSender()) return;
    const auto content = MessageModelManager::contentOf(*model->message());
    const qint64 time = content ? MessageModelManager::numberOf(content->value(QStringLiteral("time"))).value_or(0) : 0;
    if (std::floor(fnd::Clock::now()) > double(time)) {
      IMMessage_Extension::updateDatingMessageStatus(*model->message(), IMMessage_Extension::Expired);
      reloadTableViewDataWithMessage(model->message());
      KRToast::showErrorWithString(QStringLiteral("约会时间已过期"));
      return;
    }
    status = IMMessage_Extension::Accepted;
    data = model->dating();
  } else if (action == QStringLiteral("refuse")) {
    if (model->isSender()) return;
    KRHttpHooks::event(QStringLiteral("4_chat_dating_refuse"), genderLabel());
    status = IMMessage_Extension::Refused;
  } else if (action == QStringLiteral("cancel")) {
    if (!model->isSender()) return;
    KRHttpHooks::event(QStringLiteral("4_chat_dating_cancel"), genderLabel());
    status = IMMessage_Extension::Withdrawn;
  }
  const auto command = generateDatingCommandMessageWithExt(
      {{QStringLiteral("messageid"), model->briefMessageid().value_or(QString())}, {QStringLiteral("status"), status}});
  sendDatingCommandMessage(command, model->message(), status, data);
}

IMMessagePtr KRChatViewController::generateDatingCommandMessageWithExt(const QJsonObject& ext) const {
  auto message = std::make_shared<clients::IMMessage>(
      chatter_, clients::IMMessage::Bodies{
                    std::make_shared<clients::IMCommandMessageBody>(IMMessage_Extension::kDatingCommand)});
  message->setExt(ext);
  return message;
}

void KRChatViewController::sendDatingCommandMessage(const IMMessagePtr& command, const IMMessagePtr& target, int status,
                                                    const std::shared_ptr<DatingModel>& datingData) {
  if (!command || !target) return;
  KRToast::showStatusWithString(QStringLiteral("发送中..."));
  fnd::DispatchQueue::mainQueue()->after(5, [] { KRToast::dismiss(); });
  const auto weak = weakSelf();
  const QString brief = IMMessage_Extension::briefMessageid(*target).value_or(QString());
  if (status == IMMessage_Extension::Withdrawn) withdrawing_.insert(brief);
  client()->asyncSendMessage(command, [weak, command, target, status, datingData, brief](
                                          const IMMessagePtr&, const std::optional<fnd::Error>& error) {
    const auto chat = weak.lock();
    if (!chat) return;
    chat->withdrawing_.erase(brief);
    if (!error) {
      chat->updateDatingMessage(target, datingData, status);
      return;
    }
    KRToast::dismiss();
    auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("发送失败,是否重新发送"), QStringLiteral("取消"),
                                                 QStringList{QStringLiteral("重发")});
    const int again = alert->firstOtherButtonIndex();
    UIView_Extension::showWithCompletionHandler(alert, [weak, command, target, status, datingData, again](int index) {
      const auto screen = weak.lock();
      if (!screen || index != again) return;
      KRToast::showStatusWithString(QStringLiteral("发送中..."));
      screen->client()->asyncResendMessage(
          command, [weak, target, status, datingData](const IMMessagePtr&, const std::optional<fnd::Error>& resendError) {
            const auto me = weak.lock();
            if (!me) return;
            if (resendError) {
              KRToast::showErrorWithString(QStringLiteral("发送失败"));
              return;
            }
            me->updateDatingMessage(target, datingData, status);
          });
    });
  });
}

void KRChatViewController::updateDatingMessage(const IMMessagePtr& target, const std::shared_ptr<DatingModel>& datingData,
                                               int status) {
  if (!target) return;
  if (status == IMMessage_Extension::Accepted) {
    postDatingPlan(target, datingData);
    return;
  }
  KRToast::dismiss();
  // The partner's answer may have come while this one was on its way: the store says what holds now.
  const auto brief = IMMessage_Extension::briefMessageid(*target);
  const auto settled = conversation_ && brief
                           ? IMConversation_Extension::settleOwnAnswer(*conversation_, *brief, status, client())
                           : IMConversation_Extension::DatingAnswerEffect{};
  if (settled.calledOff) KRDatingCallOff::tell();
  reloadTableViewDataWithMessage(settled.invitation ? settled.invitation : target);
}

void KRChatViewController::postDatingPlan(const IMMessagePtr& target, const std::shared_ptr<DatingModel>& datingData) {
  // Also after the chat screen went: the store and the service are the session's.
  const auto im = clients::IMClient::sharedClient();
  const QString chatter = target->conversationChatter();
  const auto conversation = im->conversationForChatter(chatter);
  const QString brief = IMMessage_Extension::briefMessageid(*target).value_or(QString());
  // No plan for an invitation the partner called off meanwhile (or that is no longer open here).
  const auto settled = conversation ? IMConversation_Extension::settleOwnAnswer(*conversation, brief,
                                                                                IMMessage_Extension::Accepted, im)
                                    : IMConversation_Extension::DatingAnswerEffect{};
  if (settled.calledOff || !settled.invitation ||
      IMMessage_Extension::datingStatus(*settled.invitation) != IMMessage_Extension::Pending) {
    KRToast::dismiss();
    if (settled.calledOff) KRDatingCallOff::tell();
    reloadTableViewDataWithMessage(settled.invitation);
    return;
  }
  const auto& me = KRUserInfo::shareInfo()->me();
  QJsonObject data{
      {QStringLiteral("theme"), datingData ? textOr(datingData->theme()) : QString()},
      {QStringLiteral("dating_time"), datingData && !datingData->dating_time().isUndefined() && !datingData->dating_time().isNull()
                                          ? datingData->dating_time()
                                          : QJsonValue(QString())},
      {QStringLiteral("address"), datingData ? textOr(datingData->address()) : QString()},
      {QStringLiteral("remark"), datingData ? textOr(datingData->remark()) : QString()},
      {QStringLiteral("user_id"), me ? me->id() : QJsonValue()},
  };
  const auto weak = weakSelf();
  KRHttpApi::apiDatingWithData(data, QStringLiteral("POST"))
      ->requestWithSuccess(
          [weak, target, chatter, brief](const QJsonValue& plan) {
            const auto chatClient = clients::IMClient::sharedClient();
            const auto withPartner = chatClient->conversationForChatter(chatter);
            const auto accepted = withPartner
                                      ? IMConversation_Extension::settleAcceptance(
                                            *withPartner, brief, plan.toObject().value(QStringLiteral("id")), chatClient)
                                      : IMConversation_Extension::DatingAnswerEffect{};
            const auto chat = weak.lock();
            if (accepted.calledOff) {
              // The partner's 取消 came while the plan was being made: the plan goes again.
              KRDatingCallOff::removePlan(*accepted.invitation, accepted.plan);
              KRToast::dismiss();
              KRDatingCallOff::tell();
              if (chat) chat->reloadTableViewDataWithMessage(accepted.invitation);
              return;
            }
            KRHttpHooks::event(QStringLiteral("4_chat_dating_accept"), genderLabel());
            KRToast::showSuccessWithString(QStringLiteral("发送成功"));
            if (chat) {
              chat->reloadTableViewDataWithMessage(accepted.invitation ? accepted.invitation : target);
              chat->openChatListVC();
            }
          },
          [weak, target, datingData](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            // The partner already has the acceptance: the date plan is offered again until it is stored, and
            // the invitation stays pending here meanwhile.
            KRToast::dismiss();
            auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("发送失败,是否重新发送"),
                                                         QStringLiteral("取消"), QStringList{QStringLiteral("重发")});
            const int again = alert->firstOtherButtonIndex();
            UIView_Extension::showWithCompletionHandler(alert, [weak, target, datingData, again](int index) {
              const auto chat = weak.lock();
              if (!chat || index != again) return;
              KRToast::showStatusWithString(QStringLiteral("发送中..."));
              chat->postDatingPlan(target, datingData);
            });
          });
}

void KRChatViewController::openChatListVC() {
  const auto defaults = fnd::UserDefaults::standardUserDefaults();
  if (defaults->boolForKey(kEverCreateChatDating)) return;
  auto alert = std::make_shared<ui::AlertView>(
      QStringLiteral("提示"), QStringLiteral("你们已成功达成第一次约会邀请，所有的约会均可在【恋爱点滴-约会】页面查看"),
      QStringLiteral("去看看"), QStringList{QStringLiteral("确定")});
  const auto weak = weakSelf();
  const int look = alert->cancelButtonIndex();
  UIView_Extension::showWithCompletionHandler(alert, [weak, look](int index) {
    const auto d = fnd::UserDefaults::standardUserDefaults();
    d->setBool(true, kEverCreateChatDating);
    d->synchronize();
    const auto chat = weak.lock();
    if (!chat || index != look) return;
    if (const auto nav = chat->navigationController()) nav->pushViewController(std::make_shared<KRDatingViewController>(), true);
  });
}

// ---- finding the pending invitation

void KRChatViewController::scrollViewToMessage(const IMMessagePtr& message) {
  if (!message) return;
  inputToolbar()->resignFirstResponder();
  if (const auto row = rowOfMessageId(message->messageId())) {
    tableView()->scrollToRowAtIndexPath({*row, 0}, ui::TableViewScrollPosition::Middle, true);
    return;
  }
  const int n = conversation_ ? IMConversation_Extension::indexOfLastUnhandleDatingMessage(*conversation_) : 0;
  if (n <= kMaxInvitationSearch) {
    const auto weak = weakSelf();
    messageQueue_->async([weak, n] {
      const auto chat = weak.lock();
      if (!chat || !chat->store_) return;
      auto page = chat->newestMessages(n + 1);
      if (page.empty()) return;
      chat->messages_ = page;
      auto rows = chat->formatLoadedMessages(page);
      fnd::DispatchQueue::mainQueue()->async([weak, rows = std::move(rows)]() mutable {
        const auto screen = weak.lock();
        if (!screen) return;
        screen->dataSource_ = std::move(rows);
        const auto& table = screen->tableView();
        table->reloadData();
        if (!screen->dataSource_.empty()) table->scrollToRowAtIndexPath({0, 0}, ui::TableViewScrollPosition::Top, true);
      });
    });
    return;
  }
  auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("记录太久远了,找不到了"), QStringLiteral("不找了"),
                                               QStringList{QStringLiteral("重发")});
  const auto weak = weakSelf();
  const int again = alert->firstOtherButtonIndex();
  UIView_Extension::showWithCompletionHandler(alert, [weak, message, again](int index) {
    IMMessage_Extension::updateDatingMessageStatus(*message, IMMessage_Extension::Withdrawn);
    const auto chat = weak.lock();
    if (chat && index == again) chat->openDatingVCWithEditMessageModel(nullptr);
  });
}
