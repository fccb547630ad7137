#include "Classes/Model/KRRestChatMessage.h"

#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"

FND_DEFINE_MODEL(KRRestChatMessage, KRRestResource, KRRestChatMessage_FIELDS)

namespace {

const QLatin1StringView kType("type");
const QLatin1StringView kContent("content");

// The chat's custom kind: ext "type" counts only on a text message whose ext holds both "type" and "content".
qint64 customTypeOf(const clients::IMMessage& message) {
  const auto body = message.firstBody();
  if (!body || body->messageBodyType() != clients::IMMessageBodyType::Text || !message.ext()) {
    return 0;
  }
  const QJsonObject& ext = *message.ext();
  if (!ext.contains(kType) || !ext.contains(kContent)) {
    return 0;
  }
  return fnd::integerValueOf(ext.value(kType));
}

QString textOf(const QJsonValue& v) { return KRAddressPart(v).value_or(QString()); }

// A sticker's content keys travel as "" when missing; a null stays null.
QJsonValue orEmptyText(const QJsonValue& v) { return v.isUndefined() ? QJsonValue(QString()) : v; }

}  // namespace

KRRestChatMessage::KRRestChatMessage(const QJsonValue& dictionary) {
  const QJsonObject d = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), d);
  if (!body_) {
    body_ = std::make_shared<KRRestChatMessageBody>(QJsonValue(QJsonValue::Undefined));
  }
}

KRRestChatMessage::KRRestChatMessage(const fnd::JsonNode& dictionary) {
  readDeclaredFields(staticClassInfo(), dictionary);
  if (!body_) {
    body_ = std::make_shared<KRRestChatMessageBody>(QJsonValue(QJsonValue::Undefined));
  }
}

std::shared_ptr<KRRestChatMessage> KRRestChatMessage::initWithIMMessage(
    const clients::IMMessage& message, const QString& mediaHost, const std::optional<QString>& cloudResourceKey) {
  auto saved = std::make_shared<KRRestChatMessage>();
  saved->setMsgid(message.messageId());
  saved->setFrom(message.from());
  saved->setTo(message.to());
  saved->setTimestamp(QJsonValue(message.timestamp()));
  auto body = std::make_shared<KRRestChatMessageBody>();
  const std::optional<QJsonValue> mediaURL =
      cloudResourceKey && !cloudResourceKey->isEmpty() && !mediaHost.isEmpty()
          ? std::optional<QJsonValue>(QStringLiteral("http://%1/%2").arg(mediaHost, *cloudResourceKey))
          : std::nullopt;
  const auto setMediaURL = [&] {
    if (mediaURL) {
      body->setUrl(*mediaURL);
    }
  };

  const qint64 custom = customTypeOf(message);
  const QJsonObject content = custom != 0 ? message.ext()->value(kContent).toObject() : QJsonObject();
  const auto first = message.firstBody();
  if (custom == 1) {
    body->setEx_package(content.value(QLatin1StringView("package")));
    body->setEx_name(content.value(QLatin1StringView("name")));
    body->setEx_desc(content.value(QLatin1StringView("desc")));
    body->setEx_type(content.value(QLatin1StringView("type")));
    body->setUrl(content.value(QLatin1StringView("url")));
    body->setType(KRChatMessageBodyTypeSticker);
  } else if (custom == 2) {
    body->setDating_place(content.value(QLatin1StringView("place")));
    body->setDating_theme(content.value(QLatin1StringView("theme")));
    body->setDating_time(content.value(QLatin1StringView("time")));
    body->setDating_remark(content.value(QLatin1StringView("content")));
    body->setDating_status(content.value(QLatin1StringView("status")));
    body->setType(KRChatMessageBodyTypeDating);
  } else if (first) {
    switch (first->messageBodyType()) {
      case clients::IMMessageBodyType::Text:
        body->setMsg(static_cast<const clients::IMTextMessageBody&>(*first).text());
        body->setType(KRChatMessageBodyTypeText);
        break;
      case clients::IMMessageBodyType::Image: {
        const auto& image = static_cast<const clients::IMImageMessageBody&>(*first);
        body->setHeigth(image.size().height());
        body->setWidth(image.size().width());
        setMediaURL();
        body->setType(KRChatMessageBodyTypePicture);
        break;
      }
      case clients::IMMessageBodyType::Voice: {
        const auto& voice = static_cast<const clients::IMVoiceMessageBody&>(*first);
        body->setLength(voice.duration());
        setMediaURL();
        body->setType(KRChatMessageBodyTypeVoice);
        break;
      }
      case clients::IMMessageBodyType::Video: {
        const auto& video = static_cast<const clients::IMVideoMessageBody&>(*first);
        body->setHeigth(video.size().height());
        body->setWidth(video.size().width());
        body->setLength(video.duration());
        setMediaURL();
        body->setType(KRChatMessageBodyTypeVideo);
        break;
      }
      case clients::IMMessageBodyType::Location: {
        const auto& location = static_cast<const clients::IMLocationMessageBody&>(*first);
        body->setLat(location.latitude());
        body->setLng(location.longitude());
        body->setAddr(location.address());
        body->setType(KRChatMessageBodyTypeLocation);
        break;
      }
      case clients::IMMessageBodyType::File:
      case clients::IMMessageBodyType::Command:
        break;
    }
  }
  saved->setBody(std::move(body));
  return saved;
}

