#pragma once

#include "Platform/Net/URLRequest.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace net {

class WireSocket;

// One HTTP/1.1 exchange on a connection of its own, driven by the thread it lives on (the main thread).
//
// It exists for large bodies. The network manager hands an upload body to its own thread 16 KB at a time, each
// piece one hand-over between threads, which holds a loopback upload to a few tens of MiB/s; here the body goes to
// the socket in large writes and the kernel paces them. A download into a file streams its reply body to a sink a
// piece at a time from a socket whose buffer holds one piece, so the sender is paced by what the file takes and
// memory never holds more of the body. The request asks the server to close the connection after its reply, so a
// reply ends at its length, its last chunk, or the close.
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
  using SinkBlock = std::function<void(const char* data, qint64 size)>;

  // Whether a request goes this way: plain http with a body of at least this many bytes, no proxy.
  static constexpr qint64 kMinimumBodySize = 64 * 1024;
  [[nodiscard]] static bool suits(const URLRequest& request);
  // Whether a GET whose reply body is streamed can go this way: plain http, no proxy.
  [[nodiscard]] static bool suitsDownload(const URLRequest& request);

  SocketExchange(URLRequest request, ProgressBlock progress, DoneBlock done);
  ~SocketExchange() override;
  SocketExchange(const SocketExchange&) = delete;
  SocketExchange& operator=(const SocketExchange&) = delete;

  // The reply's body goes to `sink` as it arrives instead of into Result::body; `received` hears (bytes so far,
  // bytes expected or -1). Before start().
  void streamBodyTo(SinkBlock sink, ProgressBlock received);

  void start();
  // Ends at once with OperationCanceledError; nothing is reported after that.
  void abort();
  // Aborts every exchange still running (main thread), as deleting the network managers answers their replies:
  // at exit, so no operation waits on a connection nobody will drive again.
  static void abortAll();

 private:
  void feed();
  void readReply();
  void closed();
  // Takes what the socket holds; whether the reply is whole.
  bool takeWhatCame();
  // Reads the head once it is in, then starts on the body; whether the reply is whole already.
  bool parse();
  // Moves the body's bytes the socket holds on, unframed (to the sink, or into Result::body); whether the body is
  // whole.
  bool pump();
  bool consume(const char* data, qint64 size);
  void deliver(const char* data, qint64 size);
  // A body begun with neither a length nor chunks: it ends at the close.
  [[nodiscard]] bool endsAtClose() const { return inBody_ && !chunked_ && bodyLength_ < 0; }
  void finish(QNetworkReply::NetworkError error);

  URLRequest request_;
  ProgressBlock progress_;
  DoneBlock done_;
  std::unique_ptr<WireSocket> socket_;
  QByteArray head_;
  qint64 bodySent_ = 0;  // handed to the socket
  qint64 written_ = 0;   // head and body bytes the socket wrote out
  qint64 reported_ = -1;
  QByteArray in_;
  Result result_;
  bool finished_ = false;
  bool starting_ = false;

  SinkBlock sink_;
  ProgressBlock received_;
  QByteArray piece_;
  bool inBody_ = false;  // the head is in; what follows is the body's
  bool chunked_ = false;
  qint64 bodyLength_ = -1;  // -1: until the close (or the last chunk)
  qint64 bodyReceived_ = 0;
  enum class ChunkState { Size, Data, DataEnd, Trailer };
  ChunkState chunkState_ = ChunkState::Size;
  qint64 chunkLeft_ = 0;
  QByteArray line_;
};

}  // namespace net
