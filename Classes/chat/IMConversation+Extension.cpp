#include "Classes/chat/IMConversation+Extension.h"

#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Platform/Clients/IM/IMMessageCodec.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/SqliteDatabase.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <functional>
#include <tuple>

namespace IMConversation_Extension {
namespace {

// The client writes the same file: a statement that meets its lock waits this long before giving up.
constexpr int kBusyTimeoutMs = 3000;

// Rows that can hold an invitation's status at all; the parsed ext decides (the stored text's key order is
// the writer's, so no pattern over it can).
const QString kStatusCandidates = QStringLiteral(
    "SELECT * FROM Message WHERE conversationChatter = ? AND ext LIKE '%\"status\"%' ORDER BY mtimestamp DESC");

std::unique_ptr<fnd::SqliteDatabase> openStore() {
  const QString path = filePath();
  if (path.isEmpty() || !QFileInfo(path).isFile()) return nullptr;
  auto db = std::make_unique<fnd::SqliteDatabase>(path);
  if (!db->open()) return nullptr;
  db->setBusyTimeoutMs(kBusyTimeoutMs);
  return db;
}

QJsonObject firstBodyOf(const fnd::SqliteResultSet& row) {
  const QJsonDocument bodies = QJsonDocument::fromJson(row.stringValue(QStringLiteral("messageBodies")).toUtf8());
  return bodies.isArray() && !bodies.array().isEmpty() ? bodies.array().at(0).toObject() : QJsonObject();
}

// The row as a message with one text body: callers use only its id, ext and flags.
std::shared_ptr<clients::IMMessage> messageOf(const fnd::SqliteResultSet& row) {
  const QJsonValue text = firstBodyOf(row).value(QStringLiteral("text"));
  auto m = std::make_shared<clients::IMMessage>(
      row.stringValue(QStringLiteral("conversationChatter")),
      clients::IMMessage::Bodies{std::make_shared<clients::IMTextMessageBody>(text.toString())});
  m->setMessageId(row.stringValue(QStringLiteral("messageId")));
  m->setFrom(row.stringValue(QStringLiteral("mfrom")));
  m->setTo(row.stringValue(QStringLiteral("mto")));
  m->setIsGroup(row.int64Value(QStringLiteral("isGroup")) != 0);
  m->setRequireEncryption(row.int64Value(QStringLiteral("requireBeforeSend")) != 0);
  m->setIsEncryptedOnServer(row.int64Value(QStringLiteral("requireOnServer")) != 0);
  const qint64 state = row.int64Value(QStringLiteral("deliveryState"));
  m->setDeliveryState(state >= 1 && state <= 3 ? clients::IMDeliveryState(state) : clients::IMDeliveryState::Failed);
  m->setExt(clients::IMMessageCodec::extFromText(row.stringValue(QStringLiteral("ext")).toUtf8()));
  m->setTimestamp(row.int64Value(QStringLiteral("mtimestamp")));
  m->setIsRead(row.int64Value(QStringLiteral("isRead")) != 0);
  m->setIsReadAcked(row.int64Value(QStringLiteral("isReadAcked")) != 0);
  m->setIsDeliveredAcked(row.int64Value(QStringLiteral("isDeliveredAcked")) != 0);
  m->setIsAnonymous(row.int64Value(QStringLiteral("isAnonymous")) != 0);
  return m;
}

bool isPendingInvitation(const fnd::SqliteResultSet& row, const clients::IMMessage& m) {
  return firstBodyOf(row).value(QStringLiteral("messageBodyType")).toInt() == 1 &&
         IMMessage_Extension::messageCustomType(m) == 2 &&
         IMMessage_Extension::datingStatus(m) == IMMessage_Extension::Pending;
}

std::shared_ptr<clients::IMMessage> lastPending(fnd::SqliteDatabase& db, const QString& chatter) {
  auto rows = db.executeQuery(kStatusCandidates, {chatter});
  while (rows && rows->next()) {
    auto m = messageOf(*rows);
    if (isPendingInvitation(*rows, *m)) return m;
  }
  return nullptr;
}

// The status written whatever it was (the rules for crossed answers decide before), with other ext keys.
void writeStatus(clients::IMMessage& message, int status, QJsonObject changes,
                 const std::shared_ptr<clients::IMClient>& client) {
  QJsonObject content = message.ext() ? message.ext()->value(QStringLiteral("content")).toObject() : QJsonObject();
  content.insert(QStringLiteral("status"), status);
  changes.insert(QStringLiteral("content"), content);
  IMMessage_Extension::updateMessageExt(message, changes, client);
}

// How an invitation notes the partner's answer that came after its 取消; 0 for a change.
QString lateAnswerName(int status) {
  switch (status) {
    case IMMessage_Extension::Accepted:
      return QStringLiteral("accept");
    case IMMessage_Extension::Refused:
      return QStringLiteral("refuse");
    default:
      return QStringLiteral("modify");
  }
}

QString likeLiteral(const QString& text) {
  QString out;
  for (const QChar c : text) {
    if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
    out += c;
  }
  return out;
}

// The invitation whose "replacedId" names this short id: the change that took its place.
std::shared_ptr<clients::IMMessage> replacementOf(const clients::IMConversation& conversation, const QString& shortId,
                                                  const std::function<bool(const clients::IMMessage&)>& wanted = {}) {
  const auto db = openStore();
  if (!db || shortId.isEmpty()) return nullptr;
  auto rows =
      db->executeQuery(QStringLiteral("SELECT * FROM Message WHERE conversationChatter = ? AND ext LIKE '%replacedId%' "
                                      "ORDER BY mtimestamp DESC"),
                       {conversation.chatter()});
  while (rows && rows->next()) {
    auto m = messageOf(*rows);
    if (IMMessage_Extension::messageCustomType(*m) != 2) continue;
    const QJsonValue replaced = m->ext()->value(QStringLiteral("replacedId"));
    if (replaced.isString() && replaced.toString() == shortId && (!wanted || wanted(*m))) return m;
  }
  return nullptr;
}

// The conversation's invitations (newest first) that answer yes.
std::vector<std::shared_ptr<clients::IMMessage>> invitationsWhere(
    const clients::IMConversation& conversation, const std::function<bool(const clients::IMMessage&)>& wanted) {
  std::vector<std::shared_ptr<clients::IMMessage>> out;
  const auto db = openStore();
  if (!db) return out;
  auto rows = db->executeQuery(kStatusCandidates, {conversation.chatter()});
  while (rows && rows->next()) {
    auto m = messageOf(*rows);
    if (IMMessage_Extension::messageCustomType(*m) == 2 && wanted(*m)) out.push_back(std::move(m));
  }
  return out;
}

}  // namespace

QString filePath() { return clients::IMMessageStore::filePath(MessageModelManager::ownUserId()); }

std::shared_ptr<clients::IMMessage> loadMessageWithFuzzyId(const clients::IMConversation& conversation,
                                                           const QString& shortId) {
  if (shortId.isEmpty()) return nullptr;
  const auto db = openStore();
  if (!db) return nullptr;
  auto rows = db->executeQuery(
      QStringLiteral("SELECT * FROM Message WHERE conversationChatter = ? AND (messageId = ? OR messageId LIKE ? "
                     "ESCAPE '\\') ORDER BY mtimestamp DESC"),
      {conversation.chatter(), shortId, QStringLiteral("%\\_") + likeLiteral(shortId)});
  const QString suffix = QStringLiteral("_") + shortId;
  while (rows && rows->next()) {
    const QString id = rows->stringValue(QStringLiteral("messageId"));
    // LIKE ignores ASCII case; ids are compared exactly.
    if (id == shortId || id.endsWith(suffix)) return messageOf(*rows);
  }
  return nullptr;
}

std::shared_ptr<clients::IMMessage> loadLastUnhandleDatingMessage(const clients::IMConversation& conversation) {
  const auto db = openStore();
  return db ? lastPending(*db, conversation.chatter()) : nullptr;
}

int indexOfLastUnhandleDatingMessage(const clients::IMConversation& conversation) {
  const auto db = openStore();
  if (!db) return 0;
  const auto pending = lastPending(*db, conversation.chatter());
  if (!pending) return 0;
  auto rows = db->executeQuery(
      QStringLiteral("SELECT count(*) FROM Message WHERE conversationChatter = ? AND mtimestamp > ?"),
      {conversation.chatter(), static_cast<long long>(pending->timestamp())});
  return rows && rows->next() ? int(rows->int64Value(0)) : 0;
}

bool insertMessageToDB(const clients::IMConversation& conversation, const clients::IMMessage& message) {
  if (message.conversationChatter() != conversation.chatter()) return false;
  const auto db = openStore();
  if (!db) return false;
  const auto body = message.firstBody();
  const QString text = body && body->messageBodyType() == clients::IMMessageBodyType::Text
                           ? static_cast<const clients::IMTextMessageBody&>(*body).text()
                           : QString();
  const QJsonArray bodies{QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("messageBodyType"), 1}}};
  return db->executeUpdate(
      QStringLiteral("INSERT INTO Message (messageId, conversationChatter, mfrom, mto, isGroup, groupSenderName, "
                     "requireBeforeSend, requireOnServer, deliveryState, messageBodies, ext, mtimestamp, isRead, "
                     "isReadAcked, isDeliveredAcked, isAnonymous) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      {message.messageId(), message.conversationChatter(), message.from(), message.to(), message.isGroup(), QString(),
       message.requireEncryption(), message.isEncryptedOnServer(), int(message.deliveryState()),
       QString::fromUtf8(QJsonDocument(bodies).toJson(QJsonDocument::Compact)),
       QString::fromUtf8(clients::IMMessageCodec::extToText(message.ext())), static_cast<long long>(message.timestamp()),
       message.isRead(), message.isReadAcked(), message.isDeliveredAcked(), message.isAnonymous()});
}

