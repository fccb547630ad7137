#include "Classes/Http/Upload/KRCloudStoreUtils.h"

#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestResource.h"
#include "Classes/Model/KRRestVideo.h"
#include "Classes/shell/KRAppConfiguration.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Crypto.h"

namespace {

const QString kCloudStore = QStringLiteral("cloud_store");

// Joined by hand rather than with arg(), so a "%1" inside a key stays as it is.
QString webAddress(const QString& host, const QString& path) {
  return QStringLiteral("http://") + host + QLatin1Char('/') + path;
}

QUrl urlFromText(const QString& text) { return QUrl(text, QUrl::TolerantMode); }

}  // namespace

QString KRCloudStoreUtils::accessKey() { return KRAppConfiguration::string(kCloudStore, QStringLiteral("access_key")); }

QString KRCloudStoreUtils::secretKey() { return KRAppConfiguration::string(kCloudStore, QStringLiteral("secret_key")); }

QString KRCloudStoreUtils::downloadHostForBucket(const QString& bucket) {
  if (bucket != QLatin1String("yunjianji") && bucket != QLatin1String("norv-omela")) {
    return {};
  }
  return KRAppConfiguration::value(kCloudStore, QStringLiteral("download_hosts")).toObject().value(bucket).toString();
}

QUrl KRCloudStoreUtils::imageURLWithPath(const QString& path, const QString& host, KRThumbnailSize size) {
  return imageURLWithurlString(webAddress(host, path), size);
}

QUrl KRCloudStoreUtils::imageURLWithurlString(const QString& urlString, KRThumbnailSize size) {
  QString suffix;
  switch (size) {
    case 0:
    case 1:
      suffix = QStringLiteral("?imageView2/1/w/150/h/150");
      break;
    case 2:
      suffix = QStringLiteral("?imageView2/2/w/480");
      break;
    case 3:
    case 4:
      suffix = QStringLiteral("?imageView2/2/w/250");
      break;
    case 5:
      suffix = QStringLiteral("?imageView2/1/w/120/h/120");
      break;
    default:
      break;
  }
  return urlFromText(urlString + suffix);
}

QUrl KRCloudStoreUtils::videoFirstFrameURLWithPath(const QString& path, const QString& host, KRThumbnailSize size) {
  return videoFirstFrameURLWithUrlString(webAddress(host, path), size);
}

QUrl KRCloudStoreUtils::videoFirstFrameURLWithUrlString(const QString& urlString, KRThumbnailSize size) {
  QString suffix;
  switch (size) {
    case 4:
      suffix = QStringLiteral("?vframe/jpg/offset/0/w/150");
      break;
    case 3:
      suffix = QStringLiteral("?vframe/jpg/offset/0/w/250");
      break;
    case 0:
    case 1:
      suffix = QStringLiteral("?vframe/jpg/offset/0/w/150/h/150");
      break;
    default:
      suffix = QStringLiteral("?vframe/jpg/offset/0/w/480/h/480");
      break;
  }
  return urlFromText(urlString + suffix);
}

QUrl KRCloudStoreUtils::audioURLWithPath(const QString& path, const QString& host) {
  return urlFromText(webAddress(host, path));
}

std::optional<QUrl> KRCloudStoreUtils::mediaThumbnailsURLWithObj(const fnd::ObjectPtr& object, KRThumbnailSize size) {
  const auto resource = std::dynamic_pointer_cast<KRRestResource>(object);
  return resource ? mediaThumbnailsURLWithObj(*resource, size) : std::nullopt;
}

std::optional<QUrl> KRCloudStoreUtils::mediaThumbnailsURLWithObj(const KRRestResource& resource, KRThumbnailSize size) {
  const auto path = KRAddressPart(resource.path());
  const auto host = KRAddressPart(resource.host());
  if (!path || !host) {
    return std::nullopt;
  }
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
  const QByteArray signature = fnd::Crypto::hmacSha1(secretKey().toUtf8(), (path + QLatin1Char('\n')).toUtf8());
  return QStringLiteral("QBox ") + accessKey() + QLatin1Char(':') + fnd::Base64::encodeUrlSafe(signature);
}
