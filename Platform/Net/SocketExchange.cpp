#include "Platform/Net/SocketExchange.h"

#include "Platform/Net/NetWire.h"

#include <QAbstractSocket>

#include <algorithm>
#include <cstring>
#include <set>

namespace net {
namespace {

// Kept queued in the socket at a time: big enough that the kernel, not this loop, sets the pace.
constexpr qint64 kPiece = 1 << 20;

bool hasLineBreak(const QString& text) { return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')); }

QNetworkReply::NetworkError networkErrorFor(int error) {
  switch (static_cast<QAbstractSocket::SocketError>(error)) {
    case QAbstractSocket::ConnectionRefusedError:
      return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
      return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
      return QNetworkReply::TimeoutError;
    case QAbstractSocket::RemoteHostClosedError:
      return QNetworkReply::RemoteHostClosedError;
    default:
      return QNetworkReply::UnknownNetworkError;
  }
}

// Plain http the manager would send without a proxy, with nothing in the method or headers that could end a line.
bool plainRoad(const URLRequest& request) {
  if (request.url().scheme() != QLatin1String("http")) {
    return false;
  }
  // A request that the manager would send through a proxy stays with it.
  NetWire* wire = netWire();
  if (wire == nullptr || wire->throughProxy(request.url())) {
    return false;
  }
  // Method and header text go onto the wire as given here, so anything that could end a line stays with the
  // manager.
  const QString& method = request.httpMethod();
  if (method.isEmpty() || !std::all_of(method.begin(), method.end(),
                                       [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); })) {
    return false;
  }
  return std::none_of(request.allHTTPHeaderFields().begin(), request.allHTTPHeaderFields().end(),
                      [](const auto& header) { return hasLineBreak(header.first) || hasLineBreak(header.second); });
}

}  // namespace

bool SocketExchange::suits(const URLRequest& request) {
  return request.httpBody().size() >= kMinimumBodySize && plainRoad(request);
}

bool SocketExchange::suitsDownload(const URLRequest& request) {
  return request.httpMethod() == QLatin1String("GET") && plainRoad(request);
}

void SocketExchange::streamBodyTo(SinkBlock sink, ProgressBlock received) {
  sink_ = std::move(sink);
  received_ = std::move(received);
}

namespace {
// The exchanges alive, all on the main thread.
std::set<SocketExchange*>& liveExchanges() {
  static std::set<SocketExchange*> live;
  return live;
}
}  // namespace

SocketExchange::SocketExchange(URLRequest request, ProgressBlock progress, DoneBlock done)
    : request_(std::move(request)), progress_(std::move(progress)), done_(std::move(done)) {
  liveExchanges().insert(this);
}

void SocketExchange::abortAll() {
  // An answer may end other exchanges or start new ones: take them one at a time from a copy.
  const std::set<SocketExchange*> running = liveExchanges();
  for (SocketExchange* exchange : running) {
    if (liveExchanges().count(exchange) != 0) {
      exchange->abort();
    }
  }
}

SocketExchange::~SocketExchange() {
  liveExchanges().erase(this);
  finished_ = true;
  socket_.reset();  // hears nothing more, aborted
}

void SocketExchange::start() {
  const QUrl& url = request_.url();
  QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
  if (target.isEmpty()) {
    target = "/";
  }
  if (url.hasQuery()) {
    target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
  }
  QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
  if (host.contains(':')) {
    host = '[' + host + ']';
  }
  if (url.port() != -1) {
    host += ':' + QByteArray::number(url.port());
  }
  head_ = request_.httpMethod().toUtf8() + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  bool hasType = false;
  for (const auto& [field, value] : request_.allHTTPHeaderFields()) {
    const QByteArray name = field.toUtf8();
    // Framing and the connection are this exchange's to state.
    static const QList<QByteArray> own = {"host", "content-length", "connection", "transfer-encoding", "expect"};
    if (own.contains(name.toLower())) {
      continue;
    }
    hasType = hasType || name.compare("content-type", Qt::CaseInsensitive) == 0;
    head_ += name + ": " + value.toUtf8() + "\r\n";
  }
  // A GET states no body, as the manager sends it.
  if (request_.httpMethod() != QLatin1String("GET") || !request_.httpBody().isEmpty()) {
    if (!hasType) {
      head_ += "Content-Type: application/x-www-form-urlencoded\r\n";  // what the manager sends in its place
    }
    head_ += "Content-Length: " + QByteArray::number(request_.httpBody().size()) + "\r\n";
  }
  head_ += "Connection: close\r\n\r\n";

  NetWire* wire = netWire();
  if (wire == nullptr) {
    starting_ = true;
    finish(QNetworkReply::UnknownNetworkError);
    starting_ = false;
    return;
  }
  WireSocket::Events events;
  events.connected = [this] {
    socket_->setLowDelay();
    socket_->write(head_.constData(), head_.size());
    feed();
  };
  events.bytesWritten = [this](qint64 bytes) {
    written_ += bytes;
    const qint64 total = request_.httpBody().size();
    const qint64 sent = std::clamp<qint64>(written_ - head_.size(), 0, total);
    if (sent != reported_ && sent > 0) {
      reported_ = sent;
      if (progress_) {
        progress_(sent, total);
      }
    }
    if (!finished_) {
      feed();
    }
  };
  events.readyRead = [this] { readReply(); };
  events.disconnected = [this] { closed(); };
  events.failed = [this](int error) {
    if (finished_ || error == QAbstractSocket::RemoteHostClosedError) {
      return;  // the close itself decides
    }
    // A server may answer and close before it read the whole body (a refusal): its reply still counts. A body
    // streamed to a file must have come to its end.
    const bool whole = takeWhatCame();
    if (finished_) {
      return;
    }
    finish(whole || (!sink_ && endsAtClose()) ? QNetworkReply::NoError : networkErrorFor(error));
  };
  // With a sink the socket stops taking bytes from the kernel once it holds a piece, and TCP holds the sender back.
  socket_ = wire->socket(sink_ ? kPiece : 0, std::move(events));
  starting_ = true;
  socket_->connectToHost(url.host(), static_cast<quint16>(url.port(80)));
  starting_ = false;
}

void SocketExchange::abort() { finish(QNetworkReply::OperationCanceledError); }

void SocketExchange::feed() {
  const QByteArray& body = request_.httpBody();
  while (socket_ && bodySent_ < body.size() && socket_->bytesToWrite() < kPiece) {
    const qint64 n = std::min<qint64>(kPiece, body.size() - bodySent_);
    const qint64 taken = socket_->write(body.constData() + bodySent_, n);
    if (taken <= 0) {
      return;
    }
    bodySent_ += taken;
  }
}

void SocketExchange::readReply() {
  if (finished_ || !socket_) {
    return;
  }
  if (takeWhatCame()) {
    finish(QNetworkReply::NoError);
  }
}

void SocketExchange::closed() {
  if (finished_) {
    return;
  }
  const bool whole = takeWhatCame();
  if (finished_) {
    return;
  }
  if (whole || endsAtClose()) {
    finish(QNetworkReply::NoError);
  } else {
    finish(QNetworkReply::RemoteHostClosedError);
  }
}

bool SocketExchange::takeWhatCame() {
  if (inBody_) {
    return pump();
  }
  if (socket_) {
    in_ += socket_->readAll();
  }
  return parse();
}

bool SocketExchange::pump() {
  while (!finished_ && socket_ && socket_->bytesAvailable() > 0) {
    const qint64 read = socket_->read(piece_.data(), piece_.size());
    if (read <= 0) {
      break;
    }
    if (consume(piece_.constData(), read)) {
      return true;
    }
  }
  return false;
}

bool SocketExchange::consume(const char* data, qint64 size) {
  if (!chunked_) {
    const qint64 take = bodyLength_ < 0 ? size : std::min(size, bodyLength_ - bodyReceived_);
    deliver(data, take);
    return bodyLength_ >= 0 && bodyReceived_ == bodyLength_;
  }
  while (size > 0 && !finished_) {
    if (chunkState_ == ChunkState::Data) {
      const qint64 take = std::min(size, chunkLeft_);
      deliver(data, take);
      data += take;
      size -= take;
      chunkLeft_ -= take;
      if (chunkLeft_ == 0) {
        chunkState_ = ChunkState::DataEnd;
      }
      continue;
    }
    // Size lines, the break after each chunk's data and the trailer come a line at a time.
    const auto* end = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(size)));
    const qint64 take = end != nullptr ? end - data + 1 : size;
    line_.append(data, take);
    data += take;
    size -= take;
    if (line_.size() > 8192) {
      finish(QNetworkReply::ProtocolFailure);
      return false;
    }
    if (end == nullptr) {
      break;
    }
    const QByteArray line = line_.trimmed();
    line_.clear();
    if (chunkState_ == ChunkState::Size) {
      bool ok = false;
      chunkLeft_ = line.split(';').first().trimmed().toLongLong(&ok, 16);
      if (!ok || chunkLeft_ < 0) {
        finish(QNetworkReply::ProtocolFailure);
        return false;
      }
      chunkState_ = chunkLeft_ == 0 ? ChunkState::Trailer : ChunkState::Data;
    } else if (chunkState_ == ChunkState::DataEnd) {
      if (!line.isEmpty()) {
        finish(QNetworkReply::ProtocolFailure);
        return false;
      }
      chunkState_ = ChunkState::Size;
    } else if (line.isEmpty()) {
      return true;  // the trailer's end
    }
  }
  return false;
}

