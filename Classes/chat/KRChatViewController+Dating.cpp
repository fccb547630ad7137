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
#include "Classes/chat/KRDatingAnswer.h"
#include "Classes/chat/KRDatingCallOff.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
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


// Set once the first-date hint has been answered; openChatListVC shows nothing from then on.
const QString kEverCreateChatDating = QStringLiteral("everCreateChatDating");

}  // namespace


// ---- a new or changed invitation

void KRChatViewController::handleMoreDateKey() {
  // A new form opens at once only when no invitation is waiting. Otherwise the user first chooses
  // between looking at the waiting one and dropping it.
  const auto pending = conversation_ ? IMConversation_Extension::loadLastUnhandleDatingMessage(*conversation_) : nullptr;
  if (!pending) {
    openDatingVCWithEditMessageModel(nullptr);
    return;
  }
  auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("您还有一个未处理的约会消息"),
                                               QStringLiteral("不要那个了"), QStringList{QStringLiteral("查看")});
  const auto weak = weakSelf();
  // The alert's cancel button is the one that drops the invitation, so its index is the one
  // compared; any other answer scrolls to the invitation.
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
    // Dropping takes the same way as an answer from the bubble's buttons: a command with the brief
    // id and the new status, recorded and sent by sendDatingCommandMessage.
    const auto command = chat->generateDatingCommandMessageWithExt(
        {{QStringLiteral("messageid"), IMMessage_Extension::briefMessageid(*pending).value_or(QString())},
         {QStringLiteral("status"), status}});
    chat->sendDatingCommandMessage(command, pending, status);
  });
}

// A null model opens an empty form for a new invitation. The form reports back through
// chatDatingViewController. Null is returned when the chat is not inside a navigation controller,
// so callers have to cope with having no form.
std::shared_ptr<KRChatDatingViewController> KRChatViewController::openDatingVCWithEditMessageModel(const Model& model) {
  const auto nav = navigationController();
  if (!nav) return nullptr;
  auto form = std::make_shared<KRChatDatingViewController>();
  form->setOriginModel(model);
  form->setDelegate(std::static_pointer_cast<KRChatDatingViewControllerDelegate>(self()));
  nav->pushViewController(form, true);
  return form;
}

bool KRChatViewController::chatDatingViewController(KRChatDatingViewController& form,
                                                    const std::shared_ptr<DatingModel>& model) {
  const auto weakForm = std::weak_ptr<KRChatDatingViewController>(
      std::static_pointer_cast<KRChatDatingViewController>(form.sharedController()));
  // False means that an alert is now asking the user and the form has to stay open. It is
  // remembered weakly, so that the alert's handler can close it later without keeping it alive.
  const bool done = didFinishCreateDateModel(model, form.originModel());
  if (!done) pendingForm_ = weakForm;
  return done;
}

namespace {

// "时间：…\n地点：…" of an invitation, as its card shows them.
QString timeAndPlaceOf(const clients::IMMessage& invitation) {
  // A missing time or place leaves its label with nothing after it. Both values go into one arg
  // call, which fills the places in a single pass, so a "%1" typed into the place is not taken for
  // a placeholder.
  const QJsonObject content = MessageModelManager::contentOf(invitation).value_or(QJsonObject());
  const auto time = MessageModelManager::numberOf(content.value(QStringLiteral("time")));
  return QStringLiteral("时间：%1\n地点：%2")
      .arg(time ? NSDate_Extension::getDateStringFromDateTimestamp(double(*time)) : QString(),
           content.value(QStringLiteral("place")).toString());
}

}  // namespace

