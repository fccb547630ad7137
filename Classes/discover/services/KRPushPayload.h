#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The kinds a push or local-notification payload names under "t".
enum KRPushType : int {
  KRPushTypeNone = 0,
  KRPushTypeNote = 1,
  KRPushTypeComment = 2,
  KRPushTypeFavorite = 3,
  KRPushTypeBirthday = 4,
  KRPushTypeAnniversary = 5,
  KRPushTypeCreateNote = 6,
  KRPushTypeSunshine = 7,
  KRPushTypeBook = 8,
  KRPushTypeChat = 9,
  KRPushTypeSystemNotice = 10,
  KRPushTypeOmelaFirst = 31,
  KRPushTypeOmelaLast = 33,
};

// A payload read with its types checked. Payloads come from outside: a field of the wrong type counts as absent,
// ids are plain decimal texts, and a kind the program does not know reads as none.
struct KRPushPayload {
  KRPushType type = KRPushTypeNone;
  // The raw "t" when it was a number or numeric text, also for unknown kinds (for the log).
  std::optional<qint64> rawType;
  std::optional<QString> id;
  std::optional<QString> nid;
  std::optional<QString> text;  // "c"
  std::optional<QString> url;

  [[nodiscard]] static KRPushPayload fromMap(const QVariantMap& payload);
  // A JSON object's text (UTF-8); nothing for anything else.
  [[nodiscard]] static std::optional<QVariantMap> mapFromJSON(const QByteArray& bytes);
  // The remote notification's user info: the JSON text under "payload", else the user info itself.
  [[nodiscard]] static std::optional<QVariantMap> mapFromRemoteUserInfo(const QVariantMap& userInfo);
};