bool markAllMessagesAsRead_ByDB(const clients::IMConversation& conversation, bool read) {
  const auto db = openStore();
  // Only rows that change are written: opening a long conversation would rewrite all of it.
  return db && db->executeUpdate(
                   QStringLiteral("UPDATE Message SET isRead = ? WHERE conversationChatter = ? AND isRead IS NOT ?"),
                   {read ? 1 : 0, conversation.chatter(), read ? 1 : 0});
}

void handleTimeoutDatingMessages(const clients::IMConversation& conversation) {
  const auto db = openStore();
  if (!db) return;
  std::vector<std::shared_ptr<clients::IMMessage>> expired;
  const double now = std::floor(fnd::Clock::now());
  {
    auto rows = db->executeQuery(kStatusCandidates, {conversation.chatter()});
    while (rows && rows->next()) {
      auto m = messageOf(*rows);
      if (!isPendingInvitation(*rows, *m)) continue;
      const auto content = MessageModelManager::contentOf(*m);
      const qint64 time = MessageModelManager::numberOf(content->value(QStringLiteral("time"))).value_or(0);
      if (double(time) < now) expired.push_back(std::move(m));
    }
  }
  for (const auto& m : expired) {
    QJsonObject ext = *m->ext();
    QJsonObject content = ext.value(QStringLiteral("content")).toObject();
    content.insert(QStringLiteral("status"), int(IMMessage_Extension::Expired));
    ext.insert(QStringLiteral("content"), content);
    (void)db->executeUpdate(QStringLiteral("UPDATE Message SET ext = ? WHERE messageId = ?"),
                            {QString::fromUtf8(clients::IMMessageCodec::extToText(ext)), m->messageId()});
  }
}