QJsonObject KRRestChatMessage::toDictionary() const { return getBriefDictionary(); }

std::shared_ptr<clients::IMMessage> KRRestChatMessage::toIMMessage() const {
  auto message = std::make_shared<clients::IMMessage>(textOf(to()), clients::IMMessage::Bodies());
  message->setMessageId(textOf(msgid()));
  message->setFrom(textOf(from()));
  message->setTimestamp(fnd::integerValueOf(timestamp()));
  message->setIsRead(true);
  message->setIsReadAcked(true);
  message->setIsDeliveredAcked(true);
  message->setDeliveryState(clients::IMDeliveryState::Delivered);
  if (!body_ || body_->type().isUndefined() || body_->type().isNull()) {
    return message;
  }

  clients::IMMessage::Bodies bodies;
  const KRRestChatMessageBody& b = *body_;
  switch (fnd::integerValueOf(b.type())) {
    case KRChatMessageBodyTypeText:
      bodies.push_back(std::make_shared<clients::IMTextMessageBody>(textOf(b.msg())));
      break;
    case KRChatMessageBodyTypePicture: {
      auto image = std::make_shared<clients::IMImageMessageBody>();
      image->setRemotePath(textOf(b.url()));
      image->setSize(QSizeF(fnd::doubleValueOf(b.width()), fnd::doubleValueOf(b.heigth())));
      bodies.push_back(std::move(image));
      break;
    }
    case KRChatMessageBodyTypeVideo: {
      auto video = std::make_shared<clients::IMVideoMessageBody>();
      video->setRemotePath(textOf(b.url()));
      video->setSize(QSizeF(fnd::doubleValueOf(b.width()), fnd::doubleValueOf(b.heigth())));
      video->setDuration(int(fnd::integerValueOf(b.length())));
      bodies.push_back(std::move(video));
      break;
    }
    case KRChatMessageBodyTypeVoice: {
      auto voice = std::make_shared<clients::IMVoiceMessageBody>();
      voice->setRemotePath(textOf(b.url()));
      voice->setDuration(int(fnd::integerValueOf(b.length())));
      bodies.push_back(std::move(voice));
      message->setExt(QJsonObject{{QStringLiteral("isPlayed"), true}});
      break;
    }
    case KRChatMessageBodyTypeLocation:
      bodies.push_back(std::make_shared<clients::IMLocationMessageBody>(fnd::doubleValueOf(b.lat()),
                                                                       fnd::doubleValueOf(b.lng()), textOf(b.addr())));
      break;
    case KRChatMessageBodyTypeSticker: {
      bodies.push_back(std::make_shared<clients::IMTextMessageBody>(QString()));
      const QJsonObject content{{QStringLiteral("package"), orEmptyText(b.ex_package())},
                                {QStringLiteral("name"), orEmptyText(b.ex_name())},
                                {QStringLiteral("desc"), orEmptyText(b.ex_desc())},
                                {QStringLiteral("type"), orEmptyText(b.ex_type())},
                                {QStringLiteral("url"), orEmptyText(b.url())}};
      message->setExt(QJsonObject{{kType, 1}, {kContent, content}});
      break;
    }
    case KRChatMessageBodyTypeDating: {
      // The invitation comes back as the chat wrote it, so the saved record shows the invitation again
      // instead of an empty row.
      bodies.push_back(std::make_shared<clients::IMTextMessageBody>(QString()));
      QJsonObject content;
      const auto put = [&content](const char* key, const QJsonValue& v) {
        if (!v.isUndefined()) {
          content.insert(QLatin1StringView(key), v);
        }
      };
      put("theme", b.dating_theme());
      put("time", b.dating_time());
      put("place", b.dating_place());
      put("content", b.dating_remark());
      put("status", b.dating_status());
      message->setExt(QJsonObject{{kType, 2}, {kContent, content}});
      break;
    }
    default:
      break;
  }
  message->setMessageBodies(std::move(bodies));
  return message;
}
