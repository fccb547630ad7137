/*
 * Translates a chat message into the flat MessageModel that rows read. modelWithMessage() first
 * fills what every message has, then what depends on the side, and last what depends on the body
 * type. The ext readers customTypeOf(), contentOf() and numberOf() decide whether a text is a
 * sticker, an invitation, a system note or plain text. Ext values are type-checked before use, and
 * a bad one ends as undefined, zero, false or a default. Building a row can also write: a voice
 * message without ext gets one and is saved.
 */
#include "Classes/chat/rows/MessageModelManager.h"

#include "Classes/Model/KRRestAvatar.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVisualMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Foundation/Numbers.h"

#include <cmath>
#include <limits>

namespace {

const QString kType = QStringLiteral("type");
const QString kContent = QStringLiteral("content");

// A number or an object sent where a text belongs becomes undefined, the same as a missing key.
QJsonValue textOrNil(const QJsonValue& v) { return v.isString() ? v : QJsonValue(QJsonValue::Undefined); }

std::optional<QUrl> avatarOf(const std::shared_ptr<KRRestUser>& user) {
  if (!user || !user->avatar()) return std::nullopt;
  return user->avatar()->getURL();
}

ui::Size sizeOf(QSizeF s) { return {s.width(), s.height()}; }

// An empty path gives null without trying to read a file.
ui::Image::Ptr imageAt(const QString& path) {
  return path.isEmpty() ? nullptr : ui::Image::imageWithContentsOfFile(path);
}

// The ext names differ from the model's: time becomes dating_time, place becomes address and the
// inner content becomes remark.
std::shared_ptr<DatingModel> datingOf(const QJsonObject& content) {
  auto dating = std::make_shared<DatingModel>();
  dating->setTheme(textOrNil(content.value(QStringLiteral("theme"))));
  if (const auto time = MessageModelManager::numberOf(content.value(QStringLiteral("time")))) {
    dating->setDating_time(QJsonValue(*time));
  }
  dating->setAddress(textOrNil(content.value(QStringLiteral("place"))));
  dating->setRemark(textOrNil(content.value(QStringLiteral("content"))));
  const auto status = MessageModelManager::numberOf(content.value(QStringLiteral("status")));
  // The range is checked before narrowing to int, because 4294967298 could otherwise wrap to 2 and
  // read as accepted. A missing, unreadable or too large status becomes 1, pending.
  const bool fits = status && *status >= std::numeric_limits<int>::min() && *status <= std::numeric_limits<int>::max();
  dating->setStatus(fits ? int(*status) : 1);
  return dating;
}

std::shared_ptr<ExpressionModel> expressionOf(const QJsonObject& content) {
  auto expression = std::make_shared<ExpressionModel>();
  expression->setPackage(textOrNil(content.value(QStringLiteral("package"))));
  expression->setName(textOrNil(content.value(QStringLiteral("name"))));
  expression->setDesc(textOrNil(content.value(QStringLiteral("desc"))));
  expression->setUrl(textOrNil(content.value(QStringLiteral("url"))));
  const QJsonValue type = content.value(kType);
  // Unlike the other fields, type may be a number or a text and is kept in the form it came in.
  expression->setType(type.isString() || type.isDouble() ? type : QJsonValue(QJsonValue::Undefined));
  return expression;
}

// Any number but zero counts as true. Texts count as false, even "true".
bool boolOf(const QJsonValue& v) {
  if (v.isBool()) return v.toBool();
  return v.isDouble() && v.toDouble() != 0;
}

}  // namespace

std::optional<qint64> MessageModelManager::numberOf(const QJsonValue& value) {
  if (value.isDouble()) return fnd::integerFromJson<qint64>(value);
  if (value.isString()) {
    bool ok = false;
    // The whole text has to parse: " 42 " gives 42, while "42a", "4.2" and an empty text give
    // nothing.
    const qint64 n = value.toString().trimmed().toLongLong(&ok, 10);
    if (ok) return n;
  }
  return std::nullopt;
}

