/*
 * Holds the name, paths and download state that attachment bodies share, and serves as the body of
 * a plain file itself. The setters only store values; no file is opened, moved or checked.
 */
#pragma once

#include "Platform/Clients/IM/IMMessageBody.h"

#include <QString>

namespace clients {

// What every attachment body has: a display name, the local file and the address on the service.
class IMFileMessageBody : public IMMessageBody {
 public:
  // A derived body has to override this, because IMMessageCodec picks the fields to write by this
  // type.
  [[nodiscard]] IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::File; }
  [[nodiscard]] const QString& displayName() const { return displayName_; }
  void setDisplayName(const QString& v) { displayName_ = v; }
  [[nodiscard]] const QString& localPath() const { return localPath_; }
  void setLocalPath(const QString& v) { localPath_ = v; }
  [[nodiscard]] const QString& remotePath() const { return remotePath_; }
  void setRemotePath(const QString& v) { remotePath_ = v; }
  [[nodiscard]] IMAttachmentDownloadStatus attachmentDownloadStatus() const { return downloadStatus_; }
  void setAttachmentDownloadStatus(IMAttachmentDownloadStatus v) { downloadStatus_ = v; }

 private:
  QString displayName_;
  QString localPath_;
  QString remotePath_;
  // The same state the codec falls back to when a stored status is missing or out of range.
  IMAttachmentDownloadStatus downloadStatus_ = IMAttachmentDownloadStatus::Pending;
};

}  // namespace clients
