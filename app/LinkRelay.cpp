#include "app/LinkRelay.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool addressOf(const QByteArray& path, sockaddr_un* address, socklen_t* length) {
  if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof(address->sun_path)) return false;
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.constData(), static_cast<size_t>(path.size()));
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(path.size()) + 1);
  return true;
}

// Whether `fd` is ready for `events` (or failed, which the next call reports) before the deadline.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
  while (true) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(deadline.remainingTime()));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// A connection to whoever listens at `path`, or -1 when nobody answers before the deadline.
int connectTo(const QString& path, const QDeadlineTimer& deadline) {
  sockaddr_un address{};
  socklen_t length = 0;
  if (!addressOf(QFile::encodeName(path), &address, &length)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    // A listener whose queue is full takes the connection once it accepts the ones before.
    if (errno == EINTR) continue;
    if (errno != EAGAIN || deadline.hasExpired()) {
      ::close(fd);
      return -1;
    }
    ::usleep(5000);
  }
  return fd;
}

struct Closing {
  int fd;
  ~Closing() { ::close(fd); }
};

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

LinkRelay::SendResult LinkRelay::send(const QString& socketPath, const QUrl& link, int timeoutMs,
                                      int answerTimeoutMs) {
  const int fd = connectTo(socketPath, QDeadlineTimer(timeoutMs));
  if (fd < 0) return SendResult::NoInstance;
  const Closing closing{fd};
  const QByteArray line = link.toString(QUrl::FullyEncoded).toUtf8() + '\n';
  const QDeadlineTimer writing(timeoutMs);
  for (qsizetype sent = 0; sent < line.size();) {
    const ssize_t n = ::send(fd, line.constData() + sent, static_cast<size_t>(line.size() - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += n;
    } else if (n < 0 && errno != EINTR && (errno != EAGAIN || !waitFor(fd, POLLOUT, writing))) {
      return SendResult::NoInstance;
    }
  }
  // The instance answers once it has routed the link.
  const QDeadlineTimer answering(answerTimeoutMs);
  QByteArray answer;
  while (!answer.contains('\n')) {
    char piece[64];
    const ssize_t n = ::recv(fd, piece, sizeof(piece), 0);
    if (n > 0) {
      answer.append(piece, n);
    } else if (n == 0 || (errno != EINTR && (errno != EAGAIN || !waitFor(fd, POLLIN, answering)))) {
      break;
    }
  }
  if (answer.isEmpty()) return SendResult::NoInstance;
  return answer.startsWith("ok\n") ? SendResult::Routed : SendResult::Refused;
}

struct LinkRelay::Caller {
  std::unique_ptr<QSocketNotifier> notifier;
  QByteArray line;
};

bool LinkRelay::listen(const QString& socketPath, Handler handler) {
  close();
  // A live instance answers; a socket file nobody answers is left from a crash and may go.
  if (const int probe = connectTo(socketPath, QDeadlineTimer(200)); probe >= 0) {
    ::close(probe);
    return false;
  }
  const QByteArray path = QFile::encodeName(socketPath);
  ::unlink(path.constData());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // Bound in a folder only the user may enter and moved into place once the socket is the user's alone, so nobody
  // else connects in between; where that folder's path would be too long for a socket, bound in place.
  QByteArray folder = QFile::encodeName(QFileInfo(socketPath).absolutePath()) + "/.korrin-link-XXXXXX";
  const QByteArray staged = folder + "/s";
  sockaddr_un address{};
  socklen_t length = 0;
  const bool staging = addressOf(staged, &address, &length) && ::mkdtemp(folder.data()) != nullptr;
  const QByteArray bound = staging ? folder + "/s" : path;
  const bool listening = addressOf(bound, &address, &length) &&
                         ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                         ::chmod(bound.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, 16) == 0 &&
                         (!staging || ::rename(bound.constData(), path.constData()) == 0);
  if (staging) {
    ::unlink(bound.constData());
    ::rmdir(folder.constData());
  }
  if (!listening) {
    ::close(fd);
    return false;
  }
  listener_ = fd;
  path_ = socketPath;
  handler_ = std::move(handler);
  listening_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(listening_.get(), &QSocketNotifier::activated, listening_.get(), [this] { accept(); });
  return true;
}

void LinkRelay::accept() {
  while (true) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    auto caller = std::make_unique<Caller>();
    caller->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(caller->notifier.get(), &QSocketNotifier::activated, caller->notifier.get(),
                     [this, fd] { read(fd); });
    callers_[fd] = std::move(caller);
  }
}

void LinkRelay::read(int fd) {
  const auto found = callers_.find(fd);
  if (found == callers_.end()) return;
  QByteArray& line = found->second->line;
  while (!line.contains('\n') && line.size() <= kMaxLinkBytes) {
    char piece[1024];
    const ssize_t n = ::recv(fd, piece, sizeof(piece), 0);
    if (n > 0) {
      line.append(piece, n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return;  // more to come
    } else {
      drop(fd);  // gone before a whole line
      return;
    }
  }
  // One answer a connection; a line longer than any link is refused without waiting for its end.
  found->second->notifier->setEnabled(false);
  const auto end = line.left(kMaxLinkBytes + 2).indexOf('\n');
  const auto link = end < 0 ? std::nullopt : checkedLink(QString::fromUtf8(line.left(end)));
  const bool taken = link && handler_ && handler_(*link);
  // The handler may have closed the relay.
  if (callers_.count(fd) == 0) return;
  const char* answer = taken ? "ok\n" : "refused\n";
  (void)::send(fd, answer, std::strlen(answer), MSG_NOSIGNAL);
  drop(fd);
}

void LinkRelay::drop(int fd) {
  const auto found = callers_.find(fd);
  if (found == callers_.end()) return;
  // Called from the notifier's own signal: it goes once that returns.
  found->second->notifier->setEnabled(false);
  found->second->notifier.release()->deleteLater();
  callers_.erase(found);
  ::close(fd);
}

void LinkRelay::close() {
  for (auto& [fd, caller] : callers_) {
    caller->notifier.reset();
    ::close(fd);
  }
  callers_.clear();
  if (listener_ < 0) return;
  listening_.reset();
  ::close(listener_);
  listener_ = -1;
  ::unlink(QFile::encodeName(path_).constData());
}

LinkRelay::LinkRelay() = default;

LinkRelay::~LinkRelay() { close(); }
