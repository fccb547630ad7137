#pragma once

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMMessage.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>

// The chat's own format on a message: custom kinds in ext (1 sticker, 2 date invitation, 3 local tip), the
// commands both phones follow, invitation statuses and their tips, notification texts and the attachment's
// local file and cloud-store key. Operations that save take the client to save through; without one, the
// program's own.
namespace IMMessage_Extension {

inline const QString kHeartCommand = QStringLiteral("heartCommand");
inline const QString kLogoutCommand = QStringLiteral("logoutCommand");
inline const QString kDatingCommand = QStringLiteral("datingCommand");

// Invitation statuses.
enum DatingStatus { Pending = 1, Accepted = 2, Refused = 3, Expired = 4, Withdrawn = 5 };

// Kept in an invitation's ext on this phone only (an invitation is never sent again): the partner's answer that
// came after the user's 取消 of it ("accept", "refuse" or "modify"), and the date plan the user's acceptance made
// on the couple service, for as long as it is there to delete after the invitation was called off.
inline const QString kLateAnswer = QStringLiteral("lateAnswer");
inline const QString kDatingPlan = QStringLiteral("datingId");
// On a change (修改) of an invitation that crossed an answer to it (接受 or 拒绝, each sent before its phone saw the
// other): that answer ("accept" or "refuse"), which did not stand; and, on the phone that accepted, the date plan
// the acceptance made, for as long as it is there to delete.
inline const QString kCrossedAnswer = QStringLiteral("crossedAnswer");
inline const QString kLeftPlan = QStringLiteral("leftPlan");
// The user's own answer, recorded with its new status before anything is sent, for as long as part of it is
// still owed: {"messageid": the invitation's short id, "status": the answer, "command": the id of its
// "datingCommand" while that may not have reached the server, "plan": true while an acceptance's date plan is
// not on the couple service, "planPosted": true once a request to make it went (the service may hold the plan
// though its answer was lost)}. A phone that starts again completes it.
inline const QString kOwedAnswer = QStringLiteral("owedAnswer");
inline const QString kOwedMessageId = QStringLiteral("messageid");
inline const QString kOwedStatus = QStringLiteral("status");
inline const QString kOwedCommand = QStringLiteral("command");
inline const QString kOwedPlan = QStringLiteral("plan");
inline const QString kOwedPlanPosted = QStringLiteral("planPosted");

// A "datingCommand" as it arrived: the short id of the invitation it answers and the new status.
struct DatingCommand {
  QString messageid;
  int status = 0;
};

[[nodiscard]] int messageCustomType(const clients::IMMessage& message);
// Nothing for a message without id.
[[nodiscard]] std::optional<QString> briefMessageid(const clients::IMMessage& message);
// The invitation's current status; nothing when the message carries none (or not a number).
[[nodiscard]] std::optional<int> datingStatus(const clients::IMMessage& message);
// Only a pending invitation changes, and only to an answer (2 to 5); the new ext is saved, nothing is sent.
// False when nothing changed.
bool updateDatingMessageStatus(clients::IMMessage& message, int status,
                               const std::shared_ptr<clients::IMClient>& client = nullptr);
// Sets top-level ext keys of a message and saves the ext. A null value removes its key (a QJsonObject drops an
// undefined value as it is inserted, so one never arrives here).
void updateMessageExt(clients::IMMessage& message, const QJsonObject& changes,
                      const std::shared_ptr<clients::IMClient>& client = nullptr);
// The user's acceptance is recorded and its date plan is not on the couple service yet.
[[nodiscard]] bool owesPlan(const clients::IMMessage& invitation);
// The late answer an invitation notes ("accept", "refuse", "modify"); empty when none.
[[nodiscard]] QString lateAnswerOf(const clients::IMMessage& message);
// The crossed answer a change notes ("accept", "refuse"); empty when none.
[[nodiscard]] QString crossedAnswerOf(const clients::IMMessage& message);
// The date plan of the user's acceptance that is to leave the couple service: one the partner called off or
// changed; undefined when none.
[[nodiscard]] QJsonValue planToRemoveOf(const clients::IMMessage& invitation);
// Expires a received invitation whose date time has passed.
void messagePreHandle(clients::IMMessage& message, const std::shared_ptr<clients::IMClient>& client = nullptr);
// A local tip from the partner to the user, read and delivered, with an id of its own; neither stored nor sent.
[[nodiscard]] std::shared_ptr<clients::IMMessage> generateLocalSystemMessageWithText(const QString& text);
[[nodiscard]] QString messageStatus(qint64 status);
// The partner's nickname followed by the status's tip.
[[nodiscard]] QString messageOfDatingStatusTips(qint64 status);
// The tip telling the partner's answer to an invitation, dated when the answer was given, not when it arrived: one
// kept for the user while she was away stands among the messages of that time.
[[nodiscard]] std::shared_ptr<clients::IMMessage> datingStatusTip(const clients::IMMessage& command, qint64 status);
// "<name>:<text>" for a local or pushed notification; nothing for kinds without a text.
[[nodiscard]] std::optional<QString> notificationText(const clients::IMMessage& message,
                                                      const std::shared_ptr<clients::IMClient>& client = nullptr);
[[nodiscard]] std::optional<QString> localResourcePath(const clients::IMMessage& message);
[[nodiscard]] std::optional<QString> cloudResouceKey(const clients::IMMessage& message);

// A command message's action; empty for any other message.
[[nodiscard]] QString commandAction(const clients::IMMessage& message);
// The answer a "datingCommand" carries; nothing unless its "messageid" is a non-empty text and its "status" a
// number (or numeric text) in int range.
[[nodiscard]] std::optional<DatingCommand> datingCommandOf(const clients::IMMessage& message);

}  // namespace IMMessage_Extension
