/*
 * Builds picture addresses from stored parts and turns them into URLs on request.
 */
#include "Classes/layout/KRDrawItemImage.h"

#include "Classes/Http/Upload/KRCloudStoreUtils.h"

KRImageAddress KRImageAddress::stored(const QString& path, const QString& host, int size) {
  return stored(QJsonValue(path), QJsonValue(host), size);
}

KRImageAddress KRImageAddress::stored(const QJsonValue& path, const QJsonValue& host, int size) {
  // The parts that make an address are those KRAddressPart reads: texts and numbers.
  const auto isPart = [](const QJsonValue& value) { return value.isString() || value.isDouble(); };
  // A null or missing part gives an empty address, whose url() is an empty QUrl.
  if (!isPart(path) || !isPart(host)) return {};
  KRImageAddress address;
  address.path_ = path;
  address.host_ = host;
  address.size_ = size;
  address.stored_ = true;
  return address;
}

QUrl KRImageAddress::url() const {
  // Each call builds the URL anew from the parts; when none can be made, the result is an empty
  // QUrl.
  if (!stored_) return url_;
  return KRCloudStoreUtils::imageURLWithPath(path_, host_, size_).value_or(QUrl());
}
