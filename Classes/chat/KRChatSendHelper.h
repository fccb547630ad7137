#pragma once

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Clients/IM/IMMessage.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/UI/Drawing/Image.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

// The JPEG quality a picture is encoded with before it goes up, 0 to 1.
struct ChatImageOptions {
  double compressionQuality = 0.6;
};

// Turns the content of one chat message into a message with that one body and hands it to the client for
// sending. Each returns the message the client queued: the one its send report names later. The client is the
// program's own unless given.
class KRChatSendHelper final {
 public:
  KRChatSendHelper() = delete;
  using Ext = std::optional<QJsonObject>;
  using Client = std::shared_ptr<clients::IMClient>;
  using Message = std::shared_ptr<clients::IMMessage>;

  // System emoji travel as the service's text codes. Stickers, invitations and tips are an empty text with their ext.
  static Message sendTextMessageWithString(const QString& text, const QString& toUsername, bool isChatGroup,
                                           bool requireEncryption, const Ext& ext, const Client& client = nullptr);
  // Encoded as JPEG of quality 0.6 into the client's folder of outgoing files, with a small thumbnail;
  // nothing is sent (nil) when the picture cannot be encoded or written.
  static Message sendImageMessageWithImage(const ui::Image::Ptr& image, const QString& toUsername, bool isChatGroup,
                                           bool requireEncryption, const Ext& ext, const Client& client = nullptr);
  static Message sendVoice(const std::shared_ptr<clients::IMVoiceMessageBody>& voice, const QString& toUsername,
                           bool isChatGroup, bool requireEncryption, const Ext& ext, const Client& client = nullptr);
  static Message sendVideo(const std::shared_ptr<clients::IMVideoMessageBody>& video, const QString& toUsername,
                           bool isChatGroup, bool requireEncryption, const Ext& ext, const Client& client = nullptr);
  static Message sendLocationLatitude(double latitude, double longitude, const QString& address,
                                      const QString& toUsername, bool isChatGroup, bool requireEncryption,
                                      const Ext& ext, const Client& client = nullptr);
  static Message sendCustom(const std::shared_ptr<clients::IMCommandMessageBody>& command, const QString& toUsername,
                            bool isChatGroup, bool requireEncryption, const Ext& ext, const Client& client = nullptr);
  static Message sendMessage(const QString& toUsername, const std::shared_ptr<clients::IMMessageBody>& messageBody,
                             bool isChatGroup, bool requireEncryption, const Ext& ext, const Client& client = nullptr);
};
