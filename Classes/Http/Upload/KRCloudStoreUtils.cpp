/*
 * Builds the web addresses of stored pictures, video frames and sound, and signs paths for the
 * management token. A size code is turned into a processing suffix; a separate host and path are
 * then joined in storeAddress, while a complete address just gets the suffix appended and is
 * parsed. The overloads for JSON values and resources first pass both parts through KRAddressPart
 * and give nothing when either is missing.
 */
#include "Classes/Http/Upload/KRCloudStoreUtils.h"

#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestResource.h"
#include "Classes/Model/KRRestVideo.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Crypto.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

const QString kCloudStore = QStringLiteral("cloud_store");

// Joined by hand rather than with arg(), so a "%1" inside a key stays as it is.
QString webAddress(const QString& host, const QString& path) {
  return QStringLiteral("http://") + host + QLatin1Char('/') + path;
}

QUrl urlFromText(const QString& text) { return QUrl(text, QUrl::TolerantMode); }

QUrl urlFromText(QString text, QStringView suffix) { return urlFromText(text.append(suffix)); }

// Codes 0 and 1 share one size, and so do 3 and 4. A code not listed gives no suffix, so the
// address is that of the stored picture itself.
QStringView imageSuffix(KRThumbnailSize size) {
  switch (size) {
    case 0:
    case 1:
      return u"?imageView2/1/w/150/h/150";
    case 2:
      return u"?imageView2/2/w/480";
    case 3:
    case 4:
      return u"?imageView2/2/w/250";
    case 5:
      return u"?imageView2/1/w/120/h/120";
    default:
      return {};
  }
}

// Unlike imageSuffix, this gives a suffix for every code: without one the address would lead to
// the video and not to a picture. Codes 2, 5 and unknown ones take the 480 frame.
QStringView videoFrameSuffix(KRThumbnailSize size) {
  switch (size) {
    case 4:
      return u"?vframe/jpg/offset/0/w/150";
    case 3:
      return u"?vframe/jpg/offset/0/w/250";
    case 0:
    case 1:
      return u"?vframe/jpg/offset/0/w/150/h/150";
    default:
      return u"?vframe/jpg/offset/0/w/480/h/480";
  }
}

// A colon is not accepted, so a host with a port, such as "media:8080", is parsed whole by
// storeAddress.
bool isHostCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

// Characters a path keeps as they are in every parsing mode: nothing to encode, decode or split at.
bool isPlainPathCharacter(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
  // '%', '?', '#', spaces and letters outside ASCII are left out on purpose: "a b.jpg" and
  // "a%20b.jpg" both make storeAddress parse the whole text.
  constexpr std::u16string_view kPlain = u"-._~!$&'()*+,;=:@/";
  return kPlain.find(c) != std::u16string_view::npos;
}

// The address of a stored file: "http://host/path" and the processing suffix (a query or nothing). Parsing the
// whole text costs most of a card's picture slots, so for a plain host and path a parsed "http://host/?query"
// is kept per thread and only the path is set; those parse to exactly the same address. Anything else is parsed
// whole.
QUrl storeAddress(const QString& host, const QString& path, QStringView suffix) {
  // The host is tested for emptiness because all_of accepts an empty range. An empty path does
  // count as plain.
  const bool plain = !host.isEmpty() && std::all_of(host.begin(), host.end(), [](QChar c) {
    return isHostCharacter(c.unicode());
  }) && std::all_of(path.begin(), path.end(), [](QChar c) { return isPlainPathCharacter(c.unicode()); });
  if (!plain) return urlFromText(webAddress(host, path), suffix);
  struct Kept {
    QString host;
    QString suffix;
    QUrl prototype;
  };
  // Few hosts and suffixes are in use; the bound only guards against a caller that invents them.
  constexpr std::size_t kLimit = 16;
  // One list per thread, so neither the search nor the changes below need a lock.
  thread_local std::vector<Kept> kept;
  const Kept* found = nullptr;
  for (const Kept& k : kept) {
    // The suffix is part of the key because the prototype already carries it as its query.
    if (k.host == host && k.suffix == suffix) {
      found = &k;
      break;
    }
  }
  if (found == nullptr) {
    // The list is emptied whole when a seventeenth pair of host and suffix arrives, and fills
    // again from the pairs then in use. `found` is set only after push_back, which may move the
    // entries.
    if (kept.size() >= kLimit) kept.clear();
    kept.push_back({host, suffix.toString(), urlFromText(webAddress(host, QString()), suffix)});
    found = &kept.back();
  }
  // Passing the character test does not prove that a host is valid. An invalid prototype is not
  // built upon; the address is parsed whole.
  if (!found->prototype.isValid()) return urlFromText(webAddress(host, path), suffix);
  QUrl url = found->prototype;
  // url is a copy, so the kept prototype keeps its bare path. The slash is added even when the
  // path begins with one, just as webAddress does, so both ways agree: "/a" becomes "//a".
  url.setPath(QLatin1Char('/') + path, QUrl::TolerantMode);
  return url;
}

}  // namespace

