// The network module: Qt's network library behind the net layer, opened by the program at its first exchange
// (Platform/Net/NetWire).
#include "Platform/Net/NetWire.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <thread>
#include <vector>

namespace net {

namespace {

// Made on first use. The QPointer turns null when the manager is deleted, by the application
// object or by deleteManagers(), and the next call then makes a new one.
QNetworkAccessManager& mainNetworkManager() {
  // Owned by the application object so it goes away with the event loop it lives on.
  static QPointer<QNetworkAccessManager> manager;
  if (manager.isNull()) {
    manager = new QNetworkAccessManager(QCoreApplication::instance());
  }
  return *manager;
}

// Serves both the main manager and the worker's own in sendAndWait(); the manager must belong to
// the calling thread.
QNetworkReply* sendThrough(QNetworkAccessManager& manager, const QUrl& url, const QByteArray& method,
                           const HeaderPairs& headers, const QByteArray& body) {
  QNetworkRequest request(url);
  for (const auto& [field, value] : headers) {
    request.setRawHeader(field, value);
  }
  // The comparison is case-sensitive, so methods must come in upper case. GET and HEAD drop the
  // body; any other method, POST and PUT included, sends it.
  if (method == "GET") {
    return manager.get(request);
  }
  if (method == "HEAD") {
    return manager.head(request);
  }
  return manager.sendCustomRequest(request, method, body);
}

// The attribute stays invalid until a status line has come in, so nullopt means that no HTTP
// response arrived.
std::optional<int> statusOf(const QNetworkReply& reply) {
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  return status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt;
}

// The connections a wrapper made; each closure holds its own copy of the event, so an event that destroys the
// wrapper returns safely.
class Hearing {
 public:
  void add(QMetaObject::Connection connection) { connections_.push_back(std::move(connection)); }
  // Cuts the stored connections alone; others made on the same object, by Qt or by other code,
  // stay.
  void stop() {
    for (const auto& connection : connections_) {
      QObject::disconnect(connection);
    }
    connections_.clear();
  }

 private:
  std::vector<QMetaObject::Connection> connections_;
};

// Owns a reply that its manager may delete first. The QPointer notices that, and from then on the
// methods answer with neutral values: not running, -1 from read(), empty data.
class QtWireReply final : public WireReply {
 public:
  // The reply is also the context object of each connection, so the closures go away with it.
  QtWireReply(QNetworkReply* reply, Events events) : reply_(reply) {
    if (events.finished) {
      hearing_.add(QObject::connect(reply, &QNetworkReply::finished, reply, events.finished));
    }
    if (events.readyRead) {
      hearing_.add(QObject::connect(reply, &QNetworkReply::readyRead, reply, events.readyRead));
    }
    if (events.uploaded) {
      hearing_.add(QObject::connect(reply, &QNetworkReply::uploadProgress, reply, events.uploaded));
    }
    if (events.downloaded) {
      hearing_.add(QObject::connect(reply, &QNetworkReply::downloadProgress, reply, events.downloaded));
    }
  }
  ~QtWireReply() override {
    // Hearing stops before abort(), because abort() emits finished at once and the callback would
    // run while this wrapper is being destroyed.
    hearing_.stop();
    if (!reply_.isNull()) {
      if (reply_->isRunning()) {
        reply_->abort();
      }
      // Deleted later, not here, since this destructor may be running inside one of the reply's
      // own signals.
      reply_->deleteLater();
    }
  }
  QtWireReply(const QtWireReply&) = delete;
  QtWireReply& operator=(const QtWireReply&) = delete;

  bool isRunning() const override { return !reply_.isNull() && reply_->isRunning(); }
  void abort() override {
    // Unlike the destructor, this leaves the connections in place, so the finished callback runs
    // within the call. No member may be touched after it.
    if (QNetworkReply* reply = reply_.data()) {
      reply->abort();  // may end this wrapper
    }
  }
  void setReadBufferSize(qint64 size) override {
    if (!reply_.isNull()) {
      reply_->setReadBufferSize(size);
    }
  }
  qint64 read(char* data, qint64 size) override { return reply_.isNull() ? -1 : reply_->read(data, size); }
  QByteArray readAll() override { return reply_.isNull() ? QByteArray() : reply_->readAll(); }
  std::optional<int> statusCode() const override {
    return reply_.isNull() ? std::nullopt : statusOf(*reply_);
  }
  QUrl url() const override { return reply_.isNull() ? QUrl() : reply_->url(); }
  HeaderPairs headers() const override { return reply_.isNull() ? HeaderPairs() : reply_->rawHeaderPairs(); }
  int error() const override {
    // A reply that is gone counts as cancelled.
    return reply_.isNull() ? QNetworkReply::OperationCanceledError : static_cast<int>(reply_->error());
  }

