/*
 * Reads and writes the chat's own data in a message's ext, and derives tips, notification texts,
 * file paths and cloud keys from messages. Status reads go through datingStatus, and a status
 * change passes the gate in updateDatingMessageStatus, which expiry in messagePreHandle uses as
 * well. Both functions that save first put the rebuilt ext on the message and then hand that
 * message to the client, so the caller's object already holds the new state. The remaining
 * functions only compute a result or build a new, unsaved tip.
 */
#include "Classes/chat/IMMessage+Extension.h"

#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Classes/shell/helpers/NSString+Encryption.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Clients/IM/IMFileMessageBody.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Foundation/Clock.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace IMMessage_Extension {
namespace {

const QString kContent = QStringLiteral("content");
const QString kStatus = QStringLiteral("status");

std::shared_ptr<clients::IMClient> clientOr(const std::shared_ptr<clients::IMClient>& client) {
  return client ? client : clients::IMClient::sharedClient();
}

// The range is tested before the cast because narrowing could turn a foreign number into a valid
// status: 4294967298 cut to 32 bits would read as 2, Accepted.
std::optional<int> intOf(const QJsonValue& v) {
  const auto n = MessageModelManager::numberOf(v);
  if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return std::nullopt;
  return int(*n);
}

// Relies on the enum values 2 to 5 being contiguous. Expired is included, so the clock's expiry
// passes the same gate as a person's answer; a new status placed outside this range would be
// refused by updateDatingMessageStatus.
bool isAnswer(int status) { return status >= Accepted && status <= Withdrawn; }

}  // namespace

int messageCustomType(const clients::IMMessage& message) { return MessageModelManager::customTypeOf(message); }

std::optional<QString> briefMessageid(const clients::IMMessage& message) {
  if (message.messageId().isEmpty()) return std::nullopt;
  return MessageModelManager::briefIdOf(message.messageId());
}

std::optional<int> datingStatus(const clients::IMMessage& message) {
  const auto content = MessageModelManager::contentOf(message);
  if (!content) return std::nullopt;
  return intOf(content->value(kStatus));
}

bool updateDatingMessageStatus(clients::IMMessage& message, int status,
                               const std::shared_ptr<clients::IMClient>& client) {
  const auto current = datingStatus(message);
  // Answers and expiry end a pending invitation; an ended one, or a status nobody defined, stays as it is.
  if (!current || *current == status || *current != Pending || !isAnswer(status)) return false;
  // The dereference has no check of its own: it relies on the status found above having come from
  // this ext.
  QJsonObject ext = *message.ext();
  // QJsonObject hands out copies, so the edit has to be carried back up level by level: status
  // into content, content into ext, ext into the message. Content's other keys, such as the time,
  // survive because the whole object is copied first.
  QJsonObject content = ext.value(kContent).toObject();
  content.insert(kStatus, status);
  ext.insert(kContent, content);
  message.setExt(ext);
  (void)clientOr(client)->updateMessageExtToDB(message);
  // True tells that the message object changed; the result of the save is not reflected in it.
  return true;
}

void updateMessageExt(clients::IMMessage& message, const QJsonObject& changes,
                      const std::shared_ptr<clients::IMClient>& client) {
  // A message without ext starts from an empty object. The merge is one level deep: a nested
  // object in the changes replaces the stored one whole, so a caller altering one field of the
  // owed answer has to pass all its fields.
  QJsonObject ext = message.ext().value_or(QJsonObject());
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    if (it.value().isNull() || it.value().isUndefined()) {
      ext.remove(it.key());
    } else {
      ext.insert(it.key(), it.value());
    }
  }
  message.setExt(ext);
  (void)clientOr(client)->updateMessageExtToDB(message);
}

bool owesPlan(const clients::IMMessage& invitation) {
  const QJsonValue owed = invitation.ext() ? invitation.ext()->value(kOwedAnswer) : QJsonValue();
  // The order matters: without ext, owed is null, toBool gives false and the last operand, which
  // dereferences ext, is never reached. A stored plan id ends the debt even while the flag is
  // still true, and so does any status other than Accepted.
  return owed.toObject().value(kOwedPlan).toBool() && datingStatus(invitation) == Accepted &&
         !invitation.ext()->contains(kDatingPlan);
}

QString lateAnswerOf(const clients::IMMessage& message) {
  const QJsonValue late = message.ext() ? message.ext()->value(kLateAnswer) : QJsonValue();
  return late.isString() ? late.toString() : QString();
}

