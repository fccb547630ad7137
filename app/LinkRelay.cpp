#include "app/LinkRelay.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>

#include <cstdlib>

namespace {

bool routedScheme(const QString& scheme) {
  static const QStringList schemes{LinkRelay::kAppScheme,         QStringLiteral("omeladao"), QStringLiteral("viderodazizi"),
                                   QStringLiteral("browser"),     QStringLiteral("http"),     QStringLiteral("https")};
  return schemes.contains(scheme);
}

}  // namespace

std::optional<QUrl> LinkRelay::checkedLink(const QString& text) {
  if (text.isEmpty() || text.toUtf8().size() > kMaxLinkBytes) return std::nullopt;
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return std::nullopt;
  }
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
  if (url.scheme() != url.scheme().toLower() || !routedScheme(url.scheme())) return std::nullopt;
  return url;
}

QString LinkRelay::socketPathFor(const QString& dataFolder) {
  const QString folder = QDir(dataFolder).absolutePath();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0' || !QDir(QString::fromLocal8Bit(runtime)).exists()) {
    return folder + QStringLiteral("/link.socket");
  }
  // A socket path is short (108 bytes): the folder is named by a digest.
  const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  return QString::fromLocal8Bit(runtime) + QStringLiteral("/korrin-") + QString::fromLatin1(digest) +
         QStringLiteral(".socket");
}

LinkRelay::SendResult LinkRelay::send(const QString& socketPath, const QUrl& link, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(timeoutMs)) return SendResult::NoInstance;
  socket.write(link.toString(QUrl::FullyEncoded).toUtf8() + '\n');
  if (!socket.waitForBytesWritten(timeoutMs)) return SendResult::NoInstance;
  QByteArray answer;
  while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs)) answer += socket.readAll();
  if (answer.isEmpty()) return SendResult::NoInstance;
  return answer.startsWith("ok\n") ? SendResult::Routed : SendResult::Refused;
}

bool LinkRelay::listen(const QString& socketPath, Handler handler) {
  close();
  {
    // A live instance answers; a socket file nobody answers is left from a crash and may go.
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(200)) return false;
  }
  QLocalServer::removeServer(socketPath);
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(socketPath)) return false;
  handler_ = std::move(handler);
  QLocalServer* raw = server.get();
  QObject::connect(raw, &QLocalServer::newConnection, raw, [this, raw] {
    while (QLocalSocket* socket = raw->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (socket->property("answered").toBool()) return;
        QByteArray line = socket->peek(kMaxLinkBytes + 2);
        const auto end = line.indexOf('\n');
        if (end < 0 && line.size() <= kMaxLinkBytes) return;  // more to come
        socket->setProperty("answered", true);
        const auto link = end < 0 ? std::nullopt : checkedLink(QString::fromUtf8(line.left(end)));
        const bool taken = link && handler_ && handler_(*link);
        socket->write(taken ? "ok\n" : "refused\n");
        socket->disconnectFromServer();
      });
    }
  });
  server_ = std::move(server);
  return true;
}

void LinkRelay::close() {
  if (server_) server_->close();
  server_.reset();
}

LinkRelay::~LinkRelay() { close(); }
