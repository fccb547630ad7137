#pragma once

#include "Platform/Foundation/URL.h"

#include <QString>
#include <QtGlobal>

#include <QMap>
#include <QUrl>

#include <optional>

// The kind of a couple upload; it picks the object name's word and extension.
enum KRResourceFileKind : int {
  KRResourceFileKindImage = 1,
  KRResourceFileKindAvatar = 2,
  KRResourceFileKindAudio = 3,
  KRResourceFileKindVideo = 4,
  KRResourceFileKindPhotos = 5,
};

// A screen of the program's own that a routed link asks for.
struct KRLinkTarget {
  enum class Kind { WebPage, Movie, Tree, Bud, Grove, Appeal };
  Kind kind = Kind::WebPage;
  // WebPage: the link; Movie: the rewritten web link.
  QUrl url;
  // Tree, Bud, Grove: the decimal id; Appeal: the decimal `bird_id`.
  QString id;
  // Appeal: the link's query pairs, undecoded.
  QMap<QString, QString> query;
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

  // How a text meant as an e-mail address looks wrong: 1 it begins with "www.", 2 it ends in a known misspelling
  // of the QQ mail domain after the at-sign, 3 it is a bare number of 5 to 10 digits (a QQ number), 0 none of
  // these (nothing given included). The domain and its misspellings come from the configuration ("email").
  [[nodiscard]] static int checkEmailType(const std::optional<QString>& text);

  // Denied only when the user refused: an undecided permission is not denied, so the recorder gets to ask.
  [[nodiscard]] static bool AVAudioSessionAuthorizationStatusDenied();

  // YES only when the user refused the camera: a restricted or undecided camera is not denied.
  [[nodiscard]] static bool AVCaptureDeviceAuthorizationStatusDenied();

  // The kind of network now, as the string table gives "WiFi", "Cellular" or "No Connection".
  [[nodiscard]] static QString currentNetworkString();

  // Routes an in-app link; true when it was handled. Web links open the in-app browser, "browser" links the
  // system browser, anything an installed application claims goes to it, then the movie and community
  // schemes open their screens. Nothing, an empty link or an unknown one answers false.
  static bool jumpToURL(const std::optional<fnd::URL>& url);
};
