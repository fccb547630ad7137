#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace clients {

// What one broker message carries, and where it is published.
//
// Topics (one application id per service account):
//   korrin/<appId>/client/<clientId>   one installation
//   korrin/<appId>/alias/<alias>       every installation bound to that alias (the user id)
//   korrin/<appId>/tag/<tag>           every installation carrying that tag
// Body: a JSON object {"id": "<payload id>", "payload": "<the payload's UTF-8 text>"}. The payload stays a text,
// so its bytes come out exactly as they went in; the id is the publisher's and names the payload for
// de-duplication and for the hand-over by id.
struct PushFrame {
  QString id;
  QByteArray payload;

  // Ids are 1 to 64 characters of letters, digits and "-_.:".
  [[nodiscard]] static bool isValidId(const QString& id);
  // An alias or a tag is one topic level: 1 to 64 UTF-8 bytes, no "/", "+", "#" or control characters.
  [[nodiscard]] static bool isValidTopicLevel(const QString& level);

  // None for anything but a well-formed frame with a valid id and a text payload.
  [[nodiscard]] static std::optional<PushFrame> parse(const QByteArray& body);
  [[nodiscard]] QByteArray serialize() const;

  [[nodiscard]] static QString clientTopic(const QString& appId, const QString& clientId);
  [[nodiscard]] static QString aliasTopic(const QString& appId, const QString& alias);
  [[nodiscard]] static QString tagTopic(const QString& appId, const QString& tag);
};

}  // namespace clients
