#include "Classes/Http/Upload/KRCloudStoreUtils.h"

#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestVideo.h"

namespace {

std::optional<QString> webAddress(const QJsonValue& path, const QJsonValue& host) {
  const auto p = KRAddressPart(path);
  const auto h = KRAddressPart(host);
  if (!p || !h) return std::nullopt;
  return QStringLiteral("http://%1/%2").arg(*h, *p);
}

}  // namespace

QUrl KRCloudStoreUtils::imageURLWithurlString(const QString& address, int size) {
  switch (size) {
    case 0:
    case 1:
      return QUrl(address + QStringLiteral("?imageView2/1/w/150/h/150"));
    case 2:
      return QUrl(address + QStringLiteral("?imageView2/2/w/480"));
    case 3:
    case 4:
      return QUrl(address + QStringLiteral("?imageView2/2/w/250"));
    case 5:
      return QUrl(address + QStringLiteral("?imageView2/1/w/120/h/120"));
    default:
      return QUrl(address);
  }
}

std::optional<QUrl> KRCloudStoreUtils::imageURLWithPath(const QJsonValue& path, const QJsonValue& host, int size) {
  const auto address = webAddress(path, host);
  if (!address) return std::nullopt;
  return imageURLWithurlString(*address, size);
}

QUrl KRCloudStoreUtils::videoFirstFrameURLWithUrlString(const QString& address, int size) {
  switch (size) {
    case 4:
      return QUrl(address + QStringLiteral("?vframe/jpg/offset/0/w/150"));
    case 3:
      return QUrl(address + QStringLiteral("?vframe/jpg/offset/0/w/250"));
    case 0:
    case 1:
      return QUrl(address + QStringLiteral("?vframe/jpg/offset/0/w/150/h/150"));
    default:
      return QUrl(address + QStringLiteral("?vframe/jpg/offset/0/w/480/h/480"));
  }
}

std::optional<QUrl> KRCloudStoreUtils::videoFirstFrameURLWithPath(const QJsonValue& path, const QJsonValue& host,
                                                                  int size) {
  const auto address = webAddress(path, host);
  if (!address) return std::nullopt;
  return videoFirstFrameURLWithUrlString(*address, size);
}

std::optional<QUrl> KRCloudStoreUtils::audioURLWithPath(const QJsonValue& path, const QJsonValue& host) {
  const auto address = webAddress(path, host);
  if (!address) return std::nullopt;
  return QUrl(*address);
}

std::optional<QUrl> KRCloudStoreUtils::mediaThumbnailsURLWithObj(const KRRestResource& resource, int size) {
  if (dynamic_cast<const KRRestImage*>(&resource) != nullptr) {
    return imageURLWithPath(resource.path(), resource.host(), size);
  }
  if (dynamic_cast<const KRRestVideo*>(&resource) != nullptr) {
    return videoFirstFrameURLWithPath(resource.path(), resource.host(), size);
  }
  return std::nullopt;
}
