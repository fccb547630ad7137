#pragma once

#include "Platform/Clients/IM/IMConversation.h"
#include "Platform/Clients/IM/IMMessage.h"

#include <QJsonValue>

#include <memory>

// What follows on this phone when the partner called off an invitation the user had already answered (the two
// answers crossed): the user is told, and the date plan the user's acceptance made leaves the couple service and
// the lists that show it. Shared by the open chat and the chat session.
namespace KRDatingCallOff {

// "Ta 已经取消了这个约会邀请", while the application is in front.
void tell();
// Deletes the plan on the couple service; once it is gone there (or was already), the lists that show plans
// drop it and the invitation forgets it. Until then the invitation keeps it, for `removeLeftPlans`.
void removePlan(const clients::IMMessage& invitation, const QJsonValue& plan);
// Plans of called-off invitations whose removal has not reached the service yet are deleted again.
void removeLeftPlans(const clients::IMConversation& conversation);

}  // namespace KRDatingCallOff