void SocketExchange::deliver(const char* data, qint64 size) {
  if (size <= 0) {
    return;
  }
  if (sink_) {
    sink_(data, size);
  } else {
    result_.body.append(data, size);
  }
  bodyReceived_ += size;
  if (received_) {
    received_(bodyReceived_, chunked_ ? -1 : bodyLength_);
  }
}

bool SocketExchange::parse() {
  while (true) {
    const qsizetype headEnd = in_.indexOf("\r\n\r\n");
    if (headEnd < 0) {
      return false;
    }
    const QList<QByteArray> lines = in_.left(headEnd).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    bool ok = false;
    const int status = statusLine.size() >= 2 ? statusLine[1].toInt(&ok) : 0;
    if (!statusLine.first().startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
      finish(QNetworkReply::ProtocolFailure);
      return false;
    }
    if (status < 200) {
      in_.remove(0, headEnd + 4);  // an interim answer; the real one follows
      continue;
    }
    result_.statusCode = status;
    result_.headers.clear();
    qint64 length = -1;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      if (colon <= 0) {
        continue;
      }
      const QByteArray name = line.left(colon).trimmed();
      const QByteArray value = line.mid(colon + 1).trimmed();
      result_.headers.append({name, value});
      if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
        length = value.toLongLong(&ok);
        if (!ok || length < 0) {
          finish(QNetworkReply::ProtocolFailure);
          return false;
        }
      } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
        chunked = value.toLower().contains("chunked");
      }
    }
    const qsizetype bodyStart = headEnd + 4;
    if (request_.httpMethod() == QLatin1String("HEAD") || status == 204 || status == 304) {
      result_.body.clear();
      return true;
    }
    // The body, however it is framed, is taken a piece at a time from here on.
    inBody_ = true;
    chunked_ = chunked;
    bodyLength_ = chunked ? -1 : length;
    result_.body.clear();
    piece_.resize(kPiece);
    const QByteArray early = in_.mid(bodyStart);
    in_.clear();
    return consume(early.constData(), early.size()) || (!finished_ && pump());
  }
}

void SocketExchange::finish(QNetworkReply::NetworkError error) {
  if (finished_) {
    return;
  }
  finished_ = true;
  result_.error = error;
  // An aborted reply is reported as the manager reports one; a reply that broke its own framing is no reply.
  if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::ProtocolFailure) {
    result_.statusCode.reset();
  }
  if (socket_) {
    socket_.reset();  // hears nothing more, aborted
  }
  if (auto done = std::move(done_)) {
    if (starting_) {
      // Never from inside start(): the caller is not ready for the end yet.
      QMetaObject::invokeMethod(
          this, [done, result = result_] { done(result); }, Qt::QueuedConnection);
    } else {
      done(result_);
    }
  }
}

}  // namespace net
