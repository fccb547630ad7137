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

namespace KRDatingCallOff {
namespace {

void post(const QString& name, int operation, std::optional<int> type = std::nullopt, const QVariantMap& info = {}) {
  fnd::NotificationCenter::defaultCenter().post(
      NSNotification_KRNotification::notificationWithName(name, operation, type, info));
}

void planGone(const QString& chatter, const QString& messageId, const QJsonValue& plan) {
  post(kKRRefreshFeedNotification, KRRefreshOperationDeleted, KRRefreshTypeDating,
       {{QStringLiteral("ids"), QVariantList{plan.toVariant()}}});
  post(kKRRefreshDatingNotification, KRRefreshOperationReload);
  const auto client = clients::IMClient::sharedClient();
  const auto conversation = client->conversationForChatter(chatter);
  if (!conversation) return;
  const auto stored = IMConversation_Extension::loadMessageWithFuzzyId(*conversation, messageId);
  if (stored && stored->ext() && stored->ext()->value(IMMessage_Extension::kDatingPlan) == plan) {
    IMMessage_Extension::updateMessageExt(*stored, {{IMMessage_Extension::kDatingPlan, QJsonValue()}}, client);
  }
}

}  // namespace

void tell() {
  if (fnd::Application::sharedApplication()->applicationState() == fnd::ApplicationState::Background) return;
  // Held: the answer's own "发送中..." is dismissed a few seconds after it was sent, and this must be read.
  KRToast::showHeldErrorWithString(QStringLiteral("Ta 已经取消了这个约会邀请"));
}

void removePlan(const clients::IMMessage& invitation, const QJsonValue& plan) {
  if (plan.isUndefined() || plan.isNull()) return;
  const QString chatter = invitation.conversationChatter();
  const QString messageId = invitation.messageId();
  KRHttpApi::apiDatingWithData({{QStringLiteral("dating_id"), plan}}, QStringLiteral("DELETE"))
      ->requestWithSuccess(
          [chatter, messageId, plan](const QJsonValue&) { planGone(chatter, messageId, plan); },
          [chatter, messageId, plan](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
            // Nobody asked for this removal: a failure waits quietly for the next try.
            *handled = true;
            if (error.userInfo.value(fnd::kStringEncodingErrorKey).toInt() == 404) {
              planGone(chatter, messageId, plan);
            }
          });
}

void removeLeftPlans(const clients::IMConversation& conversation) {
  for (const auto& invitation : IMConversation_Extension::withdrawnInvitationsWithPlans(conversation)) {
    removePlan(*invitation, invitation->ext()->value(IMMessage_Extension::kDatingPlan));
  }
}

}  // namespace KRDatingCallOff
