#pragma once

#include "Platform/Foundation/ModelObject.h"

#include <QJsonValue>

#include <QString>
#include <QUrl>

#include <optional>

// The thumbnail codes of the store's image and video-frame processing (0 to 5; others mean full size).
using KRThumbnailSize = int;

// Web addresses of stored media, with the store's processing suffixes, and its management token.
class KRRestResource;

class KRCloudStoreUtils final {
 public:
  [[nodiscard]] static QUrl imageURLWithPath(const QString& path, const QString& host, KRThumbnailSize size);
  [[nodiscard]] static QUrl imageURLWithurlString(const QString& urlString, KRThumbnailSize size);
  [[nodiscard]] static QUrl videoFirstFrameURLWithPath(const QString& path, const QString& host, KRThumbnailSize size);
  [[nodiscard]] static QUrl videoFirstFrameURLWithUrlString(const QString& urlString, KRThumbnailSize size);
  [[nodiscard]] static QUrl audioURLWithPath(const QString& path, const QString& host);
  // A picture's thumbnail, or a video's first frame; nothing for any other object.
  [[nodiscard]] static std::optional<QUrl> mediaThumbnailsURLWithObj(const fnd::ObjectPtr& object,
                                                                     KRThumbnailSize size);
  [[nodiscard]] static std::optional<QUrl> mediaThumbnailsURLWithObj(const KRRestResource& resource,
                                                                     KRThumbnailSize size);
  // A record's address parts as the service gives them: nothing unless both are texts.
  [[nodiscard]] static std::optional<QUrl> imageURLWithPath(const QJsonValue& path, const QJsonValue& host,
                                                            KRThumbnailSize size);
  [[nodiscard]] static std::optional<QUrl> audioURLWithPath(const QJsonValue& path, const QJsonValue& host);
  [[nodiscard]] static QString accessTokenWithPath(const QString& path);

  // The keys come from the application's configuration.
  [[nodiscard]] static QString accessKey();
  [[nodiscard]] static QString secretKey();
  // The download host of a bucket; empty for a bucket the program does not know.
  [[nodiscard]] static QString downloadHostForBucket(const QString& bucket);
};
