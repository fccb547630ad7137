#pragma once

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMConversation.h"
#include "Platform/Clients/IM/IMMessage.h"

#include <QString>

#include <memory>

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

// Applies a "datingCommand" that arrived in this conversation: only from the partner the conversation is with,
// only to one of its own invitations found by exact short id, only by a transition the partner's role allows
// (accept or decline the user's invitation, call off either one) and the invitation allows (saved through the
// client). The changed invitation, or nil when the command changed nothing.
std::shared_ptr<clients::IMMessage> applyDatingCommand(const clients::IMConversation& conversation,
                                                       const clients::IMMessage& command,
                                                       const std::shared_ptr<clients::IMClient>& client = nullptr);

// The earlier invitation a changed one replaces ("replacedId"), for the caller to remove: the changed one comes
// from the partner in this conversation and the earlier one is another invitation of it, whoever sent it (the
// invitee's change answers the inviter's invitation and takes its place on both phones); nil otherwise.
std::shared_ptr<clients::IMMessage> replacedInvitationOf(const clients::IMConversation& conversation,
                                                         const clients::IMMessage& message);

}  // namespace IMConversation_Extension
