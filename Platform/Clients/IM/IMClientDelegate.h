#pragma once

#include "Platform/Clients/IM/IMMessage.h"
#include "Platform/Foundation/Error.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace clients {

enum class IMConnectionState { Connected = 0, Disconnected = 1 };

// A delivery or read receipt from the other phone for one of our messages.
struct IMReceipt {
  QString chatId;  // the message id
  QString from;
  QString to;
  QString conversationChatter;
  qint64 timestamp = 0;  // ms, when it arrived
};

// What the client tells its receivers, always on the main thread and never from inside the protocol library:
// every call is a run-loop entry of its own, in the order the events happened. Every operation is optional.
class IMClientDelegate {
 public:
  virtual ~IMClientDelegate() = default;

  using Message = std::shared_ptr<IMMessage>;
  using Messages = std::vector<Message>;
  using OptionalError = std::optional<fnd::Error>;

  virtual void didConnectionStateChanged(IMConnectionState state) {}
  virtual void willAutoReconnect() {}
  virtual void didAutoReconnectFinished(const OptionalError& error) {}
  // The server took the message (no error), or it could not be sent.
  virtual void didSendMessage(const Message& message, const OptionalError& error) {}
  // An attachment fetch ended (its download states say how); progress runs from 0 to 1 while it goes.
  virtual void didMessageAttachmentsStatusChanged(const Message& message, const OptionalError& error) {}
  virtual void didFetchingMessageAttachments(const Message& message, double progress) {}
  virtual void didReceiveMessage(const Message& message) {}
  virtual void didReceiveCmdMessage(const Message& message) {}
  virtual void willReceiveOfflineMessages() {}
  // Each after login, once the server handed over what it kept (possibly nothing), in the order it arrived.
  virtual void didFinishedReceiveOfflineMessages(const Messages& messages) {}
  virtual void didFinishedReceiveOfflineCmdMessages(const Messages& messages) {}
  virtual void didReceiveHasReadResponse(const IMReceipt& receipt) {}
  virtual void didReceiveHasDeliveredResponse(const IMReceipt& receipt) {}
  // The system cut a voice recording off; it was cancelled.
  virtual void didInterruptionRecordAudio() {}
};

}  // namespace clients