bool removeAllMessagesButOpenInvitations(clients::IMConversation& conversation) {
  QStringList others;
  bool keeps = false;
  if (const auto db = openStore()) {
    auto rows = db->executeQuery(QStringLiteral("SELECT * FROM Message WHERE conversationChatter = ?"),
                                 {conversation.chatter()});
    while (rows && rows->next()) {
      const auto m = messageOf(*rows);
      if (isPendingInvitation(*rows, *m)) {
        keeps = true;
      } else {
        others << m->messageId();
      }
    }
  }
  if (!keeps) return conversation.removeAllMessages();
  bool ok = true;
  for (const QString& id : others) ok = conversation.removeMessage(id) && ok;
  return ok;
}

DatingAnswerEffect applyDatingCommand(const clients::IMConversation& conversation, const clients::IMMessage& command,
                                      const std::shared_ptr<clients::IMClient>& client) {
  using namespace IMMessage_Extension;
  const auto answer = datingCommandOf(command);
  if (!answer || command.from() != conversation.chatter() || command.isGroup()) return {};
  auto invitation = loadMessageWithFuzzyId(conversation, answer->messageid);
  if (!invitation) {
    auto change = replacementOf(conversation, answer->messageid);
    if (!change || change->from() == conversation.chatter()) return {};
    // The user changed it before the partner's answer to it arrived: the change stands, and says so once.
    if (answer->status == Accepted || answer->status == Refused) {
      if (!crossedAnswerOf(*change).isEmpty()) return {};
      updateMessageExt(*change, {{kCrossedAnswer, lateAnswerName(answer->status)}}, client);
      DatingAnswerEffect effect{change, false, false, {}};
      effect.crossedAnswer = answer->status;
      return effect;
    }
    // The user changed it before the partner's 取消 of it arrived: the change is called off with it.
    if (answer->status != Withdrawn || datingStatus(*change) != Pending) return {};
    writeStatus(*change, Withdrawn, {}, client);
    return {change, true, true, {}};
  }
  if (messageCustomType(*invitation) != 2) return {};
  const bool theirs = invitation->from() == conversation.chatter();
  const auto current = datingStatus(*invitation);
  // Crossed with the user's own answer: the partner's 取消 of their invitation holds over it.
  if (theirs && answer->status == Withdrawn && (current == Accepted || current == Refused)) {
    const QJsonValue plan = current == Accepted ? invitation->ext()->value(kDatingPlan) : QJsonValue();
    writeStatus(*invitation, Withdrawn, {}, client);
    return {invitation, true, true, plan};
  }
  // Crossed with the user's 取消: it stays called off, and its card says the 取消 holds (noted once).
  if (!theirs && current == Withdrawn && (answer->status == Accepted || answer->status == Refused)) {
    if (!lateAnswerOf(*invitation).isEmpty()) return {};
    updateMessageExt(*invitation, {{kLateAnswer, lateAnswerName(answer->status)}}, client);
    return {invitation, false, false, {}};
  }
  // The partner accepts or declines only the user's invitations; either side may call off a pending one (its
  // inviter with the bubble, either one before inviting anew).
  const bool allowed =
      answer->status == Withdrawn || (!theirs && (answer->status == Accepted || answer->status == Refused));
  if (!allowed || !updateDatingMessageStatus(*invitation, answer->status, client)) return {};
  return {invitation, true, false, {}};
}

