/*
 * Extends a file body with a size and with the size, paths and download state of a thumbnail. The
 * body type is left to derived kinds such as IMVideoMessageBody.
 */
#pragma once

#include "Platform/Clients/IM/IMFileMessageBody.h"

#include <QSizeF>

namespace clients {

// Thumbnail paths and state, shared by pictures and videos.
class IMVisualMessageBody : public IMFileMessageBody {
 public:
  [[nodiscard]] QSizeF size() const { return size_; }
  void setSize(QSizeF v) { size_ = v; }
  [[nodiscard]] QSizeF thumbnailSize() const { return thumbnailSize_; }
  void setThumbnailSize(QSizeF v) { thumbnailSize_ = v; }
  [[nodiscard]] const QString& thumbnailLocalPath() const { return thumbnailLocalPath_; }
  void setThumbnailLocalPath(const QString& v) { thumbnailLocalPath_ = v; }
  [[nodiscard]] const QString& thumbnailRemotePath() const { return thumbnailRemotePath_; }
  void setThumbnailRemotePath(const QString& v) { thumbnailRemotePath_ = v; }
  [[nodiscard]] IMAttachmentDownloadStatus thumbnailDownloadStatus() const { return thumbnailStatus_; }
  // Independent of the paths: setting a thumbnail path does not change this state, so a caller
  // updates both.
  void setThumbnailDownloadStatus(IMAttachmentDownloadStatus v) { thumbnailStatus_ = v; }

 private:
  // A default QSizeF is invalid, not 0 by 0, so isValid() tells whether a size was set.
  QSizeF size_;
  QSizeF thumbnailSize_;
  QString thumbnailLocalPath_;
  QString thumbnailRemotePath_;
  IMAttachmentDownloadStatus thumbnailStatus_ = IMAttachmentDownloadStatus::Pending;
};

}  // namespace clients