// Returns true when the form has done its work, whether or not anything was sent, and false when
// an alert still has to decide. Without an origin the content goes out as a new invitation; with
// one, the stored message is looked up again first, because it may have been changed or called off
// while the form was open.
bool KRChatViewController::didFinishCreateDateModel(const std::shared_ptr<DatingModel>& model, const Model& originModel) {
  if (!model) return true;
  QJsonObject content;
  // Only the fields that were filled in are sent. The names change on the way: dating_time becomes
  // "time", address becomes "place" and remark becomes "content".
  if (!model->theme().isUndefined() && !model->theme().isNull()) content.insert(QStringLiteral("theme"), model->theme());
  if (!model->dating_time().isUndefined() && !model->dating_time().isNull()) {
    content.insert(QStringLiteral("time"), model->dating_time());
  }
  if (!model->address().isUndefined() && !model->address().isNull()) content.insert(QStringLiteral("place"), model->address());
  if (!model->remark().isUndefined() && !model->remark().isNull()) content.insert(QStringLiteral("content"), model->remark());
  // A change starts as pending too, so the partner has to answer it anew.
  content.insert(QStringLiteral("status"), IMMessage_Extension::Pending);
  if (!originModel) {
    didSendDating(content, std::nullopt);
    return true;
  }
  const auto brief = originModel->briefMessageid();
  auto old = conversation_ && brief ? IMConversation_Extension::loadMessageWithFuzzyId(*conversation_, *brief) : nullptr;
  if (!old) {
    // The partner changed it while the form was open: the change is theirs now, and replacing it is asked first.
    const auto standing =
        conversation_ && brief ? IMConversation_Extension::standingChangeOf(*conversation_, *brief) : nullptr;
    // With no later change that is still pending there is nothing to replace, so the form is
    // finished and nothing is sent.
    if (!standing || IMMessage_Extension::datingStatus(*standing) != IMMessage_Extension::Pending) return true;
    auto alert = std::make_shared<ui::AlertView>(
        QStringLiteral("Ta 刚刚修改过这个约会邀请"),
        timeAndPlaceOf(*standing) + QStringLiteral("\n仍要用你的修改替换它吗？"), QStringLiteral("再想想"),
        QStringList{QStringLiteral("仍然修改")});
    const int again = alert->firstOtherButtonIndex();
    const auto weak = weakSelf();
    UIView_Extension::showWithCompletionHandler(alert, [weak, model, standing, again](int index) {
      const auto chat = weak.lock();
      if (!chat) return;
      // The remembered form is taken out before the answer is looked at, so it is cleared even
      // when the user decides against the change.
      const auto form = std::exchange(chat->pendingForm_, {}).lock();
      if (index != again) return;
      // The whole check runs again with the partner's change as the origin, because that one may
      // have been replaced or called off while the alert was up. The form is popped here because
      // the earlier false left it open.
      if (chat->didFinishCreateDateModel(model, MessageModelManager::modelWithMessage(*standing)) && form) {
        if (const auto nav = form->navigationController()) nav->popViewControllerAnimated(true);
      }
    });
    return false;
  }
  // Called off while the form was open: a change of it would start again what the partner ended.
  if (IMMessage_Extension::datingStatus(*old) == IMMessage_Extension::Withdrawn) {
    KRDatingCallOff::tell();
    reloadTableViewDataWithMessage(old);
    return true;
  }
  const auto weak = weakSelf();
  // Nothing is sent until the card has been removed from the table. By then the stored state may
  // have moved on, so the handler loads the invitation again by its brief id instead of relying on
  // the copy it captured.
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
    chat->forgetMessage(old->messageId());
    if (!now) {
      // The partner's change took its place while the card faded: theirs stands, and the user's words are kept.
      const auto standing = chat->conversation_ ? IMConversation_Extension::standingChangeOf(*chat->conversation_, oldId)
                                                : nullptr;
      if (standing && IMMessage_Extension::datingStatus(*standing) == IMMessage_Extension::Pending) {
        // A copy is changed, not the stored message: it keeps the old invitation's other ext
        // entries and takes the user's new content, which tellCrossedChange puts back into a form.
        auto words = std::make_shared<clients::IMMessage>(*old);
        QJsonObject ext = old->ext().value_or(QJsonObject());
        ext.insert(QStringLiteral("content"), content);
        words->setExt(ext);
        chat->tellCrossedChange(standing, words);
        return;
      }
    }
    // The old invitation leaves the store before its replacement goes out. The replacement still
    // names it, through the brief id passed as replacedId.
    if (chat->conversation_) chat->conversation_->removeMessage(old->messageId());
    chat->didSendDating(content, IMMessage_Extension::briefMessageid(*old));
  });
  return true;
}