 private:
  QPointer<QNetworkReply> reply_;
  Hearing hearing_;
};

class QtWireSocket final : public WireSocket {
 public:
  QtWireSocket(qint64 readBufferSize, Events events) : socket_(new QTcpSocket) {
    QTcpSocket* socket = socket_.data();
    // Connects directly even when the application has a proxy set; throughProxy() lets a caller
    // find out beforehand whether an address needs one.
    socket->setProxy(QNetworkProxy::NoProxy);
    // Zero keeps Qt's unlimited buffer. With a limit the socket stops reading while the buffer is
    // full, and TCP then slows the sender down.
    if (readBufferSize > 0) {
      socket->setReadBufferSize(readBufferSize);
    }
    if (events.connected) {
      hearing_.add(QObject::connect(socket, &QTcpSocket::connected, socket, events.connected));
    }
    if (events.bytesWritten) {
      hearing_.add(QObject::connect(socket, &QTcpSocket::bytesWritten, socket, events.bytesWritten));
    }
    if (events.readyRead) {
      hearing_.add(QObject::connect(socket, &QTcpSocket::readyRead, socket, events.readyRead));
    }
    if (events.disconnected) {
      hearing_.add(QObject::connect(socket, &QTcpSocket::disconnected, socket, events.disconnected));
    }
    if (events.failed) {
      // The number passed on is a QAbstractSocket::SocketError, not the
      // QNetworkReply::NetworkError that WireReply::error() gives, so the two must not be
      // compared.
      hearing_.add(QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                                    [failed = events.failed](QAbstractSocket::SocketError error) {
                                      failed(static_cast<int>(error));
                                    }));
    }
  }
  ~QtWireSocket() override {
    // The same order as in QtWireReply: abort() can emit disconnected, which must no longer reach
    // the callbacks.
    hearing_.stop();
    if (!socket_.isNull()) {
      socket_->abort();
      socket_->deleteLater();
    }
  }
  QtWireSocket(const QtWireSocket&) = delete;
  QtWireSocket& operator=(const QtWireSocket&) = delete;

  void connectToHost(const QString& host, quint16 port) override {
    socket_->connectToHost(host, port);  // may end this wrapper
  }
  void setLowDelay() override {
    if (!socket_.isNull()) {
      // Turns off Nagle's algorithm, so a short last write is not held back until earlier data is
      // acknowledged.
      socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
  }
  qint64 write(const char* data, qint64 size) override { return socket_.isNull() ? -1 : socket_->write(data, size); }
  qint64 bytesToWrite() const override { return socket_.isNull() ? 0 : socket_->bytesToWrite(); }
  qint64 bytesAvailable() const override { return socket_.isNull() ? 0 : socket_->bytesAvailable(); }
  qint64 read(char* data, qint64 size) override { return socket_.isNull() ? -1 : socket_->read(data, size); }
  QByteArray readAll() override { return socket_.isNull() ? QByteArray() : socket_->readAll(); }

 private:
  QPointer<QTcpSocket> socket_;
  Hearing hearing_;
};

class QtNetWire final : public NetWire {
 public:
  std::unique_ptr<WireReply> send(const QUrl& url, const QByteArray& method, const HeaderPairs& headers,
                                  const QByteArray& body, WireReply::Events events) override {
    return std::make_unique<QtWireReply>(sendThrough(mainNetworkManager(), url, method, headers, body),
                                         std::move(events));
  }

  std::unique_ptr<WireSocket> socket(qint64 readBufferSize, WireSocket::Events events) override {
    return std::make_unique<QtWireSocket>(readBufferSize, std::move(events));
  }

  bool throughProxy(const QUrl& url) override {
    const auto proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    // The list comes in order of preference, so its first entry decides; an empty list means a
    // direct connection.
    return !proxies.isEmpty() && proxies.first().type() != QNetworkProxy::NoProxy;
  }

  // The transfer turns the worker's event loop while the caller sits in join(), so no event of the
  // caller's thread is handled meanwhile. Capturing by reference works because join() returns only
  // after the worker is done with the locals.
  WireAnswer sendAndWait(const QUrl& url, const QByteArray& method, const HeaderPairs& headers,
                         const QByteArray& body, int timeoutMs) override {
    WireAnswer answer;
    // The worker owns every Qt object it makes; they die with its event loop before the join.
    std::thread worker([&] {
      QNetworkAccessManager manager;
      // Declared after the manager, so it is destroyed first; the other way round the manager
      // would delete the reply as its child and the unique_ptr would delete it again.
      std::unique_ptr<QNetworkReply> reply(sendThrough(manager, url, method, headers, body));
      QEventLoop loop;
      QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
      QTimer timer;
      timer.setSingleShot(true);
      QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        // Set before abort(), which emits finished and so quits the loop. The reply's own error
        // then reads as cancelled, and this flag alone tells a time-out from that.
        answer.timedOut = true;
        reply->abort();
      });
      timer.start(timeoutMs);
      // finished is emitted once, so a loop entered after it would not be ended by the reply.
      if (!reply->isFinished()) {
        loop.exec();
      }
      answer.statusCode = statusOf(*reply);
      answer.error = static_cast<int>(reply->error());
      if (answer.statusCode) {
        // The reply's address can differ from the one asked for when Qt followed a redirect.
        answer.url = reply->url();
        answer.headers = reply->rawHeaderPairs();
        answer.body = reply->readAll();
      }
    });
    worker.join();
    return answer;
  }

  void abortReplies() override {
    if (auto* app = QCoreApplication::instance()) {
      // Finds the replies below the main manager, a child of the application; the worker's manager
      // in sendAndWait() has no parent and is not reached. Callbacks run inside abort() and may
      // drop other wrappers, whose deleteLater() keeps the replies in this list until the event
      // loop turns.
      for (auto* reply : app->findChildren<QNetworkReply*>()) {
        if (reply->isRunning()) {
          reply->abort();
        }
      }
    }
  }

  void deleteManagers() override {
    if (auto* app = QCoreApplication::instance()) {
      // Wrappers that outlive their manager see a null QPointer afterwards and give their neutral
      // answers.
      for (auto* manager : app->findChildren<QNetworkAccessManager*>()) {
        delete manager;  // aborts and deletes its replies
      }
    }
  }
};

}  // namespace

}  // namespace net

// The module is built with hidden visibility: this is all it shows.
extern "C" __attribute__((visibility("default"))) net::NetWire* KORRIN_NET_WIRE_ENTRY() {
  // The caller gets a pointer to a static object and must not delete it. C linkage keeps the
  // symbol's name unmangled, so it can be looked up by that name.
  static net::QtNetWire wire;
  return &wire;
}
