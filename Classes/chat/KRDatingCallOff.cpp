/*
 * Takes a date plan off the couple service and clears its traces on this phone, and words what the
 * user reads when an answer and a change crossed. A removal sends a DELETE, and both a success and
 * a 404 lead to planGone, which refreshes the lists and clears the plan's id from the stored
 * invitation. After any other failure the id stays in the ext, and that is what lets
 * removeLeftPlans find the invitation and try again.
 */
#include "Classes/chat/KRDatingCallOff.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/chat/IMConversation+Extension.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>

namespace KRDatingCallOff {
namespace {

void post(const QString& name, int operation, std::optional<int> type = std::nullopt, const QVariantMap& info = {}) {
  fnd::NotificationCenter::defaultCenter().post(
      NSNotification_KRNotification::notificationWithName(name, operation, type, info));
}

// Runs when the service's reply arrives, so the conversation and the invitation are looked up
// afresh. The lists are refreshed first, because that is still due when the invitation is no
// longer stored.
void planGone(const QString& chatter, const QString& messageId, const QJsonValue& plan) {
  post(kKRRefreshFeedNotification, KRRefreshOperationDeleted, KRRefreshTypeDating,
       {{QStringLiteral("ids"), QVariantList{plan.toVariant()}}});
  post(kKRRefreshDatingNotification, KRRefreshOperationReload);
  const auto client = clients::IMClient::sharedClient();
  const auto conversation = client->conversationForChatter(chatter);
  if (!conversation) return;
  const auto stored = IMConversation_Extension::loadMessageWithFuzzyId(*conversation, messageId);
  if (!stored || !stored->ext()) return;
  // A key is cleared only when it holds the very plan that was deleted. With 8 under kDatingPlan
  // and 5 under kLeftPlan, deleting 5 leaves 8 alone, so a newer plan is not forgotten.
  for (const QString& key : {IMMessage_Extension::kDatingPlan, IMMessage_Extension::kLeftPlan}) {
    if (stored->ext()->value(key) == plan) IMMessage_Extension::updateMessageExt(*stored, {{key, QJsonValue()}}, client);
  }
}

}  // namespace

void tell() {
  if (fnd::Application::sharedApplication()->applicationState() == fnd::ApplicationState::Background) return;
  // Held: the answer's own "发送中..." is dismissed a few seconds after it was sent, and this must be read.
  KRToast::showHeldErrorWithString(QStringLiteral("Ta 已经取消了这个约会邀请"));
}

// The tip is stamped at least one unit after the change: with the tip at 4200 and the change at
// 5000 it gets 5001.
std::shared_ptr<clients::IMMessage> crossedAnswerTip(const clients::IMMessage& change) {
  const QString answer = IMMessage_Extension::crossedAnswerOf(change);
  if (answer.isEmpty()) return nullptr;
  // Anything other than "accept" is worded as a refusal.
  const QString verb = answer == QStringLiteral("accept") ? QStringLiteral("接受") : QStringLiteral("拒绝");
  // The partner's change met the user's answer, or the user's change met the partner's answer.
  const bool answered = change.from() == change.conversationChatter();
  auto tip = IMMessage_Extension::generateLocalSystemMessageWithText(
      answered ? QStringLiteral("Ta 同时修改了这个约会邀请，你的%1没有生效").arg(verb)
               : QStringLiteral("Ta %1了修改前的约会邀请，以你的修改为准").arg(verb));
  // Below the change, whichever phone's clock runs ahead.
  tip->setTimestamp(std::max(tip->timestamp(), change.timestamp() + 1));
  return tip;
}

void removePlan(const clients::IMMessage& invitation, const QJsonValue& plan) {
  // Without an id there is nothing to delete, so callers may pass the plan field as they read it.
  if (plan.isUndefined() || plan.isNull()) return;
  // Copied out of the invitation because the reply handlers run after this call has returned, when
  // the reference may no longer hold.
  const QString chatter = invitation.conversationChatter();
  const QString messageId = invitation.messageId();
  KRHttpApi::apiDatingWithData({{QStringLiteral("dating_id"), plan}}, QStringLiteral("DELETE"))
      ->requestWithSuccess(
          [chatter, messageId, plan](const QJsonValue&) { planGone(chatter, messageId, plan); },
          [chatter, messageId, plan](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
            // Nobody asked for this removal: a failure waits quietly for the next try.
            *handled = true;
            // A 404 means the plan is already gone, so the same clean-up is due; otherwise the
            // invitation would keep its id and be tried again every time.
            if (error.userInfo.value(fnd::kStringEncodingErrorKey).toInt() == 404) {
              planGone(chatter, messageId, plan);
            }
          });
}

void removeLeftPlans(const clients::IMConversation& conversation) {
  for (const auto& invitation : IMConversation_Extension::invitationsWithPlansToRemove(conversation)) {
    removePlan(*invitation, IMMessage_Extension::planToRemoveOf(*invitation));
  }
}

}  // namespace KRDatingCallOff
