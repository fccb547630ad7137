#pragma once

#include "Platform/Foundation/URL.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// The kind of a couple upload; it picks the object name's word and extension.
enum KRResourceFileKind : int {
  KRResourceFileKindImage = 1,
  KRResourceFileKindAvatar = 2,
  KRResourceFileKindAudio = 3,
  KRResourceFileKindVideo = 4,
  KRResourceFileKindPhotos = 5,
};

// Application-wide helpers: where files live, upload object names, the version, the device identifier and
// the time texts of cards and lists.
class Tools final {
 public:
  Tools() = delete;

  [[nodiscard]] static QString getDocumentPath();
  // Documents/expression and Documents/resource, made when missing.
  [[nodiscard]] static QString expressionPath();
  [[nodiscard]] static QString resourcePath();
  // The download cache file of a link: the MD5 of the link's text with its path extension, lower-cased.
  [[nodiscard]] static QString locationPathWithURL(const fnd::URL& url);
  [[nodiscard]] static std::optional<QString> defaultHeadPathWith(const QString& name, int gender);

  // "<word>_<account part><time part>.<extension>". The time part is unique for every name this process makes,
  // so two uploads never share an object.
  [[nodiscard]] static QString getKRResourceNameWith(KRResourceFileKind kind, int index);
  [[nodiscard]] static QString getOMResourceNameWith(int kind, int index);
  [[nodiscard]] static QString getFeedbackImageName();

  [[nodiscard]] static QString appVersion();
  // The per-device identifier: the same text on every call and launch.
  [[nodiscard]] static QString deviceIdentifier();

  [[nodiscard]] static std::optional<QString> translateTimestampToExplicitTime(qint64 timestamp);
  [[nodiscard]] static std::optional<QString> translateTimestampToRelativeTime(qint64 timestamp);
  [[nodiscard]] static bool createTimeInOneHour(qint64 timestamp);

  // The community user lives with the community's classes, which install this: the `hashID` of this phone's
  // community user when it has an `id`. An empty text (or no provider) means none, and names fall back to the
  // device.
  static void setCommunityUserHashIDProvider(std::function<QString()> provider);
};