void KRChatViewController::tellCrossedChange(const IMMessagePtr& standing, const IMMessagePtr& lost) {
  if (!standing || !lost) return;
  // The user's words, as the change of the partner's invitation that stands now.
  auto words = std::make_shared<clients::IMMessage>(*lost);
  // Taking over the standing message's id makes it the form's origin, so that confirming the form
  // replaces the partner's change and not the invitation that is already gone.
  words->setMessageId(standing->messageId());
  const auto form = openDatingVCWithEditMessageModel(MessageModelManager::modelWithMessage(*words));
  auto alert = std::make_shared<ui::AlertView>(
      QStringLiteral("Ta 同时修改了这个约会邀请"),
      timeAndPlaceOf(*standing) + QStringLiteral("\n你的修改没有生效，仍在这里：要用它替换 Ta 的吗？"),
      QStringLiteral("再想想"), QStringList{QStringLiteral("仍然修改")});
  const int again = alert->firstOtherButtonIndex();
  // Held weakly because the user may leave the form before answering. If no form could be opened,
  // the pointer is empty and the button does nothing.
  const std::weak_ptr<KRChatDatingViewController> weakForm = form;
  UIView_Extension::showWithCompletionHandler(alert, [weakForm, again](int index) {
    // 再想想 leaves the form open with the words; 仍然修改 is its ✓.
    const auto shown = weakForm.lock();
    if (shown && index == again) shown->commit();
  });
}

