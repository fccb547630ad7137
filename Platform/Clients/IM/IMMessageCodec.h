#pragma once

#include "Platform/Clients/IM/IMMessage.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace clients {

// The JSON form of message bodies and ext, shared by the wire and the message store. Every body is one object
// with "messageBodyType" and the members of its kind; a text body keeps its text under "text", which the
// program's own store reads.
class IMMessageCodec final {
 public:
  enum class Paths {
    Remote,  // what the other phone may see
    All,     // also this device's local paths and download states, for the store
  };

  [[nodiscard]] static QJsonArray bodiesToJson(const IMMessage::Bodies& bodies, Paths paths);
  // Skips objects that are not a known body; members of the wrong type read as their defaults. Never fails.
  [[nodiscard]] static IMMessage::Bodies bodiesFromJson(const QJsonArray& array);
  [[nodiscard]] static IMMessage::Bodies bodiesFromText(const QByteArray& utf8);

  // Compact JSON; the empty text for a message without ext.
  [[nodiscard]] static QByteArray extToText(const std::optional<QJsonObject>& ext);
  // Nothing unless the text is a JSON object.
  [[nodiscard]] static std::optional<QJsonObject> extFromText(const QByteArray& utf8);
};

}  // namespace clients