QString crossedAnswerOf(const clients::IMMessage& message) {
  const QJsonValue crossed = message.ext() ? message.ext()->value(kCrossedAnswer) : QJsonValue();
  return crossed.isString() ? crossed.toString() : QString();
}

// A left plan is returned whatever the invitation's status. The plan under kDatingPlan counts only
// once the status is Withdrawn, since an accepted invitation still needs it.
QJsonValue planToRemoveOf(const clients::IMMessage& invitation) {
  if (!invitation.ext()) return QJsonValue::Undefined;
  if (invitation.ext()->contains(kLeftPlan)) return invitation.ext()->value(kLeftPlan);
  return datingStatus(invitation) == Withdrawn ? invitation.ext()->value(kDatingPlan) : QJsonValue::Undefined;
}

void messagePreHandle(clients::IMMessage& message, const std::shared_ptr<clients::IMClient>& client) {
  const auto content = MessageModelManager::contentOf(message);
  // A missing or unreadable time becomes 0, which lies before the present, so a pending invitation
  // without a time expires too. Messages with no pending status pass through unchanged, as the
  // update refuses them.
  const qint64 time = content ? MessageModelManager::numberOf(content->value(QStringLiteral("time"))).value_or(0) : 0;
  // Compared in whole seconds, and strictly: at 1000.9 the floor is 1000, so a time of 1000 still
  // stands and 999 expires.
  if (double(time) < std::floor(fnd::Clock::now())) {
    (void)updateDatingMessageStatus(message, Expired, client);
  }
}

std::shared_ptr<clients::IMMessage> generateLocalSystemMessageWithText(const QString& text) {
  const QString partner = MessageModelManager::partnerUserId();
  auto message = std::make_shared<clients::IMMessage>(
      partner, clients::IMMessage::Bodies{std::make_shared<clients::IMTextMessageBody>(QString())});
  // The store's ids are unique, so a tip needs one of its own before it is stored.
  message->setMessageId(clients::IMClient::makeMessageId());
  // The clock counts seconds, message timestamps milliseconds.
  message->setTimestamp(qint64(std::floor(fnd::Clock::now() * 1000)));
  // The tip's text travels in ext, where content is a plain string and not an object as in an
  // invitation; the text body stays empty.
  message->setExt(QJsonObject{{QStringLiteral("type"), 3}, {kContent, text}});
  message->setFrom(partner);
  message->setTo(MessageModelManager::ownUserId());
  message->setIsRead(true);
  message->setIsReadAcked(true);
  message->setIsDeliveredAcked(true);
  message->setDeliveryState(clients::IMDeliveryState::Delivered);
  return message;
}

QString messageStatus(qint64 status) {
  switch (status) {
    case Accepted:
      return QStringLiteral("接受了约会邀请");
    case Refused:
      return QStringLiteral("拒绝了约会邀请");
    // An expired invitation shares the wording of a withdrawn one. Pending and unknown values give
    // an empty text.
    case Expired:
    case Withdrawn:
      return QStringLiteral("取消了约会邀请");
    default:
      return QString();
  }
}

QString messageOfDatingStatusTips(qint64 status) {
  const auto info = KRUserInfo::shareInfo();
  return (info ? info->otherNickname() : QString()) + messageStatus(status);
}

std::shared_ptr<clients::IMMessage> datingStatusTip(const clients::IMMessage& command, qint64 status) {
  auto tip = generateLocalSystemMessageWithText(messageOfDatingStatusTips(status));
  // A command without a timestamp leaves the tip at the present time it was created with.
  if (command.timestamp() > 0) tip->setTimestamp(command.timestamp());
  return tip;
}

QString commandAction(const clients::IMMessage& message) {
  const auto body = message.firstBody();
  // The type test is what makes the static_cast below valid.
  if (!body || body->messageBodyType() != clients::IMMessageBodyType::Command) return {};
  return static_cast<const clients::IMCommandMessageBody&>(*body).action();
}

std::optional<DatingCommand> datingCommandOf(const clients::IMMessage& message) {
  if (commandAction(message) != kDatingCommand || !message.ext()) return std::nullopt;
  const QJsonValue id = message.ext()->value(QStringLiteral("messageid"));
  const auto status = intOf(message.ext()->value(kStatus));
  // Only the form is checked here. A status such as 9 still comes through, and it is
  // updateDatingMessageStatus that refuses it.
  if (!id.isString() || id.toString().isEmpty() || !status) return std::nullopt;
  return DatingCommand{id.toString(), *status};
}

