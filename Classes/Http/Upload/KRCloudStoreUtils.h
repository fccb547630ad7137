#pragma once

#include "Classes/Model/KRRestResource.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

// Thumbnail size codes of the cloud store's processed pictures and video frames.
enum KRThumbnailSize : int {
  KRThumbnailSizeSquare150 = 1,
  KRThumbnailSizeWidth480 = 2,
  KRThumbnailSizeWidth250 = 3,
  KRThumbnailSizeOrigin = 6,
};

// Web addresses of stored media ("http://host/path") with the store's processing suffixes.
class KRCloudStoreUtils final {
 public:
  KRCloudStoreUtils() = delete;

  [[nodiscard]] static std::optional<QUrl> imageURLWithPath(const QJsonValue& path, const QJsonValue& host, int size);
  [[nodiscard]] static QUrl imageURLWithurlString(const QString& address, int size);
  [[nodiscard]] static std::optional<QUrl> videoFirstFrameURLWithPath(const QJsonValue& path, const QJsonValue& host,
                                                                      int size);
  [[nodiscard]] static QUrl videoFirstFrameURLWithUrlString(const QString& address, int size);
  [[nodiscard]] static std::optional<QUrl> audioURLWithPath(const QJsonValue& path, const QJsonValue& host);
  // A picture's thumbnail or a video's first frame; nothing for other resources.
  [[nodiscard]] static std::optional<QUrl> mediaThumbnailsURLWithObj(const KRRestResource& resource, int size);
};