DatingAnswerEffect settleOwnAnswer(const clients::IMConversation& conversation, const QString& shortId, int status,
                                   const QString& commandId, const std::shared_ptr<clients::IMClient>& client) {
  using namespace IMMessage_Extension;
  QJsonObject owed{{kOwedMessageId, shortId}, {kOwedStatus, status}, {kOwedCommand, commandId}};
  if (status == Accepted) owed.insert(kOwedPlan, true);
  auto invitation = loadMessageWithFuzzyId(conversation, shortId);
  if (!invitation) {
    // The partner's change took its place before the user's 取消 went: the change is called off instead.
    if (status != Withdrawn) return {};
    auto change = replacementOf(conversation, shortId);
    if (!change || change->from() != conversation.chatter() || datingStatus(*change) != Pending) return {};
    writeStatus(*change, Withdrawn, {{kLateAnswer, lateAnswerName(0)}, {kOwedAnswer, owed}}, client);
    return {change, false, false, {}, true};
  }
  if (messageCustomType(*invitation) != 2) return {};
  const bool mine = invitation->from() != conversation.chatter();
  const auto current = datingStatus(*invitation);
  if (status == Accepted || status == Refused) {
    if (current == Withdrawn) return {invitation, false, true, {}, false};
    if (mine || current != Pending) return {};
    writeStatus(*invitation, status, {{kOwedAnswer, owed}}, client);
    return {invitation, false, false, {}, true};
  }
  if (status != Withdrawn) return {};
  if (mine && (current == Accepted || current == Refused)) {
    writeStatus(*invitation, Withdrawn, {{kLateAnswer, lateAnswerName(*current)}, {kOwedAnswer, owed}}, client);
    return {invitation, false, false, {}, true};
  }
  if (current != Pending) return {};
  writeStatus(*invitation, Withdrawn, {{kOwedAnswer, owed}}, client);
  return {invitation, false, false, {}, true};
}

