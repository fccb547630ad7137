#pragma once

#include "Classes/chat/IMConversation+Extension.h"

#include "Platform/Clients/IM/IMConversation.h"
#include "Platform/Clients/IM/IMMessage.h"

#include <QString>

#include <functional>
#include <memory>

// The user's answer to a date invitation (接受, 拒绝, 取消) is one durable step: the invitation records the new
// status and what the answer still owes (`IMMessage_Extension::kOwedAnswer`) before its command is sent, and what
// is owed is completed by whichever run of the phone comes to it: the one that answered, or the next start's.
// Shared by the open chat and the chat session. Main thread.
namespace KRDatingAnswer {

// The "datingCommand" of the answer the invitation records as not yet sent, under its recorded id (a command
// sent twice is one answer to the partner's phone); nil when none is owed.
[[nodiscard]] std::shared_ptr<clients::IMMessage> commandOf(const clients::IMMessage& invitation);
// Makes on the couple service the date plan the user's recorded acceptance owes (from the invitation's own
// fields), once at a time per invitation. After a request for it went once, the plan that request may have made
// is looked for first and taken when the service has it. `done` gets what holds once it is there: a plan whose
// invitation the partner called off meanwhile is removed again. Nothing owed: `done` with nothing at once.
// `failed` when the service did not take it or did not answer the look; the acceptance still owes it.
void makePlan(const QString& chatter, const QString& shortId,
              std::function<void(const IMConversation_Extension::DatingAnswerEffect&)> done,
              std::function<void(bool* handled)> failed);
// Completes, quietly, what the conversation's recorded answers still owe: each command is sent again and each
// plan made; what fails waits for the next time.
void completeOwed(const clients::IMConversation& conversation);

}  // namespace KRDatingAnswer