QString KRCloudStoreUtils::accessKey() { return KRAppConfiguration::string(kCloudStore, QStringLiteral("access_key")); }

QString KRCloudStoreUtils::secretKey() { return KRAppConfiguration::string(kCloudStore, QStringLiteral("secret_key")); }

QString KRCloudStoreUtils::downloadHostForBucket(const QString& bucket) {
  // Other names return before the configuration is read. A known bucket without an entry there
  // also gives an empty text.
  if (bucket != QLatin1String("yunjianji") && bucket != QLatin1String("norv-omela")) {
    return {};
  }
  return KRAppConfiguration::value(kCloudStore, QStringLiteral("download_hosts")).toObject().value(bucket).toString();
}

QUrl KRCloudStoreUtils::imageURLWithPath(const QString& path, const QString& host, KRThumbnailSize size) {
  return storeAddress(host, path, imageSuffix(size));
}

QUrl KRCloudStoreUtils::imageURLWithurlString(const QString& urlString, KRThumbnailSize size) {
  // The suffix begins with '?', so it is meant for an address that has no query yet.
  return urlFromText(urlString, imageSuffix(size));
}

QUrl KRCloudStoreUtils::videoFirstFrameURLWithPath(const QString& path, const QString& host, KRThumbnailSize size) {
  return storeAddress(host, path, videoFrameSuffix(size));
}

QUrl KRCloudStoreUtils::videoFirstFrameURLWithUrlString(const QString& urlString, KRThumbnailSize size) {
  return urlFromText(urlString, videoFrameSuffix(size));
}

QUrl KRCloudStoreUtils::audioURLWithPath(const QString& path, const QString& host) {
  return storeAddress(host, path, {});
}

std::optional<QUrl> KRCloudStoreUtils::mediaThumbnailsURLWithObj(const fnd::ObjectPtr& object, KRThumbnailSize size) {
  // A null pointer and an object of another type both fail the cast and give nothing.
  const auto resource = std::dynamic_pointer_cast<KRRestResource>(object);
  return resource ? mediaThumbnailsURLWithObj(*resource, size) : std::nullopt;
}

std::optional<QUrl> KRCloudStoreUtils::mediaThumbnailsURLWithObj(const KRRestResource& resource, KRThumbnailSize size) {
  const auto path = KRAddressPart(resource.path());
  const auto host = KRAddressPart(resource.host());
  if (!path || !host) {
    return std::nullopt;
  }
  // The resource's class decides, not its file name, and classes derived from these two count as
  // well. A resource of any other class gives nothing even when its host and path are good.
  if (dynamic_cast<const KRRestImage*>(&resource) != nullptr) {
    return imageURLWithPath(*path, *host, size);
  }
  if (dynamic_cast<const KRRestVideo*>(&resource) != nullptr) {
    return videoFirstFrameURLWithPath(*path, *host, size);
  }
  return std::nullopt;
}

std::optional<QUrl> KRCloudStoreUtils::imageURLWithPath(const QJsonValue& path, const QJsonValue& host,
                                                        KRThumbnailSize size) {
  const auto p = KRAddressPart(path);
  const auto h = KRAddressPart(host);
  return p && h ? std::optional<QUrl>(imageURLWithPath(*p, *h, size)) : std::nullopt;
}

std::optional<QUrl> KRCloudStoreUtils::audioURLWithPath(const QJsonValue& path, const QJsonValue& host) {
  const auto p = KRAddressPart(path);
  const auto h = KRAddressPart(host);
  return p && h ? std::optional<QUrl>(audioURLWithPath(*p, *h)) : std::nullopt;
}

QString KRCloudStoreUtils::accessTokenWithPath(const QString& path) {
  // The signed text is the path followed by a newline. The token carries only the access key and
  // the signature, so a signature holds for exactly the path given here.
  const QByteArray signature = fnd::Crypto::hmacSha1(secretKey().toUtf8(), (path + QLatin1Char('\n')).toUtf8());
  return QStringLiteral("QBox ") + accessKey() + QLatin1Char(':') + fnd::Base64::encodeUrlSafe(signature);
}