std::optional<QJsonObject> MessageModelManager::contentOf(const clients::IMMessage& message) {
  if (!message.ext()) return std::nullopt;
  const QJsonValue content = message.ext()->value(kContent);
  // A system note carries its content as text, so it gets nothing here and modelWithMessage()
  // reads it from the ext directly.
  if (!content.isObject()) return std::nullopt;
  return content.toObject();
}

int MessageModelManager::customTypeOf(const clients::IMMessage& message) {
  const auto body = message.firstBody();
  // Zero means no custom kind, and the row then shows a plain text bubble. A result other than
  // zero also guarantees that the ext exists, which modelWithMessage() relies on.
  if (!body || body->messageBodyType() != clients::IMMessageBodyType::Text || !message.ext()) return 0;
  const QJsonObject& ext = *message.ext();
  if (!ext.contains(kType) || !ext.contains(kContent)) return 0;
  const auto type = numberOf(ext.value(kType));
  // A type that does not fit an int counts as 0 and is not wrapped into some other kind.
  return type && *type >= std::numeric_limits<int>::min() && *type <= std::numeric_limits<int>::max() ? int(*type)
                                                                                                   : 0;
}

QString MessageModelManager::briefIdOf(const QString& messageId) {
  // Only the first underscore cuts: "a_b_c" gives "b_c", and "abc" stays whole.
  const qsizetype cut = messageId.indexOf(u'_');
  return cut < 0 ? messageId : messageId.mid(cut + 1);
}

// Empty means there is no session. Callers have to test for that before comparing, or a message
// with an empty sender would match as their own.
QString MessageModelManager::ownUserId() {
  const auto info = KRUserInfo::shareInfo();
  if (!info || !info->me()) return {};
  return NSString_Extension::decimalID(info->me()->id()).value_or(QString());
}

QString MessageModelManager::partnerUserId() {
  const auto info = KRUserInfo::shareInfo();
  if (!info || !info->other()) return {};
  return NSString_Extension::decimalID(info->other()->id()).value_or(QString());
}

std::shared_ptr<MessageModel> MessageModelManager::modelWithMessage(const clients::IMMessage& message) {
  // The voice branch may set an ext on the message it works on, so the caller's const message is
  // copied first.
  return modelWithMessage(std::make_shared<clients::IMMessage>(message));
}