void KRChatViewController::didSendDating(const QJsonObject& content, const std::optional<QString>& replacedId) {
  // An invitation travels as an empty text message; everything about it is in the ext, under type
  // 2. A replacedId is added only for a change, and a change is counted under both events.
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
  // The invitee accepts or declines, the inviter withdraws: a button of the other side changes nothing.
  if (action == QStringLiteral("accept")) {
    if (model->isSender()) return;
    const auto content = MessageModelManager::contentOf(*model->message());
    // A missing or unreadable time counts as 0 and so as long past. The current time is cut to
    // whole seconds: for an invitation at 1000, accepting at 1000.7 still works, and at 1001 it
    // has expired.
    const qint64 time = content ? MessageModelManager::numberOf(content->value(QStringLiteral("time"))).value_or(0) : 0;
    if (std::floor(fnd::Clock::now()) > double(time)) {
      // Expiry is marked on this side only; no command goes to the partner.
      IMMessage_Extension::updateDatingMessageStatus(*model->message(), IMMessage_Extension::Expired);
      reloadTableViewDataWithMessage(model->message());
      KRToast::showErrorWithString(QStringLiteral("约会时间已过期"));
      return;
    }
    status = IMMessage_Extension::Accepted;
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
  sendDatingCommandMessage(command, model->message(), status);
}

// Builds the command without sending it. The body holds only the command's name, while the
// invitation's id and the new status travel in the ext.
IMMessagePtr KRChatViewController::generateDatingCommandMessageWithExt(const QJsonObject& ext) const {
  auto message = std::make_shared<clients::IMMessage>(
      chatter_, clients::IMMessage::Bodies{
                    std::make_shared<clients::IMCommandMessageBody>(IMMessage_Extension::kDatingCommand)});
  message->setExt(ext);
  return message;
}

// Records the answer first, then sends it. If the record is refused, the card is refreshed to the
// stored state and the command is dropped. Once the send succeeds, answerSent tells whether a date
// plan is still owed, and updateDatingMessage acts on that.
void KRChatViewController::sendDatingCommandMessage(const IMMessagePtr& command, const IMMessagePtr& target, int status) {
  if (!command || !target || !conversation_) return;
  // Recorded before it goes, with what it owes: a phone that dies before the send completes starts again with
  // the answer given and completes it (`KRChatManager`), and the card offers no second answer meanwhile.
  if (command->messageId().isEmpty()) command->setMessageId(clients::IMClient::makeMessageId());
  const QString brief = IMMessage_Extension::briefMessageid(*target).value_or(QString());
  // The command's message id is stored with the answer, which is why it is fixed beforehand and
  // not left for the client to assign.
  const auto recorded =
      IMConversation_Extension::settleOwnAnswer(*conversation_, brief, status, command->messageId(), client());
  if (!recorded.recorded) {
    // The partner called it off first (or it is no longer open here): nothing goes.
    if (recorded.calledOff) KRDatingCallOff::tell();
    if (const auto now = IMConversation_Extension::loadMessageWithFuzzyId(*conversation_, brief)) {
      reloadTableViewDataWithMessage(now);
    }
    return;
  }
  reloadTableViewDataWithMessage(recorded.invitation);
  KRToast::showStatusWithString(QStringLiteral("发送中..."));
  // The progress note goes after five seconds even if the send has not reported back, so it does
  // not stay up through a slow one.
  fnd::DispatchQueue::mainQueue()->after(5, [] { KRToast::dismiss(); });
  const auto weak = weakSelf();
  client()->asyncSendMessage(command, [weak, command, target, brief](const IMMessagePtr&,
                                                                      const std::optional<fnd::Error>& error) {
    const auto chat = weak.lock();
    if (!error) {
      // Also after the chat screen went: what the answer owes is the session's.
      const auto im = clients::IMClient::sharedClient();
      // The shared client and the target's own chatter are used here, not the screen's members,
      // because the screen may be gone while the answer still has to be completed.
      const auto conversation = im->conversationForChatter(target->conversationChatter());
      const bool plan = conversation && IMConversation_Extension::answerSent(*conversation, brief, im);
      if (chat) chat->updateDatingMessage(target, plan);
      return;
    }
    // Only a live screen can offer the retry. Without it the answer stays recorded, as it was
    // before the send.
    if (!chat) return;
    KRToast::dismiss();
    auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("发送失败,是否重新发送"), QStringLiteral("取消"),
                                                 QStringList{QStringLiteral("重发")});
    const int again = alert->firstOtherButtonIndex();
    UIView_Extension::showWithCompletionHandler(alert, [weak, command, target, brief, again](int index) {
      const auto screen = weak.lock();
      if (!screen || index != again) return;
      KRToast::showStatusWithString(QStringLiteral("发送中..."));
      // The same command object is sent again, so it keeps the id recorded with the answer. A
      // second failure is only reported and is not followed by another question.
      screen->client()->asyncResendMessage(
          command, [weak, target, brief](const IMMessagePtr&, const std::optional<fnd::Error>& resendError) {
            const auto me = weak.lock();
            if (!me) return;
            if (resendError) {
              KRToast::showErrorWithString(QStringLiteral("发送失败"));
              return;
            }
            const bool plan = me->conversation_ && IMConversation_Extension::answerSent(*me->conversation_, brief, me->client());
            me->updateDatingMessage(target, plan);
          });
    });
  });
}

// A plan that is owed goes to postDatingPlan, which refreshes the card when it is done. Otherwise
// the card is redrawn from the stored message, or from the one at hand if the store no longer has
// it.
void KRChatViewController::updateDatingMessage(const IMMessagePtr& target, bool planOwed) {
  if (!target) return;
  if (planOwed) {
    postDatingPlan(target);
    return;
  }
  KRToast::dismiss();
  const auto brief = IMMessage_Extension::briefMessageid(*target);
  const auto now = conversation_ && brief ? IMConversation_Extension::loadMessageWithFuzzyId(*conversation_, *brief) : nullptr;
  reloadTableViewDataWithMessage(now ? now : target);
}

