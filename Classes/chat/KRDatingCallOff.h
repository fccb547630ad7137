#pragma once

#include "Platform/Clients/IM/IMConversation.h"
#include "Platform/Clients/IM/IMMessage.h"

#include <QJsonValue>

#include <memory>

// What follows on this phone when the partner called off or changed an invitation the user had already answered
// (the two crossed): the user is told, and the date plan the user's acceptance made leaves the couple service and
// the lists that show it. Shared by the open chat and the chat session.
namespace KRDatingCallOff {

// "Ta 已经取消了这个约会邀请", while the application is in front.
void tell();
// The tip of an answer (接受 or 拒绝) and a change (修改) of one invitation that crossed, for the change that
// stands: to the one who answered, that the partner changed it and the answer did not stand; to the one who changed
// it, that the partner had answered the invitation as it was. Nil when the change notes no crossed answer.
[[nodiscard]] std::shared_ptr<clients::IMMessage> crossedAnswerTip(const clients::IMMessage& change);
// Deletes the plan on the couple service; once it is gone there (or was already), the lists that show plans
// drop it and the invitation forgets it. Until then the invitation keeps it, for `removeLeftPlans`.
void removePlan(const clients::IMMessage& invitation, const QJsonValue& plan);
// Plans of called-off or changed invitations whose removal has not reached the service yet are deleted again.
void removeLeftPlans(const clients::IMConversation& conversation);

}  // namespace KRDatingCallOff
