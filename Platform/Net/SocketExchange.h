#pragma once

#include "Platform/Net/URLRequest.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <functional>
#include <optional>

class QTcpSocket;

namespace net {

// One HTTP/1.1 exchange on a connection of its own, driven by the thread it lives on (the main thread).
//
// It exists for large request bodies: the network manager hands an upload body to its own thread 16 KB at a
// time, each piece one hand-over between threads, which holds a loopback upload to a few tens of MiB/s. Here
// the body goes to the socket in large writes and the kernel paces them. The request asks the server to close
// the connection after its reply, so a reply ends at its length, its last chunk, or the close.
class SocketExchange final : public QObject {
 public:
  struct Result {
    // Present once a whole status line and header block arrived.
    std::optional<int> statusCode;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // NoError only for a complete reply.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
  };
  using ProgressBlock = std::function<void(qint64 sent, qint64 total)>;
  using DoneBlock = std::function<void(const Result& result)>;

  // Whether a request goes this way: plain http with a body of at least this many bytes, no proxy.
  static constexpr qint64 kMinimumBodySize = 64 * 1024;
  [[nodiscard]] static bool suits(const URLRequest& request);

  SocketExchange(URLRequest request, ProgressBlock progress, DoneBlock done);
  ~SocketExchange() override;
  SocketExchange(const SocketExchange&) = delete;
  SocketExchange& operator=(const SocketExchange&) = delete;

  void start();
  // Ends at once with OperationCanceledError; nothing is reported after that.
  void abort();

 private:
  void feed();
  void readReply();
  void closed();
  // Whether the bytes so far hold a whole reply; fills result_ when they do.
  bool parse(bool atClose);
  void finish(QNetworkReply::NetworkError error);

  URLRequest request_;
  ProgressBlock progress_;
  DoneBlock done_;
  QPointer<QTcpSocket> socket_;
  QByteArray head_;
  qint64 bodySent_ = 0;  // handed to the socket
  qint64 written_ = 0;   // head and body bytes the socket wrote out
  qint64 reported_ = -1;
  QByteArray in_;
  Result result_;
  bool finished_ = false;
  bool starting_ = false;
};

}  // namespace net