void KRChatViewController::postDatingPlan(const IMMessagePtr& target) {
  const QString brief = IMMessage_Extension::briefMessageid(*target).value_or(QString());
  const auto weak = weakSelf();
  // The plan is asked for by chatter and brief id, not through the screen. Both callbacks
  // therefore check whether the chat is still there before touching it.
  KRDatingAnswer::makePlan(
      target->conversationChatter(), brief,
      [weak, target](const IMConversation_Extension::DatingAnswerEffect& accepted) {
        const auto chat = weak.lock();
        if (!accepted.invitation || accepted.calledOff) {
          // Called off meanwhile (the 取消's arrival said so), or nothing was owed any more.
          KRToast::dismiss();
          // Passing false only refreshes the card; true would lead straight back to this method.
          if (chat) chat->updateDatingMessage(target, false);
          return;
        }
        KRHttpHooks::event(QStringLiteral("4_chat_dating_accept"), genderLabel());
        KRToast::showSuccessWithString(QStringLiteral("发送成功"));
        if (chat) {
          chat->reloadTableViewDataWithMessage(accepted.invitation);
          chat->openChatListVC();
        }
      },
      [weak, target](bool*) {
        // The partner already has the acceptance: the date plan is offered again until it is stored (and made
        // at the next start when declined here).
        KRToast::dismiss();
        auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("发送失败,是否重新发送"),
                                                     QStringLiteral("取消"), QStringList{QStringLiteral("重发")});
        const int again = alert->firstOtherButtonIndex();
        UIView_Extension::showWithCompletionHandler(alert, [weak, target, again](int index) {
          const auto chat = weak.lock();
          if (!chat || index != again) return;
          KRToast::showStatusWithString(QStringLiteral("发送中..."));
          // Only the plan is posted again, not the acceptance, and a further failure brings the
          // same question back.
          chat->postDatingPlan(target);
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
  // The cancel button is the one that leads to the dates page, so its index is compared; the other
  // button just closes the hint.
  const int look = alert->cancelButtonIndex();
  UIView_Extension::showWithCompletionHandler(alert, [weak, look](int index) {
    // Written for either answer and before the screen is checked, so the hint counts as seen even
    // if the chat has closed meanwhile.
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
  // Tries three ways in turn: scroll to the row if it is loaded, load enough history to reach it
  // if it is not too far back, or else offer to give it up.
  if (!message) return;
  inputToolbar()->resignFirstResponder();
  if (const auto row = rowOfMessageId(message->messageId())) {
    tableView()->scrollToRowAtIndexPath({*row, 0}, ui::TableViewScrollPosition::Middle, true);
    return;
  }
  const int n = conversation_ ? IMConversation_Extension::indexOfLastUnhandleDatingMessage(*conversation_) : 0;
  // The index counts back from the newest message, so n + 1 messages are needed to include the
  // invitation: for n = 30, 31 are loaded. The invitation is then the oldest of them, which is why
  // the table scrolls to its first row.
  if (n <= kMaxInvitationSearch) {
    const auto weak = weakSelf();
    messageQueue_->async([weak, n] {
      const auto chat = weak.lock();
      if (!chat || !chat->store_) return;
      auto page = chat->newestMessages(n + 1);
      if (page.empty()) return;
      chat->messages_ = page;
      auto rows = chat->formatLoadedMessages(page);
      // Loading and formatting run on the message queue, but the rows are swapped in on the main
      // queue together with the reload, so the table does not see its data change underneath it.
      // The lambda is mutable so that it can move the rows out.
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
    // Either button marks the invitation as withdrawn, even if the screen is gone, so that it no
    // longer counts as pending. No command is sent from here, and only the second button goes on
    // to an empty form.
    IMMessage_Extension::updateDatingMessageStatus(*message, IMMessage_Extension::Withdrawn);
    const auto chat = weak.lock();
    if (chat && index == again) chat->openDatingVCWithEditMessageModel(nullptr);
  });
}