std::shared_ptr<clients::IMMessage> answerSent(const clients::IMConversation& conversation, const QString& shortId,
                                               const std::shared_ptr<clients::IMClient>& client) {
  using namespace IMMessage_Extension;
  auto invitation = loadMessageWithFuzzyId(conversation, shortId);
  // A 取消 recorded on the partner's change that had taken the invitation's place.
  if (!invitation) invitation = replacementOf(conversation, shortId);
  if (!invitation || !invitation->ext() || !invitation->ext()->value(kOwedAnswer).isObject()) return nullptr;
  QJsonObject owed = invitation->ext()->value(kOwedAnswer).toObject();
  owed.remove(kOwedCommand);
  const bool plan = owesPlan(*invitation);
  updateMessageExt(*invitation, {{kOwedAnswer, plan ? QJsonValue(owed) : QJsonValue()}}, client);
  return plan ? invitation : nullptr;
}

DatingAnswerEffect settleAcceptance(const clients::IMConversation& conversation, const QString& shortId,
                                    const QJsonValue& plan, const std::shared_ptr<clients::IMClient>& client) {
  using namespace IMMessage_Extension;
  auto invitation = loadMessageWithFuzzyId(conversation, shortId);
  if (!invitation) {
    // The partner's change took its place while the plan was being made: the change stands, and the plan goes.
    auto change = replacementOf(conversation, shortId);
    if (!change || change->from() != conversation.chatter()) return {};
    updateMessageExt(*change, {{kLeftPlan, plan}}, client);
    return {change, false, true, plan};
  }
  if (messageCustomType(*invitation) != 2) return {};
  QJsonObject owed = invitation->ext()->value(kOwedAnswer).toObject();
  owed.remove(kOwedPlan);
  owed.remove(kOwedPlanPosted);
  const QJsonValue stillOwed = owed.contains(kOwedCommand) ? QJsonValue(owed) : QJsonValue();
  const auto current = datingStatus(*invitation);
  if (current == Pending || current == Accepted) {
    writeStatus(*invitation, Accepted, {{kDatingPlan, plan}, {kOwedAnswer, stillOwed}}, client);
    return {invitation, false, false, {}};
  }
  if (current != Withdrawn) return {invitation, false, false, {}};
  // Noted first, so that a removal that does not reach the service is tried again.
  updateMessageExt(*invitation, {{kDatingPlan, plan}, {kOwedAnswer, stillOwed}}, client);
  return {invitation, false, true, plan};
}

std::vector<std::shared_ptr<clients::IMMessage>> invitationsOwingAnswers(const clients::IMConversation& conversation) {
  using namespace IMMessage_Extension;
  return invitationsWhere(conversation, [](const clients::IMMessage& m) {
    const QJsonValue owed = m.ext()->value(kOwedAnswer);
    return owed.isObject() && (owed.toObject().value(kOwedCommand).isString() || owesPlan(m));
  });
}

bool settleChangeOfWithdrawn(const clients::IMMessage& replaced, clients::IMMessage& change,
                             const std::shared_ptr<clients::IMClient>& client) {
  using namespace IMMessage_Extension;
  if (datingStatus(replaced) != Withdrawn || datingStatus(change) != Pending) return false;
  // What the user's 取消 still owes goes with the invitation that now stands in its place.
  const QJsonValue owed = replaced.ext() ? replaced.ext()->value(kOwedAnswer) : QJsonValue();
  writeStatus(change, Withdrawn,
              {{kLateAnswer, lateAnswerName(0)}, {kOwedAnswer, owed.isObject() ? owed : QJsonValue()}},
              client);
  return true;
}

