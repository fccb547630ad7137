/*
 * Wraps one piece of chat content in a message and passes it to an IM client. The senders for each
 * kind make a body or forward the one given, and all of them end in sendMessage, which adds the
 * flags and the ext and queues the result. Pictures take the longest way, because the JPEG and its
 * thumbnail must be on disk before a body can name their paths. No state is kept between calls,
 * and a missing picture or body ends the call with null before the client is reached.
 */
#include "Classes/chat/KRChatSendHelper.h"

#include "Classes/shell/helpers/NSString+Extension.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Foundation/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

namespace {

// Longest side of the thumbnail that travels with a picture, in pixels.
constexpr int kThumbnailSide = 200;

// QSaveFile writes to a temporary file and puts it in place only on commit, so a short write
// leaves no half file at the path. Empty bytes, the sign of a failed encoding, are refused before
// any file is opened.
bool writeWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

KRChatSendHelper::Message KRChatSendHelper::sendTextMessageWithString(const QString& text, const QString& toUsername,
                                                                      bool isChatGroup, bool requireEncryption,
                                                                      const Ext& ext, const Client& client) {
  // An empty text still gets a body, so it passes the null check in sendMessage and its ext can
  // travel with it.
  return sendMessage(toUsername,
                     std::make_shared<clients::IMTextMessageBody>(NSString_Extension::convertToCommonEmoticons(text)),
                     isChatGroup, requireEncryption, ext, client);
}

KRChatSendHelper::Message KRChatSendHelper::sendImageMessageWithImage(const ui::Image::Ptr& image,
                                                                      const QString& toUsername, bool isChatGroup,
                                                                      bool requireEncryption, const Ext& ext,
                                                                      const Client& client) {
  if (!image) return nullptr;
  const ChatImageOptions options;
  const QString folder = fnd::Sandbox::libraryPath() + QStringLiteral("/IMAttachments/outgoing");
  // A fresh id for each call keeps two sends of the same picture from sharing, or overwriting,
  // their files.
  const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString path = folder + QStringLiteral("/") + name + QStringLiteral(".jpg");
  const QString thumbPath = folder + QStringLiteral("/thumb-") + name + QStringLiteral(".jpg");
  const QImage bitmap = image->cgImage();
  // Only a picture with a side over 200 is scaled, so small ones are not blown up: 1000 x 500
  // becomes 200 x 100, while 150 x 80 stays as it is.
  const QImage thumbnail =
      bitmap.width() > kThumbnailSide || bitmap.height() > kThumbnailSide
          ? bitmap.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
          : bitmap;
  // The picture's orientation is handed on so that the thumbnail is turned the same way as the
  // full picture.
  const auto thumbImage = ui::Image::make(thumbnail, 1.0, image->imageOrientation());
  // The order matters: the folder has to exist before either file can be written, and mkpath also
  // succeeds when it is already there. The first failure skips the remaining steps.
  if (!QDir().mkpath(folder) || !writeWhole(path, image->jpegData(options.compressionQuality)) ||
      !writeWhole(thumbPath, thumbImage->jpegData(options.compressionQuality))) {
    // Both paths are cleared whichever step failed; removing a file that was never written only
    // returns false.
    QFile::remove(path);
    QFile::remove(thumbPath);
    return nullptr;
  }
  auto body = std::make_shared<clients::IMImageMessageBody>();
  // The name shown is the same for every picture; the unique name is used only for the files on
  // disk.
  body->setDisplayName(QStringLiteral("image.jpg"));
  body->setCompressionRatio(options.compressionQuality);
  body->setLocalPath(path);
  body->setThumbnailLocalPath(thumbPath);
  body->setSize(QSizeF(image->size().width, image->size().height));
  body->setThumbnailSize(QSizeF(thumbImage->size().width, thumbImage->size().height));
  return sendMessage(toUsername, body, isChatGroup, requireEncryption, ext, client);
}

KRChatSendHelper::Message KRChatSendHelper::sendVoice(const std::shared_ptr<clients::IMVoiceMessageBody>& voice,
                                                      const QString& toUsername, bool isChatGroup,
                                                      bool requireEncryption, const Ext& ext, const Client& client) {
  // The body is forwarded as it is, and a null one is caught in sendMessage.
  return sendMessage(toUsername, voice, isChatGroup, requireEncryption, ext, client);
}

KRChatSendHelper::Message KRChatSendHelper::sendVideo(const std::shared_ptr<clients::IMVideoMessageBody>& video,
                                                      const QString& toUsername, bool isChatGroup,
                                                      bool requireEncryption, const Ext& ext, const Client& client) {
  return sendMessage(toUsername, video, isChatGroup, requireEncryption, ext, client);
}

KRChatSendHelper::Message KRChatSendHelper::sendLocationLatitude(double latitude, double longitude,
                                                                 const QString& address, const QString& toUsername,
                                                                 bool isChatGroup, bool requireEncryption,
                                                                 const Ext& ext, const Client& client) {
  return sendMessage(toUsername, std::make_shared<clients::IMLocationMessageBody>(latitude, longitude, address),
                     isChatGroup, requireEncryption, ext, client);
}

KRChatSendHelper::Message KRChatSendHelper::sendCustom(const std::shared_ptr<clients::IMCommandMessageBody>& command,
                                                       const QString& toUsername, bool isChatGroup,
                                                       bool requireEncryption, const Ext& ext, const Client& client) {
  return sendMessage(toUsername, command, isChatGroup, requireEncryption, ext, client);
}

KRChatSendHelper::Message KRChatSendHelper::sendMessage(const QString& toUsername,
                                                        const std::shared_ptr<clients::IMMessageBody>& messageBody,
                                                        bool isChatGroup, bool requireEncryption, const Ext& ext,
                                                        const Client& client) {
  // This check serves the voice, video and command senders too, which do not test their own
  // argument.
  if (!messageBody) return nullptr;
  auto message = std::make_shared<clients::IMMessage>(toUsername, clients::IMMessage::Bodies{messageBody});
  message->setRequireEncryption(requireEncryption);
  message->setIsGroup(isChatGroup);
  message->setExt(ext);
  // Flags and ext are set before this call because the client takes over the message here. A
  // client passed in replaces the shared one for this send only.
  return (client ? client : clients::IMClient::sharedClient())->asyncSendMessage(message);
}
