#pragma once

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMConversation.h"
#include "Platform/Clients/IM/IMMessage.h"

#include <QJsonValue>
#include <QString>

#include <memory>
#include <vector>

// The program's own statements on the client's message file (the signed-in user's, whatever the
// conversation). Each call opens its own connection, waits out the client's writes (busy timeout) and closes
// it again; a file that is missing or cannot be opened gives nil, 0 or false and is not created. Every value is
// bound; only rows of this conversation are read or changed.
namespace IMConversation_Extension {

[[nodiscard]] QString filePath();
// The message whose id is the short id or ends with "_" followed by it; "%", "_" and "\" in the short id are
// plain characters, and the empty id finds nothing.
[[nodiscard]] std::shared_ptr<clients::IMMessage> loadMessageWithFuzzyId(const clients::IMConversation& conversation,
                                                                         const QString& shortId);
// The newest invitation still pending, judged on the parsed ext.
[[nodiscard]] std::shared_ptr<clients::IMMessage> loadLastUnhandleDatingMessage(
    const clients::IMConversation& conversation);
// How many messages of the conversation are newer than that invitation; 0 without one.
[[nodiscard]] int indexOfLastUnhandleDatingMessage(const clients::IMConversation& conversation);
// Adds a message of this conversation (a local tip); false for another conversation's or an id already stored.
bool insertMessageToDB(const clients::IMConversation& conversation, const clients::IMMessage& message);
bool markAllMessagesAsRead_ByDB(const clients::IMConversation& conversation, bool read);
// Pending invitations whose date time has passed become expired (4).
void handleTimeoutDatingMessages(const clients::IMConversation& conversation);
// Removes the conversation's messages (through the client) but its pending invitations: the partner's answer
// to one still finds it, and the date key still offers it before a new one.
bool removeAllMessagesButOpenInvitations(clients::IMConversation& conversation);

// What an answer to an invitation did on this phone.
struct DatingAnswerEffect {
  // The invitation as it is stored now, when the answer changed it; nil when it changed nothing.
  std::shared_ptr<clients::IMMessage> invitation;
  // The answer's tip belongs in the chat ("…接受了约会邀请").
  bool tip = false;
  // The partner's 取消 met the user's own answer (an acceptance, a refusal or a change sent before the 取消
  // arrived): the invitation is called off here too, the user is told, and the date plan an acceptance made
  // (`plan`, undefined without one) is to go.
  bool calledOff = false;
  QJsonValue plan;
  // The user's own answer was recorded and its command is to be sent.
  bool recorded = false;
  // The partner's answer (2 or 3) to an invitation the user's change (修改) had already replaced, each sent before
  // its phone saw the other: the change stands (`invitation`), and the user is told the partner had answered.
  int crossedAnswer = 0;
};

// Applies a "datingCommand" that arrived in this conversation: only from the partner the conversation is with,
// only to one of its own invitations found by exact short id, only by a transition the partner's role allows
// (accept or decline the user's invitation, call off either one) and the invitation allows (saved through the
// client). Answers that crossed end in one outcome on both phones, and a 取消 holds: the partner's 取消 of an
// invitation the user answered (or changed) before it arrived calls the answer off; the partner's answer to an
// invitation the user called off first leaves it called off and is noted on it; the partner's acceptance or
// refusal of an invitation the user's change replaced leaves the change open and is noted on it (once). A repeated
// answer changes nothing.
DatingAnswerEffect applyDatingCommand(const clients::IMConversation& conversation, const clients::IMMessage& command,
                                      const std::shared_ptr<clients::IMClient>& client = nullptr);

// The user's own answer (status 2, 3 or 5) to the invitation with this short id, held against the store before
// its command (id `commandId`) is sent, and recorded with what it owes (`kOwedAnswer`) when it stands: the
// invitation takes the new status at once, so that a phone that dies before the send completes starts again with
// the answer given, and no second answer can contradict it. An acceptance or refusal of an invitation the
// partner called off first is `calledOff` and records nothing; one of an invitation no longer pending records
// nothing. The user's 取消 holds against the partner's answer or change that came first: it is stored over it and
// notes it as late.
DatingAnswerEffect settleOwnAnswer(const clients::IMConversation& conversation, const QString& shortId, int status,
                                   const QString& commandId, const std::shared_ptr<clients::IMClient>& client = nullptr);
// The recorded answer's command reached the server: it is no longer owed. Answers the invitation when its
// acceptance still owes the date plan.
std::shared_ptr<clients::IMMessage> answerSent(const clients::IMConversation& conversation, const QString& shortId,
                                               const std::shared_ptr<clients::IMClient>& client = nullptr);
// The date plan the user's acceptance made is on the couple service: the accepted invitation keeps the plan's id;
// one the partner called off meanwhile keeps it for its removal (`calledOff`, `plan`), and so does the partner's
// change that took the invitation's place meanwhile (`invitation` is then the change).
DatingAnswerEffect settleAcceptance(const clients::IMConversation& conversation, const QString& shortId,
                                    const QJsonValue& plan, const std::shared_ptr<clients::IMClient>& client = nullptr);
// Invitations whose recorded answer still owes its command or its date plan.
[[nodiscard]] std::vector<std::shared_ptr<clients::IMMessage>> invitationsOwingAnswers(
    const clients::IMConversation& conversation);
// A change from the partner of an invitation this phone had called off (the 取消 and the change crossed) arrives
// called off, noting the late change; true when it did.
bool settleChangeOfWithdrawn(const clients::IMMessage& replaced, clients::IMMessage& change,
                             const std::shared_ptr<clients::IMClient>& client = nullptr);
// A change from the partner of their invitation that the user had accepted or refused before the change arrived
// (each sent before its phone saw the other): the change stands and the answer goes with the invitation it
// answered. The change notes the answer (`kCrossedAnswer`), takes over its command while that may not have reached
// the server, and names the date plan an acceptance made (`kLeftPlan`) until it has left the couple service. The
// answer's status (2 or 3); 0 when no answer met the change.
int settleChangeOfAnswered(const clients::IMConversation& conversation, const clients::IMMessage& replaced,
                           clients::IMMessage& change, const std::shared_ptr<clients::IMClient>& client = nullptr);
// Invitations that still name a date plan of the user's acceptance to delete (`planToRemoveOf`): its removal has
// not reached the couple service yet.
[[nodiscard]] std::vector<std::shared_ptr<clients::IMMessage>> invitationsWithPlansToRemove(
    const clients::IMConversation& conversation);

// The earlier invitation a changed one replaces ("replacedId"), for the caller to remove: the changed one comes
// from the partner in this conversation and the earlier one is another invitation of it, whoever sent it (the
// invitee's change answers the inviter's invitation and takes its place on both phones); nil otherwise.
std::shared_ptr<clients::IMMessage> replacedInvitationOf(const clients::IMConversation& conversation,
                                                         const clients::IMMessage& message);

// Two changes (修改) of one invitation that crossed: the partner's `message` and the user's own change of the same
// invitation, each sent before its phone saw the other. The one made first (by the messages' own ids, the same
// on both phones) stands; the other goes on both phones. `mine` is nil when nothing crossed.
struct CrossedChange {
  std::shared_ptr<clients::IMMessage> mine;
  bool partnersStands = false;
};
[[nodiscard]] CrossedChange crossedChangeOf(const clients::IMConversation& conversation, const clients::IMMessage& message);
// The invitation that now stands where the one with this short id was: the newest change naming it, followed to
// the end of its changes; nil when nothing replaced it.
[[nodiscard]] std::shared_ptr<clients::IMMessage> standingChangeOf(const clients::IMConversation& conversation,
                                                                   const QString& shortId);

}  // namespace IMConversation_Extension