std::optional<QString> notificationText(const clients::IMMessage& message,
                                        const std::shared_ptr<clients::IMClient>& client) {
  const auto info = KRUserInfo::shareInfo();
  const QVariant me = clientOr(client)->loginInfo().value(QStringLiteral("username"));
  // Without a signed-in name the sender counts as the partner.
  const bool own = me.isValid() && me.toString() == message.from();
  const QString name = info ? (own ? info->meNickname() : info->otherNickname()) : QString();
  std::optional<QString> text;
  const int custom = messageCustomType(message);
  const auto body = message.firstBody();
  // The custom kind is decided before the body, so a sticker or invitation is announced as such
  // whatever body carries it.
  if (custom == 1) {
    text = QStringLiteral("发送了一条大表情");
  } else if (custom == 2) {
    text = QStringLiteral("发起了一条约会");
  } else if (body) {
    switch (body->messageBodyType()) {
      case clients::IMMessageBodyType::Text:
        text = static_cast<const clients::IMTextMessageBody&>(*body).text();
        break;
      case clients::IMMessageBodyType::Voice:
        text = QStringLiteral("发送了一条语音消息");
        break;
      case clients::IMMessageBodyType::Image:
        text = QStringLiteral("发送了一张图片");
        break;
      case clients::IMMessageBodyType::Video:
        text = QStringLiteral("发送了一个视频");
        break;
      case clients::IMMessageBodyType::Location:
        text = QStringLiteral("发送了一个位置消息");
        break;
      case clients::IMMessageBodyType::Command:
        // Other commands leave the text unset, so they produce no notification.
        if (commandAction(message) == kDatingCommand) {
          text = messageStatus(message.ext() ? intOf(message.ext()->value(kStatus)).value_or(0) : 0);
        }
        break;
      default:
        break;
    }
  }
  if (!text) return std::nullopt;
  return name + QStringLiteral(":") + *text;
}

std::optional<QString> localResourcePath(const clients::IMMessage& message) {
  const auto body = message.firstBody();
  if (!body) return std::nullopt;
  const auto type = body->messageBodyType();
  if (type != clients::IMMessageBodyType::Image && type != clients::IMMessageBodyType::Voice &&
      type != clients::IMMessageBodyType::Video) {
    return std::nullopt;
  }
  const auto& file = static_cast<const clients::IMFileMessageBody&>(*body);
  // No local file yet (a received attachment not fetched): there is nothing to name.
  if (file.localPath().isEmpty()) return std::nullopt;
  // Only a video whose local name lacks ".mp4" goes on to get a derived name.
  if (type != clients::IMMessageBodyType::Video || file.localPath().endsWith(QStringLiteral(".mp4"))) {
    return file.localPath();
  }
  static const QRegularExpression lastComponent(QStringLiteral("\\/[^\\/]*?$"),
                                                QRegularExpression::CaseInsensitiveOption);
  const QString remote = file.remotePath();
  // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole remote path is the
  // name.
  const QString remoteName = remote.mid(remote.lastIndexOf(u'/') + 1);
  QString path = file.localPath();
  const auto match = lastComponent.match(path);
  if (match.hasMatch()) {
    // Local "/data/v/abc" with remote "files/7f3a" gives "/data/v/7f3a.mp4". Only the returned
    // string changes; no file is renamed here. A local path without a slash is returned as it is.
    path.replace(match.capturedStart(), match.capturedLength(), QStringLiteral("/") + remoteName + QStringLiteral(".mp4"));
  }
  return path;
}

// The key joins the kind, a hash of the sender and a hash of the local path, so any change to what
// localResourcePath returns changes the key as well.
std::optional<QString> cloudResouceKey(const clients::IMMessage& message) {
  const auto path = localResourcePath(message);
  if (!path) return std::nullopt;
  QString kind;
  QString extension;
  // firstBody needs no null check, because a path exists only for an image, voice or video body;
  // the default branch is not reached for the same reason.
  switch (message.firstBody()->messageBodyType()) {
    case clients::IMMessageBodyType::Image:
      kind = QStringLiteral("image");
      extension = QStringLiteral("jpg");
      break;
    case clients::IMMessageBodyType::Voice:
      kind = QStringLiteral("audio");
      extension = QStringLiteral("amr");
      break;
    case clients::IMMessageBodyType::Video:
      kind = QStringLiteral("video");
      extension = QStringLiteral("mp4");
      break;
    default:
      break;
  }
  const QString owner = NSString_Encryption::sha1(message.from() + NSString_Encryption::sha1(QStringLiteral("velkrun")));
  return kind + QStringLiteral("_") + owner + NSString_Encryption::md5(*path) + QStringLiteral(".") + extension;
}

}  // namespace IMMessage_Extension
