/*
 * Turns message bodies and the ext dictionary into JSON and back. Writing goes through bodyToJson,
 * which stores the type number and then that kind's fields; reading goes through bodyFromJson,
 * which picks the class by that number. The read and write helpers for files and visuals are
 * layered, so a visual body carries the file fields too, and each pair must use the same keys.
 * Reading is lenient: a bad field gets a default, and an unknown body is left out without failing
 * the rest.
 */
#include "Platform/Clients/IM/IMMessageCodec.h"

#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Foundation/Json.h"

#include <cmath>

namespace clients {
namespace {

const QString kType = QStringLiteral("messageBodyType");

// A missing or unconvertible field becomes an empty string, so a reader cannot tell it from one
// that was stored empty.
QString text(const QJsonObject& o, const QString& key) { return fnd::Json::toString(o.value(key)).value_or(QString()); }

double number(const QJsonObject& o, const QString& key) {
  const double v = fnd::Json::toDouble(o.value(key)).value_or(0);
  // An infinite or NaN value becomes 0, so sizes and coordinates built from it are finite.
  return std::isfinite(v) ? v : 0;
}

int integer(const QJsonObject& o, const QString& key) {
  const qint64 v = fnd::Json::toInt64(o.value(key)).value_or(0);
  // The range is checked in 64 bits before narrowing, so an oversized value cannot wrap.
  // 2147483647 passes, while 2147483648 and -5 both give 0.
  return v < 0 || v > 0x7fffffff ? 0 : static_cast<int>(v);
}

IMAttachmentDownloadStatus status(const QJsonObject& o, const QString& key) {
  // The default 3 is Pending. The range check keeps the cast within the four enum values: 1 gives
  // Succeed, 7 gives Pending.
  const qint64 v = fnd::Json::toInt64(o.value(key)).value_or(3);
  return v >= 0 && v <= 3 ? static_cast<IMAttachmentDownloadStatus>(v) : IMAttachmentDownloadStatus::Pending;
}

void writeFile(const IMFileMessageBody& body, QJsonObject& o, IMMessageCodec::Paths paths) {
  o.insert(QStringLiteral("displayName"), body.displayName());
  o.insert(QStringLiteral("remotePath"), body.remotePath());
  // Local path and download state describe this device's copy, so they are written only on
  // request. A body written without them reads back with an empty local path and Pending.
  if (paths == IMMessageCodec::Paths::All) {
    o.insert(QStringLiteral("localPath"), body.localPath());
    o.insert(QStringLiteral("downloadStatus"), static_cast<int>(body.attachmentDownloadStatus()));
  }
}

void readFile(const QJsonObject& o, IMFileMessageBody& body) {
  body.setDisplayName(text(o, QStringLiteral("displayName")));
  body.setRemotePath(text(o, QStringLiteral("remotePath")));
  body.setLocalPath(text(o, QStringLiteral("localPath")));
  body.setAttachmentDownloadStatus(status(o, QStringLiteral("downloadStatus")));
}

void writeVisual(const IMVisualMessageBody& body, QJsonObject& o, IMMessageCodec::Paths paths) {
  // The file fields go into the same object, so keys added for visuals must not clash with those
  // of writeFile.
  writeFile(body, o, paths);
  o.insert(QStringLiteral("width"), body.size().width());
  o.insert(QStringLiteral("height"), body.size().height());
  o.insert(QStringLiteral("thumbnailWidth"), body.thumbnailSize().width());
  o.insert(QStringLiteral("thumbnailHeight"), body.thumbnailSize().height());
  o.insert(QStringLiteral("thumbnailRemotePath"), body.thumbnailRemotePath());
  if (paths == IMMessageCodec::Paths::All) {
    o.insert(QStringLiteral("thumbnailLocalPath"), body.thumbnailLocalPath());
    o.insert(QStringLiteral("thumbnailDownloadStatus"), static_cast<int>(body.thumbnailDownloadStatus()));
  }
}

void readVisual(const QJsonObject& o, IMVisualMessageBody& body) {
  // Fills the base part first; the thumbnail has a path and status of its own, apart from those of
  // the full file.
  readFile(o, body);
  body.setSize(QSizeF(number(o, QStringLiteral("width")), number(o, QStringLiteral("height"))));
  body.setThumbnailSize(
      QSizeF(number(o, QStringLiteral("thumbnailWidth")), number(o, QStringLiteral("thumbnailHeight"))));
  body.setThumbnailRemotePath(text(o, QStringLiteral("thumbnailRemotePath")));
  body.setThumbnailLocalPath(text(o, QStringLiteral("thumbnailLocalPath")));
  body.setThumbnailDownloadStatus(status(o, QStringLiteral("thumbnailDownloadStatus")));
}

QJsonObject bodyToJson(const IMMessageBody& body, IMMessageCodec::Paths paths) {
  QJsonObject o;
  o.insert(kType, static_cast<int>(body.messageBodyType()));
  // The casts below are unchecked and rely on messageBodyType naming the real class. A new kind
  // needs a case both here and in bodyFromJson; without the first only its type number is written,
  // without the second it is dropped on reading.
  switch (body.messageBodyType()) {
    case IMMessageBodyType::Text:
      o.insert(QStringLiteral("text"), static_cast<const IMTextMessageBody&>(body).text());
      break;
    case IMMessageBodyType::Image:
      // The compressionRatio is not stored, so an image read back has the default 0.6.
      writeVisual(static_cast<const IMImageMessageBody&>(body), o, paths);
      break;
    case IMMessageBodyType::Video: {
      const auto& video = static_cast<const IMVideoMessageBody&>(body);
      writeVisual(video, o, paths);
      o.insert(QStringLiteral("duration"), video.duration());
      break;
    }
    case IMMessageBodyType::Voice: {
      const auto& voice = static_cast<const IMVoiceMessageBody&>(body);
      writeFile(voice, o, paths);
      o.insert(QStringLiteral("duration"), voice.duration());
      break;
    }
    case IMMessageBodyType::File:
      writeFile(static_cast<const IMFileMessageBody&>(body), o, paths);
      break;
    case IMMessageBodyType::Location: {
      const auto& location = static_cast<const IMLocationMessageBody&>(body);
      o.insert(QStringLiteral("latitude"), location.latitude());
      o.insert(QStringLiteral("longitude"), location.longitude());
      o.insert(QStringLiteral("address"), location.address());
      break;
    }
    case IMMessageBodyType::Command:
      o.insert(QStringLiteral("action"), static_cast<const IMCommandMessageBody&>(body).action());
      break;
  }
  return o;
}

std::shared_ptr<IMMessageBody> bodyFromJson(const QJsonObject& o) {
  // A missing type reads as 0, which matches no kind and ends in the default branch.
  switch (fnd::Json::toInt64(o.value(kType)).value_or(0)) {
    case static_cast<int>(IMMessageBodyType::Text):
      return std::make_shared<IMTextMessageBody>(text(o, QStringLiteral("text")));
    case static_cast<int>(IMMessageBodyType::Image): {
      auto body = std::make_shared<IMImageMessageBody>();
      readVisual(o, *body);
      return body;
    }
    case static_cast<int>(IMMessageBodyType::Video): {
      auto body = std::make_shared<IMVideoMessageBody>();
      readVisual(o, *body);
      body->setDuration(integer(o, QStringLiteral("duration")));
      return body;
    }
    case static_cast<int>(IMMessageBodyType::Voice): {
      auto body = std::make_shared<IMVoiceMessageBody>();
      readFile(o, *body);
      body->setDuration(integer(o, QStringLiteral("duration")));
      return body;
    }
    case static_cast<int>(IMMessageBodyType::File): {
      auto body = std::make_shared<IMFileMessageBody>();
      readFile(o, *body);
      return body;
    }
    case static_cast<int>(IMMessageBodyType::Location):
      return std::make_shared<IMLocationMessageBody>(number(o, QStringLiteral("latitude")),
                                                     number(o, QStringLiteral("longitude")),
                                                     text(o, QStringLiteral("address")));
    case static_cast<int>(IMMessageBodyType::Command):
      return std::make_shared<IMCommandMessageBody>(text(o, QStringLiteral("action")));
    default:
      // Null tells bodiesFromJson to skip this entry.
      return nullptr;
  }
}

}  // namespace

QJsonArray IMMessageCodec::bodiesToJson(const IMMessage::Bodies& bodies, Paths paths) {
  QJsonArray array;
  for (const auto& body : bodies) {
    // Null entries are skipped, so the array can be shorter than the list of bodies.
    if (body) {
      array.append(bodyToJson(*body, paths));
    }
  }
  return array;
}

IMMessage::Bodies IMMessageCodec::bodiesFromJson(const QJsonArray& array) {
  IMMessage::Bodies bodies;
  for (const auto& item : array) {
    // Entries that are no objects or have an unknown type are left out and the others keep their
    // order. Three entries with one unknown give two bodies, so positions may not match the array.
    if (!item.isObject()) {
      continue;
    }
    if (auto body = bodyFromJson(item.toObject())) {
      bodies.push_back(std::move(body));
    }
  }
  return bodies;
}

IMMessage::Bodies IMMessageCodec::bodiesFromText(const QByteArray& utf8) {
  const auto array = fnd::Json::parseArray(utf8);
  // Text that does not parse as an array gives the same empty list as an empty array does.
  return array ? bodiesFromJson(*array) : IMMessage::Bodies{};
}

// A message without ext gives empty bytes, while an empty ext is still written as an object. This
// keeps the two apart when extFromText reads them back.
QByteArray IMMessageCodec::extToText(const std::optional<QJsonObject>& ext) {
  return ext ? fnd::Json::write(*ext) : QByteArray();
}

std::optional<QJsonObject> IMMessageCodec::extFromText(const QByteArray& utf8) {
  // Empty bytes stand for no ext and are answered before parsing, as the counterpart of extToText.
  if (utf8.isEmpty()) {
    return std::nullopt;
  }
  return fnd::Json::parseObject(utf8);
}

}  // namespace clients
