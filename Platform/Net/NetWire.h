#pragma once

#include "Platform/Foundation/Bundle.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// Qt's network library, with Kerberos, libproxy and the resolver under it (nine libraries), lives in a module of
// its own (Platform/Net/Wire), opened by the first exchange; exchanges go out after the first frame, so a start
// maps and binds none of it. The net layer keeps its logic and drives the module's few objects: a reply of the
// main thread's network manager, a TCP socket, and a blocking exchange on a thread of its own. Errors cross as
// Qt's numbers (QNetworkReply::NetworkError, QAbstractSocket::SocketError). The module links nothing of ours and
// is built with the same compiler and flags, so these types cross as they are.
namespace net {

using HeaderPairs = QList<QPair<QByteArray, QByteArray>>;

// One exchange through the main thread's network manager. Its events run on the main thread; one of them may
// destroy the reply.
class WireReply {
 public:
  struct Events {
    std::function<void()> finished;
    // Only when given: the body is then read as it comes instead of at the end.
    std::function<void()> readyRead;
    std::function<void(qint64 done, qint64 total)> uploaded;
    std::function<void(qint64 done, qint64 total)> downloaded;
  };
  virtual ~WireReply() = default;  // hears nothing more; a running one is aborted; the reply goes on a later turn
  [[nodiscard]] virtual bool isRunning() const = 0;
  virtual void abort() = 0;
  virtual void setReadBufferSize(qint64 size) = 0;
  virtual qint64 read(char* data, qint64 size) = 0;
  [[nodiscard]] virtual QByteArray readAll() = 0;
  // Present once a response came, whatever its status.
  [[nodiscard]] virtual std::optional<int> statusCode() const = 0;
  [[nodiscard]] virtual QUrl url() const = 0;
  [[nodiscard]] virtual HeaderPairs headers() const = 0;
  [[nodiscard]] virtual int error() const = 0;
};

// A TCP connection that no proxy handles, driven by the thread that made it. Its events may run inside
// connectToHost(), and one of them may destroy the socket.
class WireSocket {
 public:
  struct Events {
    std::function<void()> connected;
    std::function<void(qint64 bytes)> bytesWritten;
    std::function<void()> readyRead;
    std::function<void()> disconnected;
    std::function<void(int socketError)> failed;
  };
  virtual ~WireSocket() = default;  // hears nothing more, aborted; the socket goes on a later turn
  virtual void connectToHost(const QString& host, quint16 port) = 0;
  virtual void setLowDelay() = 0;
  virtual qint64 write(const char* data, qint64 size) = 0;
  [[nodiscard]] virtual qint64 bytesToWrite() const = 0;
  [[nodiscard]] virtual qint64 bytesAvailable() const = 0;
  virtual qint64 read(char* data, qint64 size) = 0;
  [[nodiscard]] virtual QByteArray readAll() = 0;
};

// What a blocking exchange brought.
struct WireAnswer {
  bool timedOut = false;
  std::optional<int> statusCode;
  QUrl url;
  HeaderPairs headers;
  QByteArray body;
  int error = 0;
};

class NetWire {
 public:
  virtual ~NetWire() = default;
  // Main thread.
  virtual std::unique_ptr<WireReply> send(const QUrl& url, const QByteArray& method, const HeaderPairs& headers,
                                          const QByteArray& body, WireReply::Events events) = 0;
  // `readBufferSize` 0 holds whatever comes.
  virtual std::unique_ptr<WireSocket> socket(qint64 readBufferSize, WireSocket::Events events) = 0;
  // Whether the manager would send a request for `url` through a proxy.
  [[nodiscard]] virtual bool throughProxy(const QUrl& url) = 0;
  // Any thread but the main one: the exchange runs on a thread of its own, and this waits for it.
  virtual WireAnswer sendAndWait(const QUrl& url, const QByteArray& method, const HeaderPairs& headers,
                                 const QByteArray& body, int timeoutMs) = 0;
  // At the end of a run (main thread): the main manager's replies still running are aborted (they finish), then
  // the managers are deleted with their threads.
  virtual void abortReplies() = 0;
  virtual void deleteManagers() = 0;
};

// The module's one exported function (extern "C").
#define KORRIN_NET_WIRE_ENTRY korrin_net_wire_v1
inline constexpr char kNetWireEntry[] = KORRIN_MODULE_ENTRY_NAME(KORRIN_NET_WIRE_ENTRY);
inline constexpr char kNetWireFileName[] = "libkorrin_net_wire.so";

// The module, opened by the first call on any thread; nullptr when it cannot be (said once on the console).
[[nodiscard]] NetWire* netWire();
// The module if a call opened it already; never opens it (the end of a run that sent nothing).
[[nodiscard]] NetWire* openedNetWire();

}  // namespace net
