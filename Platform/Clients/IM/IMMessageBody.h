#pragma once

#include <QSizeF>
#include <QString>

namespace clients {

// Kinds of a message body, as the messaging service numbers them.
enum class IMMessageBodyType { Text = 1, Image = 2, Video = 3, Location = 4, Voice = 5, File = 6, Command = 7 };

// Download state of an attachment or its thumbnail.
enum class IMAttachmentDownloadStatus { Downloading = 0, Succeed = 1, Failed = 2, Pending = 3 };

// One body of a chat message. Bodies are values: a message owns its bodies.
class IMMessageBody {
 public:
  virtual ~IMMessageBody() = default;
  [[nodiscard]] virtual IMMessageBodyType messageBodyType() const = 0;
};

}  // namespace clients