int settleChangeOfAnswered(const clients::IMConversation& conversation, const clients::IMMessage& replaced,
                           clients::IMMessage& change, const std::shared_ptr<clients::IMClient>& client) {
  using namespace IMMessage_Extension;
  const auto answer = datingStatus(replaced);
  if (replaced.from() != conversation.chatter() || change.from() != conversation.chatter() || !replaced.ext() ||
      (answer != Accepted && answer != Refused) || datingStatus(change) != Pending) {
    return 0;
  }
  QJsonObject changes{{kCrossedAnswer, lateAnswerName(*answer)}};
  const QJsonValue plan = replaced.ext()->value(kDatingPlan);
  if (*answer == Accepted && !plan.isUndefined() && !plan.isNull()) changes.insert(kLeftPlan, plan);
  // The answer's command still goes, so that the partner hears it; a plan not made yet is not made (one on its way
  // is settled by `settleAcceptance`).
  QJsonObject owed = replaced.ext()->value(kOwedAnswer).toObject();
  owed.remove(kOwedPlan);
  owed.remove(kOwedPlanPosted);
  if (owed.value(kOwedCommand).isString()) changes.insert(kOwedAnswer, owed);
  updateMessageExt(change, changes, client);
  return *answer;
}

std::vector<std::shared_ptr<clients::IMMessage>> invitationsWithPlansToRemove(
    const clients::IMConversation& conversation) {
  return invitationsWhere(conversation, [](const clients::IMMessage& m) {
    const QJsonValue plan = IMMessage_Extension::planToRemoveOf(m);
    return !plan.isUndefined() && !plan.isNull();
  });
}

std::shared_ptr<clients::IMMessage> replacedInvitationOf(const clients::IMConversation& conversation,
                                                         const clients::IMMessage& message) {
  if (!message.ext() || message.from() != conversation.chatter() || message.isGroup() ||
      IMMessage_Extension::messageCustomType(message) != 2) {
    return nullptr;
  }
  const QJsonValue replaced = message.ext()->value(QStringLiteral("replacedId"));
  if (!replaced.isString()) return nullptr;
  auto earlier = loadMessageWithFuzzyId(conversation, replaced.toString());
  // The new invitation is already stored: naming itself must not remove it.
  if (!earlier || earlier->messageId() == message.messageId() || IMMessage_Extension::messageCustomType(*earlier) != 2) {
    return nullptr;
  }
  return earlier;
}

namespace {

// "<ms>_<number>" ids in the order they were made; any other id after them, by its text.
bool madeBefore(const QString& a, const QString& b) {
  const auto key = [](const QString& id) {
    const QStringList parts = id.split(u'_');
    bool msOk = false;
    bool nOk = false;
    const qulonglong ms = parts.size() == 2 ? parts[0].toULongLong(&msOk) : 0;
    const qulonglong n = parts.size() == 2 ? parts[1].toULongLong(&nOk) : 0;
    return std::make_tuple(!(msOk && nOk), ms, n, id);
  };
  return key(a) < key(b);
}

}  // namespace

CrossedChange crossedChangeOf(const clients::IMConversation& conversation, const clients::IMMessage& message) {
  using namespace IMMessage_Extension;
  if (!message.ext() || message.from() != conversation.chatter() || messageCustomType(message) != 2) return {};
  const QJsonValue replaced = message.ext()->value(QStringLiteral("replacedId"));
  // Only when the invitation both changed is gone here: the user's change took its place first.
  if (!replaced.isString() || loadMessageWithFuzzyId(conversation, replaced.toString())) return {};
  auto mine = replacementOf(conversation, replaced.toString(), [&](const clients::IMMessage& m) {
    return m.messageId() != message.messageId() && m.from() != conversation.chatter();
  });
  if (!mine || datingStatus(*mine) != Pending) return {};
  return {mine, madeBefore(message.messageId(), mine->messageId())};
}

std::shared_ptr<clients::IMMessage> standingChangeOf(const clients::IMConversation& conversation,
                                                     const QString& shortId) {
  auto standing = replacementOf(conversation, shortId);
  // A chain of changes is short; the bound only guards against a loop of ids.
  for (int i = 0; standing && i < 16; ++i) {
    auto next = replacementOf(conversation, IMMessage_Extension::briefMessageid(*standing).value_or(QString()));
    if (!next) break;
    standing = next;
  }
  return standing;
}

}  // namespace IMConversation_Extension
