#include "Classes/layout/KRDrawItemImage.h"

#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Model/KRRestResource.h"

KRImageAddress KRImageAddress::stored(const QString& path, const QString& host, int size) {
  KRImageAddress address;
  address.path_ = path;
  address.host_ = host;
  address.size_ = size;
  address.stored_ = true;
  return address;
}

KRImageAddress KRImageAddress::stored(const QJsonValue& path, const QJsonValue& host, int size) {
  const auto p = KRAddressPart(path);
  const auto h = KRAddressPart(host);
  return p && h ? stored(*p, *h, size) : KRImageAddress();
}

QUrl KRImageAddress::url() const {
  return !stored_ ? url_ : KRCloudStoreUtils::imageURLWithPath(path_, host_, size_);
}