std::shared_ptr<MessageModel> MessageModelManager::modelWithMessage(const std::shared_ptr<clients::IMMessage>& message,
                                                                    const std::shared_ptr<clients::IMClient>& client) {
  auto model = std::make_shared<MessageModel>();
  // A null message gives a model with default values. Its type is 0, for which a chat cell makes
  // no bubble.
  if (!message) return model;
  const auto body = message->firstBody();
  const QString me = ownUserId();
  const bool isSender = !me.isEmpty() && message->from() == me;
  model->setIsRead(message->isRead());
  model->setMessageBody(body);
  model->setMessage(message);
  model->setMessageId(message->messageId());
  model->setIsSender(isSender);
  model->setIsPlaying(false);
  model->setIsChatGroup(message->isGroup());
  model->setUsername(message->isGroup() ? message->groupSenderName() : message->from());
  // The row model follows the message's own rule: {"type": 2} without "content" is plain text, not an empty
  // invitation whose answer would post empty fields.
  model->setCustomType(customTypeOf(*message));
  const auto info = KRUserInfo::shareInfo();
  if (isSender) {
    model->setHeadImageURL(info ? avatarOf(info->me()) : std::nullopt);
    // The enum's value is stored as it is, so its numbers have to stay in step with the status
    // cases in the chat cell. A received message counts as delivered and shows no sending state.
    model->setStatus(int(message->deliveryState()));
  } else {
    model->setHeadImageURL(info ? avatarOf(info->other()) : std::nullopt);
    model->setStatus(int(clients::IMDeliveryState::Delivered));
  }
  // Without a body the type stays 0, but side, id, head image and status are already set.
  if (!body) return model;
  model->setType(int(body->messageBodyType()));
  switch (body->messageBodyType()) {
    case clients::IMMessageBodyType::Text: {
      // The cast is unchecked, here and in the cases below; it relies on messageBodyType()
      // matching the body's class.
      const auto& text = static_cast<const clients::IMTextMessageBody&>(*body);
      model->setContent(NSString_Extension::convertToSystemEmoticons(text.text()));
      const auto content = contentOf(*message);
      if (model->customType() == 3) {
        // The ext can be dereferenced because a customType of 3 requires one. Content that is not
        // a text gives an empty string.
        model->setSystemMessage(message->ext()->value(kContent).toString());
      } else if (model->customType() == 2) {
        // Content that is not a dictionary still gives an invitation, with its fields unset and
        // its status 1, so the dating pointer is never null for this kind.
        model->setDating(datingOf(content.value_or(QJsonObject())));
        // Noted by this phone beside the content (the content is what the inviter sent).
        model->dating()->setLateAnswer(textOrNil(message->ext()->value(QStringLiteral("lateAnswer"))));
      } else if (model->customType() == 1) {
        model->setExpression(expressionOf(content.value_or(QJsonObject())));
      }
      break;
    }
    case clients::IMMessageBodyType::Image: {
      const auto& image = static_cast<const clients::IMImageMessageBody&>(*body);
      model->setThumbnailSize(sizeOf(image.thumbnailSize()));
      model->setSize(sizeOf(image.size()));
      model->setLocalPath(image.localPath());
      model->setThumbnailImage(imageAt(image.thumbnailLocalPath()));
      if (isSender) {
        model->setImage(imageAt(image.thumbnailLocalPath()));
      } else if (!image.remotePath().isEmpty()) {
        model->setImageRemoteURL(QUrl(image.remotePath()));
      }
      model->setRemotePath(image.remotePath());
      break;
    }
    case clients::IMMessageBodyType::Video: {
      const auto& video = static_cast<const clients::IMVideoMessageBody&>(*body);
      model->setThumbnailSize(sizeOf(video.size()));
      model->setSize(sizeOf(video.size()));
      // For a video, localPath names the thumbnail's file and not the clip's.
      model->setLocalPath(video.thumbnailLocalPath());
      model->setThumbnailImage(imageAt(video.thumbnailLocalPath()));
      // Shares the image loaded one line above, so the file is read once.
      model->setImage(model->thumbnailImage());
      model->setRemotePath(video.remotePath());
      break;
    }
    case clients::IMMessageBodyType::Location: {
      const auto& location = static_cast<const clients::IMLocationMessageBody&>(*body);
      model->setAddress(location.address());
      model->setLatitude(location.latitude());
      model->setLongitude(location.longitude());
      break;
    }
    case clients::IMMessageBodyType::Voice: {
      // A shared pointer is needed here, unlike in the other cases, because the model keeps the
      // body as its chatVoice.
      const auto voice = std::static_pointer_cast<clients::IMVoiceMessageBody>(body);
      model->setTime(voice->duration());
      model->setChatVoice(voice);
      if (message->ext()) {
        // An ext without isPlayed reads as not played.
        model->setIsPlayed(boolOf(message->ext()->value(QStringLiteral("isPlayed"))));
      } else {
        // Set on the message itself before saving, so the save carries it. Building a row from the
        // same message again finds an ext and does not save a second time.
        message->setExt(QJsonObject{{QStringLiteral("isPlayed"), false}});
        const auto saver = client ? client : clients::IMClient::sharedClient();
        (void)saver->updateMessageExtToDB(*message);
      }
      model->setLocalPath(voice->localPath());
      model->setRemotePath(voice->remotePath());
      break;
    }
    default:
      break;
  }
  return model;
}
