#include "Platform/Clients/IM/IMClient.h"

#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Clients/IM/IMDeviceManager.h"
#include "Platform/Clients/IM/IMFileMessageBody.h"
#include "Platform/Clients/IM/IMVisualMessageBody.h"
#include "Platform/Clients/IM/IMMessageCodec.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/WireLibraries.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/WeakGuard.h"
#include "Platform/Media/VideoThumbnail.h"
#include "Platform/Net/HttpOperation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <strophe.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <ctime>
#include <map>
#include <mutex>

Q_LOGGING_CATEGORY(lcIM, "korrin.im")

namespace clients {
namespace {

// Our payload: the bodies and the ext as JSON texts, so any value the phones put there travels unchanged.
constexpr const char* kPayloadNs = "urn:korrin:im:1";
constexpr const char* kReceiptsNs = "urn:xmpp:receipts";
constexpr const char* kMarkersNs = "urn:xmpp:chat-markers:0";
constexpr const char* kDelayNs = "urn:xmpp:delay";
constexpr const char* kHintsNs = "urn:xmpp:hints";
constexpr const char* kPingNs = "urn:xmpp:ping";
constexpr const char* kUploadNs = "urn:xmpp:http:upload:0";
constexpr const char* kArchiveNs = "urn:xmpp:mam:2";
constexpr const char* kPagingNs = "http://jabber.org/protocol/rsm";
constexpr const char* kForwardNs = "urn:xmpp:forward:0";
constexpr const char* kStanzaIdNs = "urn:xmpp:sid:0";
// Ping ids: a ping's answer comes after everything the server did with what we sent before it.
const QString kAckPrefix = QStringLiteral("ack:");
const QString kOfflineMarkPrefix = QStringLiteral("offline:");
const QString kSlotPrefix = QStringLiteral("slot:");
const QString kArchivePrefix = QStringLiteral("archive:");
// The server's own limit on one page of its archive.
constexpr int kArchivePage = 50;
// The mark of an archive that held nothing of this user's when this phone first asked.
const QString kArchiveStart = QStringLiteral("*");
// libstrophe keeps time for its own timers on the real clock. It has them only while a session is being set up
// (the connect, each step of the stream's negotiation) or closed (the disconnect's grace): then it is run at this
// pace. An established session has none, so it is woken only by its socket and by what we queue.
constexpr int kLibraryPulseMs = 100;
// Runs of the library in one pump before it lets the loop turn; one more pump follows on the next turn.
constexpr int kRunsPerPump = 32;
constexpr double kReconnectDelays[] = {0, 1, 2, 4, 8, 16, 30};
constexpr qsizetype kMaxIdLength = 128;
// A video's still: the width bubbles ask for, and its JPEG quality.
constexpr int kVideoStillWidth = 250;
constexpr double kVideoStillQuality = 0.7;

fnd::Error makeError(IMErrorCode code, const QString& text) {
  return fnd::Error{IMClient::kErrorDomain, static_cast<long long>(code), {{fnd::kLocalizedDescriptionKey, text}}};
}

qint64 nowMs() { return static_cast<qint64>(std::llround(fnd::Clock::now() * 1000.0)); }

// The protocol library writes to its socket without MSG_NOSIGNAL, so a write after the server went away raises
// SIGPIPE, whose default ends the program. For as long as a guard lives, SIGPIPE is held back on this thread, and
// one raised by our writes meanwhile is taken off before it is let through again: the library sees the failed
// write as an error and reports the disconnect. The process's own handling of the signal is left as it is.
class BrokenPipeGuard final {
 public:
  // Only the outermost guard of a thread touches the signal mask: each change is a system call, and a pump
  // sends and reads many times inside one guard.
  BrokenPipeGuard() : outermost_(depth++ == 0) {
    if (!outermost_) {
      return;
    }
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    sigset_t pending;
    sigpending(&pending);
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~BrokenPipeGuard() {
    --depth;
    if (!outermost_) {
      return;
    }
    sigset_t pending;
    sigpending(&pending);
    if (!pendingBefore_ && sigismember(&pending, SIGPIPE) == 1) {
      const timespec immediately{};
      while (sigtimedwait(&pipe_, nullptr, &immediately) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  BrokenPipeGuard(const BrokenPipeGuard&) = delete;
  BrokenPipeGuard& operator=(const BrokenPipeGuard&) = delete;

 private:
  static thread_local int depth;
  bool outermost_;
  sigset_t pipe_{};
  sigset_t previous_{};
  bool pendingBefore_ = false;
};

thread_local int BrokenPipeGuard::depth = 0;

QString utf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// Text a fallback <body> can carry: XML 1.0 has no place for most control characters, and a server ends the
// stream of a client that sends one.
QString xmlSafe(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 0x20 ? (u != 0xFFFE && u != 0xFFFF) : (u == 0x9 || u == 0xA || u == 0xD)) {
      out += c;
    }
  }
  return out;
}

// A file name made only of characters that cannot climb out of a folder or mean anything to a shell.
QString safeFileName(const QString& name) {
  QString out;
  for (const QChar c : name.left(80)) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                       c == u'.' || c == u'_' || c == u'-';
    out += plain ? c : u'_';
  }
  while (out.startsWith(u'.')) {
    out.remove(0, 1);
  }
  return out.isEmpty() ? QStringLiteral("file") : out;
}

struct Jid {
  QString node;
  QString domain;
};

std::optional<Jid> parseJid(const char* raw) {
  const QString bare = utf8(raw).section(u'/', 0, 0);
  const qsizetype at = bare.indexOf(u'@');
  if (at <= 0) {
    return std::nullopt;
  }
  return Jid{bare.left(at), bare.mid(at + 1)};
}

class Stanza final {
 public:
  explicit Stanza(xmpp_stanza_t* s) : s_(s) {}
  ~Stanza() {
    if (s_) {
      STROPHE(xmpp_stanza_release)(s_);
    }
  }
  Stanza(const Stanza&) = delete;
  Stanza& operator=(const Stanza&) = delete;
  [[nodiscard]] xmpp_stanza_t* get() const { return s_; }

  // Adds <name xmlns=ns> and returns it (owned by this stanza).
  xmpp_stanza_t* addChild(xmpp_ctx_t* ctx, const char* name, const char* ns, const QString& text = {}) const {
    return addChildTo(ctx, s_, name, ns, text);
  }
  static xmpp_stanza_t* addChildTo(xmpp_ctx_t* ctx, xmpp_stanza_t* parent, const char* name, const char* ns,
                                   const QString& text = {}) {
    xmpp_stanza_t* child = STROPHE(xmpp_stanza_new)(ctx);
    STROPHE(xmpp_stanza_set_name)(child, name);
    if (ns) {
      STROPHE(xmpp_stanza_set_ns)(child, ns);
    }
    if (!text.isEmpty()) {
      xmpp_stanza_t* t = STROPHE(xmpp_stanza_new)(ctx);
      STROPHE(xmpp_stanza_set_text)(t, text.toUtf8().constData());
      STROPHE(xmpp_stanza_add_child)(child, t);
      STROPHE(xmpp_stanza_release)(t);
    }
    STROPHE(xmpp_stanza_add_child)(parent, child);
    STROPHE(xmpp_stanza_release)(child);
    return child;
  }

 private:
  xmpp_stanza_t* s_;
};

QByteArray childText(xmpp_ctx_t* ctx, xmpp_stanza_t* parent, const char* name) {
  xmpp_stanza_t* child = STROPHE(xmpp_stanza_get_child_by_name)(parent, name);
  if (!child) {
    return {};
  }
  char* text = STROPHE(xmpp_stanza_get_text)(child);
  if (!text) {
    return {};
  }
  QByteArray out(text);
  STROPHE(xmpp_free)(ctx, text);
  return out;
}

}  // namespace

struct IMClient::Impl {
  enum class Phase { Idle, LoggingIn, Online, Reconnecting, LoggingOff };

  struct Pending {
    std::shared_ptr<IMMessage> message;
    SendCompletion completion;
  };

  IMClient* owner = nullptr;
  std::weak_ptr<IMClient> weakOwner;
  xmpp_log_t log{};
  xmpp_ctx_t* ctx = nullptr;
  xmpp_conn_t* conn = nullptr;
  std::vector<xmpp_conn_t*> finished;
  int fd = -1;
  std::unique_ptr<QSocketNotifier> readNotifier;
  std::unique_ptr<QSocketNotifier> writeNotifier;
  QTimer pulse;
  bool pumping = false;
  bool active = false;
  bool flushPosted = false;

  Phase phase = Phase::Idle;
  QString user;
  // Kept in memory only, for the automatic reconnect; never logged or stored.
  QString password;
  Completion loginCompletion;
  Completion logoffCompletion;
  bool authFailed = false;
  // One per login, so two logins of a user (two phones, a phone and a test) never push each other out.
  QString resource;
  int reconnectAttempt = 0;
  fnd::RunLoop::TaskId reconnectTask = 0;

  std::map<QString, Pending> pending;

  // A message whose files go up before it is sent.
  struct Upload {
    Pending send;
    int remaining = 0;
    bool failed = false;
  };
  struct Slot {
    std::shared_ptr<Upload> upload;
    bool thumbnail = false;
    QByteArray bytes;
  };
  std::map<QString, Slot> slots;
  std::vector<std::shared_ptr<Upload>> uploads;
  bool collectingOffline = false;
  QString offlineMark;
  // The archive query of this login's hand-over (empty when none runs); with `archiveProbe` it only asks for the
  // newest id, to start from there.
  QString archiveQuery;
  bool archiveProbe = false;
  IMClientDelegate::Messages offlineMessages;
  IMClientDelegate::Messages offlineCommands;
  QSet<QString> seenCommands;
  int nextStanza = 0;

  std::vector<std::weak_ptr<IMClientDelegate>> delegates;
  std::map<QString, std::shared_ptr<IMConversation>> conversations;

  // libstrophe's socket callback names only the connection.
  static std::map<xmpp_conn_t*, Impl*>& registry() {
    static std::map<xmpp_conn_t*, Impl*> map;
    return map;
  }

  Impl() {
    log.handler = &Impl::onLog;
    log.userdata = this;
    pulse.setInterval(kLibraryPulseMs);
    QObject::connect(&pulse, &QTimer::timeout, [this] { pump(); });
  }

  ~Impl() {
    pulse.stop();
    dropNotifiers();
    releaseFinished();
    if (auto* last = std::exchange(conn, nullptr)) {
      // Released while connected, the library reports a disconnect: with conn cleared nothing answers it.
      registry().erase(last);
      const BrokenPipeGuard guard;
      STROPHE(xmpp_conn_release)(last);
    }
    if (ctx != nullptr) {
      STROPHE(xmpp_ctx_free)(ctx);
    }
  }

  // The library's context, made when the client first talks XMPP: the library is opened then, after the start.
  xmpp_ctx_t* context() {
    if (ctx == nullptr) {
      static std::once_flag once;
      std::call_once(once, [] { STROPHE(xmpp_initialize)(); });
      ctx = STROPHE(xmpp_ctx_new)(nullptr, &log);
    }
    return ctx;
  }

  // ---- driving the library

  void post(std::function<void()> task) const {
    fnd::RunLoop::main().post(fnd::weakGuard(weakOwner, std::move(task)));
  }

  template <class F>
  void notify(F&& call) const {
    post([this, call = std::forward<F>(call)] {
      const auto list = delegates;
      for (const auto& weak : list) {
        if (const auto d = weak.lock()) {
          call(*d);
        }
      }
    });
  }

  void pump() {
    if (pumping || ctx == nullptr) {
      return;  // without a context the library has nothing to run
    }
    pumping = true;
    // A run writes what is queued, then reads. What the library answers to a read (each step of a login) it
    // only queues, and its queue length counts our stanzas alone; but it logs every step it takes. So run
    // again while the last run did anything.
    // Decrypted bytes the TLS layer holds are read only by a run, never signalled by the socket: a pump that
    // stops while the library is still busy runs again on the next turn instead of waiting for more bytes.
    const BrokenPipeGuard guard;
    bool busy = true;
    for (int i = 0; i < kRunsPerPump && busy; ++i) {
      active = false;
      STROPHE(xmpp_run_once)(ctx, 0);
      busy = active;
    }
    pumping = false;
    releaseFinished();
    updateNotifiers();
    if (busy) {
      scheduleFlush();
    }
  }

  // Bytes leave only when the library runs; doing that after the caller's call returns keeps a fast answer
  // from arriving before the caller has its message back.
  // Inside a pump there is no need: what the library handed us was logged, so it runs again and that run writes
  // what we queued meanwhile.
  void scheduleFlush() {
    if (flushPosted || pumping) {
      return;
    }
    flushPosted = true;
    post([this] {
      flushPosted = false;
      pump();
    });
  }

  void updateNotifiers() {
    if (!conn || fd < 0) {
      return;
    }
    if (!readNotifier) {
      readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
      QObject::connect(readNotifier.get(), &QSocketNotifier::activated, [this] { pump(); });
      writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
      QObject::connect(writeNotifier.get(), &QSocketNotifier::activated, [this] { pump(); });
    }
    readNotifier->setEnabled(true);
    writeNotifier->setEnabled(STROPHE(xmpp_conn_is_connecting)(conn) || STROPHE(xmpp_conn_send_queue_len)(conn) > 0);
  }

  // The library closes the socket before it reports the disconnect; the notifiers may be the caller.
  void dropNotifiers() {
    for (auto* n : {readNotifier.release(), writeNotifier.release()}) {
      if (n) {
        n->setEnabled(false);
        n->deleteLater();
      }
    }
    fd = -1;
  }

  void releaseFinished() {
    if (pumping) {
      return;
    }
    const BrokenPipeGuard guard;
    for (auto* c : finished) {
      STROPHE(xmpp_conn_release)(c);
    }
    finished.clear();
  }

  static int onSocket(xmpp_conn_t* c, void* sock) {
    const int s = *static_cast<int*>(sock);
    const int one = 1;
    // Without no-delay on both ends a short stanza waits ~40 ms for the peer's delayed ack.
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A phone's link can die without a word; keepalives let the socket find out and the reconnect start.
    STROPHE(xmpp_sockopt_cb_keepalive)(c, sock);
    const auto it = registry().find(c);
    if (it != registry().end()) {
      it->second->dropNotifiers();
      it->second->fd = s;
    }
    return 0;
  }

  static void onLog(void* userdata, xmpp_log_level_t level, const char* area, const char* msg) {
    auto* self = static_cast<Impl*>(userdata);
    const QByteArray text(msg ? msg : "");
    self->active = true;
    // A refused login shows only here: the server answers <failure/> and the library hangs up.
    if ((text.startsWith("SASL ") && text.contains(" auth failed")) ||
        text.startsWith("Cannot authenticate with known methods")) {
      self->authFailed = true;
    }
    // Only the library's own errors: debug lines carry the stream, credentials included.
    if (level == XMPP_LEVEL_ERROR) {
      qCWarning(lcIM, "%s: %s", area ? area : "", msg ? msg : "");
    }
  }

  // ---- session

  void connect() {
    reconnectTask = 0;
    authFailed = false;
    if (conn) {
      registry().erase(conn);
      finished.push_back(conn);
      releaseFinished();
    }
    dropNotifiers();
    conn = STROPHE(xmpp_conn_new)(context());
    registry()[conn] = this;
    long flags = XMPP_CONN_FLAG_DISABLE_SM;
    flags |= owner->server_.requireTls ? XMPP_CONN_FLAG_MANDATORY_TLS : XMPP_CONN_FLAG_DISABLE_TLS;
    STROPHE(xmpp_conn_set_flags)(conn, flags);
    const QByteArray jid = (user + u'@' + owner->server_.domain + u'/' + resource).toUtf8();
    STROPHE(xmpp_conn_set_jid)(conn, jid.constData());
    STROPHE(xmpp_conn_set_pass)(conn, password.toUtf8().constData());
    STROPHE(xmpp_conn_set_sockopt_callback)(conn, &Impl::onSocket);
    STROPHE(xmpp_handler_add)(conn, &Impl::onMessageStanza, nullptr, "message", nullptr, this);
    STROPHE(xmpp_handler_add)(conn, &Impl::onIqStanza, nullptr, "iq", nullptr, this);
    const QByteArray host = owner->server_.host.toUtf8();
    if (STROPHE(xmpp_connect_client)(conn, host.constData(), owner->server_.port, &Impl::onConnection, this) != XMPP_EOK) {
      post([this, c = conn] { connectionEnded(c); });
      return;
    }
    pulse.start();
    updateNotifiers();
  }

  static void onConnection(xmpp_conn_t* c, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    if (c != self->conn) {
      return;
    }
    if (event == XMPP_CONN_CONNECT) {
      // Set up: from here on the socket and our own sends wake the library.
      self->pulse.stop();
      self->connected();
    } else if (event == XMPP_CONN_DISCONNECT || event == XMPP_CONN_FAIL) {
      self->connectionEnded(c);
    }
  }

  void connected() {
    const Phase was = phase;
    phase = Phase::Online;
    reconnectAttempt = 0;
    if (was == Phase::LoggingIn) {
      if (auto done = std::exchange(loginCompletion, nullptr)) {
        post([done] { done(std::nullopt); });
      }
    } else if (was == Phase::Reconnecting) {
      notify([](IMClientDelegate& d) { d.didAutoReconnectFinished(std::nullopt); });
    }
    notify([](IMClientDelegate& d) { d.didConnectionStateChanged(IMConnectionState::Connected); });
    // Presence makes the server hand over what it kept; the ping behind it marks the end of that.
    collectingOffline = true;
    offlineMessages.clear();
    offlineCommands.clear();
    notify([](IMClientDelegate& d) { d.willReceiveOfflineMessages(); });
    Stanza presence(STROPHE(xmpp_presence_new)(context()));
    send(presence.get());
    offlineMark = kOfflineMarkPrefix + QString::number(++nextStanza);
    sendPing(offlineMark);
    scheduleFlush();
  }

  void connectionEnded(xmpp_conn_t* c) {
    if (c != conn) {
      return;
    }
    registry().erase(conn);
    finished.push_back(conn);
    conn = nullptr;
    dropNotifiers();
    pulse.stop();
    failPending(makeError(IMErrorCode::ConnectionLost, QStringLiteral("The connection ended before the server took the message")));
    finishOffline();
    switch (phase) {
      case Phase::LoggingIn: {
        const auto error = authFailed ? makeError(IMErrorCode::AuthenticationFailure, QStringLiteral("Wrong user name or password"))
                                      : makeError(IMErrorCode::ServerNotReachable, QStringLiteral("The chat server cannot be reached"));
        // The user is still signed in on this phone: the history stays readable and what is sent meanwhile is
        // kept, failed, until a later login.
        endSession(Keep::User);
        if (auto done = std::exchange(loginCompletion, nullptr)) {
          post([done, error] { done(error); });
        }
        break;
      }
      case Phase::LoggingOff:
        endSession();
        if (auto done = std::exchange(logoffCompletion, nullptr)) {
          post([done] { done(std::nullopt); });
        }
        break;
      case Phase::Online:
        phase = Phase::Reconnecting;
        reconnectAttempt = 0;
        notify([](IMClientDelegate& d) { d.didConnectionStateChanged(IMConnectionState::Disconnected); });
        notify([](IMClientDelegate& d) { d.willAutoReconnect(); });
        scheduleReconnect();
        break;
      case Phase::Reconnecting:
        if (authFailed) {
          // The password changed meanwhile: only a new login can help.
          endSession(Keep::User);
          const auto error = makeError(IMErrorCode::AuthenticationFailure, QStringLiteral("Wrong user name or password"));
          notify([error](IMClientDelegate& d) { d.didAutoReconnectFinished(error); });
        } else {
          scheduleReconnect();
        }
        break;
      case Phase::Idle:
        break;
    }
  }

  void scheduleReconnect() {
    constexpr int last = static_cast<int>(std::size(kReconnectDelays)) - 1;
    const double delay = kReconnectDelays[std::min(reconnectAttempt, last)];
    ++reconnectAttempt;
    reconnectTask = fnd::RunLoop::main().postAfter(delay, fnd::weakGuard(weakOwner, [this] {
      if (phase == Phase::Reconnecting) {
        connect();
      }
    }));
  }

  // A pending reconnect runs now.
  void reconnectNow() {
    if (phase != Phase::Reconnecting || reconnectTask == 0) return;
    fnd::RunLoop::main().cancel(reconnectTask);
    reconnectTask = 0;
    connect();
  }

  // Only a sign-off lets the user go; a session that could not be had keeps the user's store and conversations.
  enum class Keep { Nothing, User };

  void endSession(Keep keep = Keep::Nothing) {
    phase = Phase::Idle;
    if (reconnectTask != 0) {
      fnd::RunLoop::main().cancel(reconnectTask);
      reconnectTask = 0;
    }
    password.clear();
    if (keep == Keep::User) {
      return;
    }
    user.clear();
    conversations.clear();
    const std::lock_guard lock(owner->storeMutex_);
    owner->store_.reset();
  }

  // ---- sending

  // Stanzas are queued; the bytes leave in a later pump. Guarded all the same, should the library write at once.
  void send(xmpp_stanza_t* stanza) const {
    const BrokenPipeGuard guard;
    STROPHE(xmpp_send)(conn, stanza);
  }

  void sendPing(const QString& id) {
    Stanza iq(STROPHE(xmpp_iq_new)(context(), "get", id.toUtf8().constData()));
    STROPHE(xmpp_stanza_set_to)(iq.get(), owner->server_.domain.toUtf8().constData());
    iq.addChild(context(), "ping", kPingNs);
    send(iq.get());
  }

  QString jidOf(const QString& node) const { return node + u'@' + owner->server_.domain; }

  void sendMessageStanza(const IMMessage& m) {
    Stanza stanza(STROPHE(xmpp_message_new)(context(), "chat", jidOf(m.to()).toUtf8().constData(), m.messageId().toUtf8().constData()));
    if (const auto text = std::dynamic_pointer_cast<IMTextMessageBody>(m.firstBody())) {
      STROPHE(xmpp_message_set_body)(stanza.get(), xmlSafe(text->text()).toUtf8().constData());
    }
    xmpp_stanza_t* payload = stanza.addChild(context(), "payload", kPayloadNs);
    STROPHE(xmpp_stanza_set_attribute)(payload, "ts", QByteArray::number(m.timestamp()).constData());
    Stanza::addChildTo(context(), payload, "bodies", nullptr,
                       QString::fromUtf8(fnd::Json::write(IMMessageCodec::bodiesToJson(m.messageBodies(), IMMessageCodec::Paths::Remote))));
    if (m.ext()) {
      Stanza::addChildTo(context(), payload, "ext", nullptr, QString::fromUtf8(IMMessageCodec::extToText(m.ext())));
    }
    stanza.addChild(context(), "request", kReceiptsNs);
    stanza.addChild(context(), "store", kHintsNs);
    send(stanza.get());
  }

  // A receipt or read marker for one of the partner's messages.
  void sendMarker(const QString& to, const char* name, const char* ns, const QString& messageId) {
    if (phase != Phase::Online) {
      return;
    }
    const QString id = IMClient::makeMessageId();
    Stanza stanza(STROPHE(xmpp_message_new)(context(), "chat", jidOf(to).toUtf8().constData(), id.toUtf8().constData()));
    xmpp_stanza_t* marker = stanza.addChild(context(), name, ns);
    STROPHE(xmpp_stanza_set_attribute)(marker, "id", messageId.toUtf8().constData());
    stanza.addChild(context(), "store", kHintsNs);
    send(stanza.get());
    scheduleFlush();
  }

  void reportSend(const std::shared_ptr<IMMessage>& m, const SendCompletion& completion,
                  const std::optional<fnd::Error>& error) {
    const bool command = isCommand(*m);
    m->setDeliveryState(error ? IMDeliveryState::Failed : IMDeliveryState::Delivered);
    if (!command && owner->store_) {
      owner->store_->setDeliveryState(m->messageId(), m->deliveryState());
    }
    if (completion) {
      post([completion, m, error] { completion(m, error); });
    }
    notify([m, error](IMClientDelegate& d) { d.didSendMessage(m, error); });
  }

  void failPending(const fnd::Error& error) {
    auto all = std::exchange(pending, {});
    for (auto& [id, p] : all) {
      reportSend(p.message, p.completion, error);
    }
    slots.clear();
    for (const auto& upload : std::exchange(uploads, {})) {
      failUpload(*upload, error);
    }
  }

  // ---- attachments

  static std::shared_ptr<IMFileMessageBody> fileBody(const IMMessage& m) {
    return std::dynamic_pointer_cast<IMFileMessageBody>(m.firstBody());
  }

  // A video made on this phone travels with its first frame, which both phones show in its bubble, now and
  // whenever the chat is opened again. One that cannot be read goes without.
  static void addVideoStill(const IMMessage& m) {
    const auto video = std::dynamic_pointer_cast<IMVideoMessageBody>(m.firstBody());
    if (!video || video->localPath().isEmpty() || !video->thumbnailLocalPath().isEmpty()) {
      return;
    }
    fnd::Error error;
    const auto still = media::VideoThumbnail::imageAtTime(video->localPath(), 0, &error);
    if (!still) {
      return;
    }
    QImage bitmap = still->uprightBitmap();
    if (bitmap.width() > kVideoStillWidth) {
      bitmap = bitmap.scaledToWidth(kVideoStillWidth, Qt::SmoothTransformation);
    }
    const QString folder = fnd::Sandbox::libraryPath() + QStringLiteral("/IMAttachments/outgoing");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/still-") + safeFileName(m.messageId()) + QStringLiteral(".jpg");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ui::Image::make(bitmap)->jpegData(kVideoStillQuality)) <= 0) {
      return;
    }
    file.close();
    video->setThumbnailLocalPath(path);
    video->setThumbnailSize(QSizeF(bitmap.width(), bitmap.height()));
    if (video->size().isEmpty()) {
      video->setSize(QSizeF(still->size().width, still->size().height));
    }
  }

  static bool needsUpload(const IMMessage& m) {
    const auto body = fileBody(m);
    if (!body) {
      return false;
    }
    const auto visual = std::dynamic_pointer_cast<IMVisualMessageBody>(body);
    return (!body->localPath().isEmpty() && body->remotePath().isEmpty()) ||
           (visual && !visual->thumbnailLocalPath().isEmpty() && visual->thumbnailRemotePath().isEmpty());
  }

  void failUpload(Upload& upload, const fnd::Error& error) {
    if (upload.failed) {
      return;
    }
    upload.failed = true;
    std::erase_if(uploads, [&](const auto& u) { return u.get() == &upload; });
    reportSend(upload.send.message, upload.send.completion, error);
  }

  // Asks the service for a slot per file; each slot's answer starts its upload.
  void startUpload(const std::shared_ptr<IMMessage>& m, SendCompletion completion) {
    auto upload = std::make_shared<Upload>();
    upload->send = {m, std::move(completion)};
    uploads.push_back(upload);
    const auto body = fileBody(*m);
    const auto visual = std::dynamic_pointer_cast<IMVisualMessageBody>(body);
    std::vector<std::pair<QString, bool>> files;
    if (!body->localPath().isEmpty() && body->remotePath().isEmpty()) {
      files.emplace_back(body->localPath(), false);
    }
    if (visual && !visual->thumbnailLocalPath().isEmpty() && visual->thumbnailRemotePath().isEmpty()) {
      files.emplace_back(visual->thumbnailLocalPath(), true);
    }
    const auto uploadError = makeError(IMErrorCode::AttachmentUploadFailed, QStringLiteral("The attachment could not be sent"));
    if (owner->server_.uploadService.isEmpty()) {
      failUpload(*upload, uploadError);
      return;
    }
    upload->remaining = static_cast<int>(files.size());
    for (const auto& [path, thumbnail] : files) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) {
        failUpload(*upload, uploadError);
        return;
      }
      const QByteArray bytes = file.readAll();
      const QString id = kSlotPrefix + QString::number(++nextStanza);
      Stanza iq(STROPHE(xmpp_iq_new)(context(), "get", id.toUtf8().constData()));
      STROPHE(xmpp_stanza_set_to)(iq.get(), owner->server_.uploadService.toUtf8().constData());
      xmpp_stanza_t* request = iq.addChild(context(), "request", kUploadNs);
      const QString name = body->displayName().isEmpty() ? QFileInfo(path).fileName() : body->displayName();
      STROPHE(xmpp_stanza_set_attribute)(request, "filename", safeFileName((thumbnail ? QStringLiteral("thumb-") : QString()) + name).toUtf8().constData());
      STROPHE(xmpp_stanza_set_attribute)(request, "size", QByteArray::number(bytes.size()).constData());
      STROPHE(xmpp_stanza_set_attribute)(request, "content-type", "application/octet-stream");
      send(iq.get());
      slots[id] = Slot{upload, thumbnail, bytes};
    }
    scheduleFlush();
  }

  void receivedSlot(const QString& id, xmpp_stanza_t* stanza) {
    const auto it = slots.find(id);
    if (it == slots.end()) {
      return;
    }
    Slot slot = std::move(it->second);
    slots.erase(it);
    if (slot.upload->failed) {
      return;
    }
    const auto uploadError = makeError(IMErrorCode::AttachmentUploadFailed, QStringLiteral("The attachment could not be sent"));
    xmpp_stanza_t* answer = STROPHE(xmpp_stanza_get_child_by_name_and_ns)(stanza, "slot", kUploadNs);
    xmpp_stanza_t* put = answer ? STROPHE(xmpp_stanza_get_child_by_name)(answer, "put") : nullptr;
    xmpp_stanza_t* get = answer ? STROPHE(xmpp_stanza_get_child_by_name)(answer, "get") : nullptr;
    const QUrl putUrl(utf8(put ? STROPHE(xmpp_stanza_get_attribute)(put, "url") : nullptr));
    const QString getUrl = utf8(get ? STROPHE(xmpp_stanza_get_attribute)(get, "url") : nullptr);
    if (utf8(STROPHE(xmpp_stanza_get_type)(stanza)) != QStringLiteral("result") || !putUrl.isValid() || getUrl.isEmpty()) {
      failUpload(*slot.upload, uploadError);
      return;
    }
    net::URLRequest request(putUrl);
    request.setHTTPMethod(QStringLiteral("PUT"));
    request.setHTTPBody(slot.bytes);
    request.setValueForHTTPHeaderField(QStringLiteral("application/octet-stream"), QStringLiteral("Content-Type"));
    // Only the headers the protocol lets a slot carry.
    for (xmpp_stanza_t* h = STROPHE(xmpp_stanza_get_children)(put); h; h = STROPHE(xmpp_stanza_get_next)(h)) {
      const QString name = utf8(STROPHE(xmpp_stanza_get_name)(h));
      const QString field = utf8(STROPHE(xmpp_stanza_get_attribute)(h, "name"));
      if (name == QStringLiteral("header") &&
          (field == QStringLiteral("Authorization") || field == QStringLiteral("Cookie") || field == QStringLiteral("Expires"))) {
        char* value = STROPHE(xmpp_stanza_get_text)(h);
        request.setValueForHTTPHeaderField(utf8(value), field);
        STROPHE(xmpp_free)(context(), value);
      }
    }
    auto operation = net::HttpOperation::make(request);
    const auto upload = slot.upload;
    const bool thumbnail = slot.thumbnail;
    operation->setCompletionBlock(
        fnd::weakGuard(weakOwner, [this, upload, thumbnail, getUrl](const auto&, const QByteArray&) {
          uploaded(upload, thumbnail, getUrl);
        }),
        fnd::weakGuard(weakOwner, [this, upload, uploadError](const auto&, const fnd::Error&) { failUpload(*upload, uploadError); }));
    operation->start();
  }

  void uploaded(const std::shared_ptr<Upload>& upload, bool thumbnail, const QString& url) {
    if (upload->failed) {
      return;
    }
    const auto& m = upload->send.message;
    const auto body = fileBody(*m);
    if (thumbnail) {
      std::static_pointer_cast<IMVisualMessageBody>(body)->setThumbnailRemotePath(url);
    } else {
      body->setRemotePath(url);
    }
    if (--upload->remaining > 0) {
      return;
    }
    std::erase(uploads, upload);
    if (owner->store_) {
      owner->store_->setBodies(m->messageId(), m->messageBodies());
    }
    if (phase != Phase::Online) {
      upload->failed = true;
      reportSend(m, upload->send.completion, makeError(IMErrorCode::ConnectionLost, QStringLiteral("The connection ended before the server took the message")));
      return;
    }
    transmit(m, std::move(upload->send.completion));
  }

  void transmit(const std::shared_ptr<IMMessage>& m, SendCompletion completion) {
    const BrokenPipeGuard guard;  // one for both stanzas
    sendMessageStanza(*m);
    sendPing(kAckPrefix + m->messageId());
    pending[m->messageId()] = {m, std::move(completion)};
    scheduleFlush();
  }

  static bool isCommand(const IMMessage& m) {
    const auto body = m.firstBody();
    return body && body->messageBodyType() == IMMessageBodyType::Command;
  }

  // ---- receiving

  static int onIqStanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
    static_cast<Impl*>(userdata)->receivedIq(stanza);
    return 1;
  }

  static int onMessageStanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    self->receivedMessage(stanza);
    self->noteArchiveId(stanza);
    return 1;
  }

  void receivedIq(xmpp_stanza_t* stanza) {
    const QString type = utf8(STROPHE(xmpp_stanza_get_type)(stanza));
    const QString id = utf8(STROPHE(xmpp_stanza_get_id)(stanza));
    if (type == QStringLiteral("get") && STROPHE(xmpp_stanza_get_child_by_name_and_ns)(stanza, "ping", kPingNs)) {
      Stanza reply(STROPHE(xmpp_iq_new)(context(), "result", id.toUtf8().constData()));
      if (const char* from = STROPHE(xmpp_stanza_get_from)(stanza)) {
        STROPHE(xmpp_stanza_set_to)(reply.get(), from);
      }
      send(reply.get());
      scheduleFlush();
      return;
    }
    if (type != QStringLiteral("result") && type != QStringLiteral("error")) {
      return;
    }
    if (id == offlineMark) {
      offlineMark.clear();
      queryArchive();
    } else if (!archiveQuery.isEmpty() && id == archiveQuery) {
      archivePageEnded(type == QStringLiteral("result") ? stanza : nullptr);
    } else if (id.startsWith(kSlotPrefix)) {
      receivedSlot(id, stanza);
    } else if (id.startsWith(kAckPrefix)) {
      const auto it = pending.find(id.mid(kAckPrefix.size()));
      if (it != pending.end()) {
        const Pending p = it->second;
        pending.erase(it);
        reportSend(p.message, p.completion, std::nullopt);
      }
    }
  }

  // A message that reached the server while this user's last session was already dead (the program killed, the
  // network gone) was handed to that session and is not among what the server keeps for a user away. The server's
  // archive has it: what came after the newest message taken is asked for as part of the login's hand-over.
  void queryArchive(const QString& after = {}) {
    if (!owner->store_) {
      finishOffline();
      return;
    }
    const QString mark = after.isEmpty() ? owner->store_->archiveMark() : after;
    // The first login of this user on this phone starts from the newest: older history is not this phone's. An
    // archive that was empty then is read from its start.
    archiveProbe = mark.isEmpty();
    archiveQuery = kArchivePrefix + QString::number(++nextStanza);
    Stanza iq(STROPHE(xmpp_iq_new)(context(), "set", archiveQuery.toUtf8().constData()));
    xmpp_stanza_t* query = iq.addChild(context(), "query", kArchiveNs);
    STROPHE(xmpp_stanza_set_attribute)(query, "queryid", archiveQuery.toUtf8().constData());
    xmpp_stanza_t* set = Stanza::addChildTo(context(), query, "set", kPagingNs);
    Stanza::addChildTo(context(), set, "max", nullptr, QString::number(archiveProbe ? 1 : kArchivePage));
    if (archiveProbe) {
      Stanza::addChildTo(context(), set, "before", nullptr);
    } else if (mark != kArchiveStart) {
      Stanza::addChildTo(context(), set, "after", nullptr, mark);
    }
    send(iq.get());
    scheduleFlush();
  }

  // The end of one page: the next one, or the hand-over's end. A server without an archive answers an error; so
  // does one that no longer has the marked message (expired from the archive): that phone starts from the newest.
  void archivePageEnded(xmpp_stanza_t* result) {
    const bool probe = std::exchange(archiveProbe, false);
    archiveQuery.clear();
    if (!result && !probe && owner->store_ && owner->store_->archiveMark() != kArchiveStart) {
      owner->store_->setArchiveMark({});
      queryArchive();
      return;
    }
    xmpp_stanza_t* fin = result ? STROPHE(xmpp_stanza_get_child_by_name_and_ns)(result, "fin", kArchiveNs) : nullptr;
    xmpp_stanza_t* set = fin ? STROPHE(xmpp_stanza_get_child_by_name_and_ns)(fin, "set", kPagingNs) : nullptr;
    const QString last = set ? QString::fromUtf8(childText(context(), set, "last")) : QString();
    const QByteArray complete = fin ? QByteArray(STROPHE(xmpp_stanza_get_attribute)(fin, "complete")) : QByteArray();
    if (!probe && !last.isEmpty() && complete != "true") {
      queryArchive(last);
      return;
    }
    if (probe && result && owner->store_ && owner->store_->archiveMark().isEmpty()) {
      owner->store_->setArchiveMark(kArchiveStart);
    }
    finishOffline();
  }

  // One archived message of our query: from the server on our own account, never from anyone else.
  bool receivedArchived(xmpp_stanza_t* stanza) {
    xmpp_stanza_t* result = STROPHE(xmpp_stanza_get_child_by_name_and_ns)(stanza, "result", kArchiveNs);
    if (!result) {
      return false;
    }
    const char* rawFrom = STROPHE(xmpp_stanza_get_from)(stanza);
    const auto from = rawFrom ? parseJid(rawFrom) : std::nullopt;
    const bool ours = !rawFrom || (from && from->node == user && from->domain == owner->server_.domain &&
                                   !QByteArray(rawFrom).contains('/'));
    const QString queryId = utf8(STROPHE(xmpp_stanza_get_attribute)(result, "queryid"));
    const QString archiveId = utf8(STROPHE(xmpp_stanza_get_attribute)(result, "id"));
    if (!ours || archiveQuery.isEmpty() || queryId != archiveQuery || archiveId.isEmpty()) {
      return true;
    }
    if (!archiveProbe) {
      xmpp_stanza_t* forwarded = STROPHE(xmpp_stanza_get_child_by_name_and_ns)(result, "forwarded", kForwardNs);
      if (xmpp_stanza_t* inner = forwarded ? STROPHE(xmpp_stanza_get_child_by_name)(forwarded, "message") : nullptr) {
        receivedMessage(inner, true);
      }
    }
    if (owner->store_) {
      owner->store_->setArchiveMark(archiveId);
    }
    return true;
  }

  // The archive's id of a message the server routed to this session; a later hand-over starts after it. Only
  // once this login's hand-over has read the archive: until then a message kept for a user away can be newer
  // than one the dead session before took with it, and the mark would pass over that one.
  void noteArchiveId(xmpp_stanza_t* stanza) {
    if (collectingOffline || !archiveQuery.isEmpty() || !owner->store_) {
      return;
    }
    const QByteArray own = jidOf(user).toUtf8();
    for (xmpp_stanza_t* c = STROPHE(xmpp_stanza_get_children)(stanza); c; c = STROPHE(xmpp_stanza_get_next)(c)) {
      const char* name = STROPHE(xmpp_stanza_get_name)(c);
      const char* ns = STROPHE(xmpp_stanza_get_ns)(c);
      if (name && ns && qstrcmp(name, "stanza-id") == 0 && qstrcmp(ns, kStanzaIdNs) == 0 &&
          own == STROPHE(xmpp_stanza_get_attribute)(c, "by")) {
        const QString id = utf8(STROPHE(xmpp_stanza_get_attribute)(c, "id"));
        if (!id.isEmpty()) {
          owner->store_->setArchiveMark(id);
        }
        return;
      }
    }
  }

  void finishOffline() {
    archiveQuery.clear();
    archiveProbe = false;
    if (!collectingOffline) {
      return;
    }
    collectingOffline = false;
    auto messages = std::exchange(offlineMessages, {});
    auto commands = std::exchange(offlineCommands, {});
    notify([messages](IMClientDelegate& d) { d.didFinishedReceiveOfflineMessages(messages); });
    notify([commands](IMClientDelegate& d) { d.didFinishedReceiveOfflineCmdMessages(commands); });
  }

  void receivedMessage(xmpp_stanza_t* stanza, bool archived = false) {
    if (!archived && receivedArchived(stanza)) {
      return;
    }
    const auto from = parseJid(STROPHE(xmpp_stanza_get_from)(stanza));
    // Only the users of our own server, under names we could have sent to.
    if (!from || from->domain != owner->server_.domain || !IMMessageStore::isValidUser(from->node) ||
        from->node == user) {
      return;
    }
    const QString type = utf8(STROPHE(xmpp_stanza_get_type)(stanza));
    const QString id = utf8(STROPHE(xmpp_stanza_get_id)(stanza));
    if (type == QStringLiteral("error")) {
      // The server refused one of ours (no such user); its ping answer follows and finds nothing.
      const auto it = pending.find(id);
      if (it != pending.end()) {
        const Pending p = it->second;
        pending.erase(it);
        reportSend(p.message, p.completion,
                   makeError(IMErrorCode::MessageRefused, QStringLiteral("The server refused the message")));
      }
      return;
    }
    if (xmpp_stanza_t* r = STROPHE(xmpp_stanza_get_child_by_name_and_ns)(stanza, "received", kReceiptsNs)) {
      receivedReceipt(from->node, utf8(STROPHE(xmpp_stanza_get_attribute)(r, "id")), false);
      return;
    }
    if (xmpp_stanza_t* r = STROPHE(xmpp_stanza_get_child_by_name_and_ns)(stanza, "displayed", kMarkersNs)) {
      receivedReceipt(from->node, utf8(STROPHE(xmpp_stanza_get_attribute)(r, "id")), true);
      return;
    }
    xmpp_stanza_t* payload = STROPHE(xmpp_stanza_get_child_by_name_and_ns)(stanza, "payload", kPayloadNs);
    if (!payload) {
      return;
    }
    auto bodies = IMMessageCodec::bodiesFromText(childText(context(), payload, "bodies"));
    if (bodies.empty()) {
      qCWarning(lcIM, "a message without a body we know was dropped");
      return;
    }
    auto m = std::make_shared<IMMessage>(user, std::move(bodies));
    m->setConversationChatter(from->node);
    m->setFrom(from->node);
    m->setMessageId(!id.isEmpty() && id.size() <= kMaxIdLength ? id : IMClient::makeMessageId());
    bool ok = false;
    const qint64 ts = QByteArray(STROPHE(xmpp_stanza_get_attribute)(payload, "ts")).toLongLong(&ok);
    m->setTimestamp(ok && ts > 0 ? ts : nowMs());
    // A text that is not an object (a string, an array, broken JSON) gives no ext at all.
    if (STROPHE(xmpp_stanza_get_child_by_name)(payload, "ext")) {
      m->setExt(IMMessageCodec::extFromText(childText(context(), payload, "ext")));
    }
    m->setDeliveryState(IMDeliveryState::Delivered);
    const bool wantsReceipt = STROPHE(xmpp_stanza_get_child_by_name_and_ns)(stanza, "request", kReceiptsNs) != nullptr;
    m->setIsDeliveredAcked(wantsReceipt && owner->deliveryReceipts_);
    const bool command = isCommand(*m);
    bool fresh = true;
    if (command) {
      fresh = !seenCommands.contains(m->messageId());
      seenCommands.insert(m->messageId());
    } else if (owner->store_ && !owner->store_->insert(*m)) {
      // Sent again after a lost receipt: keep the first copy, answer again, tell nobody twice.
      fresh = !owner->store_->contains(m->messageId());
    }
    if (wantsReceipt && owner->deliveryReceipts_) {
      sendMarker(from->node, "received", kReceiptsNs, m->messageId());
    }
    if (!fresh) {
      return;
    }
    // A picture's or video's still comes at once, as the one who sent it sees it; the status report that follows
    // redraws its row.
    if (const auto visual = std::dynamic_pointer_cast<IMVisualMessageBody>(m->firstBody());
        !command && visual && !visual->thumbnailRemotePath().isEmpty() && visual->thumbnailLocalPath().isEmpty()) {
      owner->asyncFetchMessageThumbnail(m);
    }
    const bool delayed = archived || STROPHE(xmpp_stanza_get_child_by_name_and_ns)(stanza, "delay", kDelayNs) != nullptr;
    if (collectingOffline && delayed) {
      (command ? offlineCommands : offlineMessages).push_back(m);
    } else if (command) {
      notify([m](IMClientDelegate& d) { d.didReceiveCmdMessage(m); });
    } else {
      notify([m](IMClientDelegate& d) { d.didReceiveMessage(m); });
    }
  }

  void receivedReceipt(const QString& partner, const QString& messageId, bool read) {
    if (messageId.isEmpty() || !owner->store_) {
      return;
    }
    // Only for our own message to that partner: a receipt names nothing else. The partner has it: a message left
    // sending or failed (the program ended on its way) is settled, unless its send is still being answered.
    if (!owner->store_->receiptArrived(messageId, user, partner, read, !pending.count(messageId))) {
      return;
    }
    IMReceipt receipt{messageId, partner, user, partner, nowMs()};
    if (read) {
      notify([receipt](IMClientDelegate& d) { d.didReceiveHasReadResponse(receipt); });
    } else {
      notify([receipt](IMClientDelegate& d) { d.didReceiveHasDeliveredResponse(receipt); });
    }
  }
};

std::shared_ptr<IMClient> IMClient::sharedClient() {
  // Made first so it is destroyed last: the shared client still releases its connection at exit.
  (void)Impl::registry();
  static const std::shared_ptr<IMClient> client = create();
  return client;
}

std::shared_ptr<IMClient> IMClient::create(Server server) {
  std::shared_ptr<IMClient> client(new IMClient(std::move(server)));
  client->impl_->weakOwner = client;
  client->deviceManager_ = IMDeviceManager::create();
  client->deviceManager_->onRecordingInterrupted = fnd::weakGuard(std::weak_ptr<IMClient>(client), [raw = client.get()] {
    raw->impl_->notify([](IMClientDelegate& d) { d.didInterruptionRecordAudio(); });
  });
  return client;
}

IMClient::IMClient(Server server) : server_(std::move(server)), impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
}

IMClient::~IMClient() = default;

QString IMClient::makeMessageId() {
  const quint64 random = (static_cast<quint64>(fnd::Random::next32()) << 32 | fnd::Random::next32()) >> 1;
  return QString::number(nowMs()) + u'_' + QString::number(random);
}

void IMClient::login(const QString& username, const QString& password, Completion completion) {
  auto& d = *impl_;
  if (d.phase != Impl::Phase::Idle) {
    const bool same = username == d.user && d.phase != Impl::Phase::LoggingOff;
    const auto error = same ? std::optional<fnd::Error>()
                            : makeError(IMErrorCode::AlreadyLoggedIn, QStringLiteral("Another user is signed in"));
    if (completion) {
      d.post([completion, error] { completion(error); });
    }
    return;
  }
  if (!IMMessageStore::isValidUser(username)) {
    // No account can have that name.
    if (completion) {
      d.post([completion] {
        completion(makeError(IMErrorCode::AuthenticationFailure, QStringLiteral("Wrong user name or password")));
      });
    }
    return;
  }
  if (!openStore(username)) {
    if (completion) {
      d.post([completion] {
        completion(fnd::Error{kErrorDomain, 0, {{fnd::kLocalizedDescriptionKey, QStringLiteral("No message store")}}});
      });
    }
    return;
  }
  d.password = password;
  d.resource = QStringLiteral("korrin-") + QString::number(fnd::Random::next32(), 16);
  d.loginCompletion = std::move(completion);
  d.phase = Impl::Phase::LoggingIn;
  d.connect();
}

bool IMClient::openStore(const QString& username) {
  auto& d = *impl_;
  // The same user again (a login after one that failed, or after the store was opened) keeps the store and
  // conversations the screens hold.
  auto store = username == d.user && store_ ? store_ : IMMessageStore::open(username);
  if (store != store_) {
    d.conversations.clear();
    const std::lock_guard lock(storeMutex_);
    store_ = store;
  }
  if (!store) {
    d.user.clear();
    return false;
  }
  if (d.pending.empty() && d.uploads.empty()) {
    // Sends of an earlier run that never heard back show their retry instead of spinning for ever.
    store->failUnsent(username);
  }
  d.user = username;
  return true;
}

bool IMClient::openUser(const QString& username) {
  auto& d = *impl_;
  if (d.phase != Impl::Phase::Idle) {
    return username == d.user && d.phase != Impl::Phase::LoggingOff;
  }
  return IMMessageStore::isValidUser(username) && openStore(username);
}

void IMClient::registerSDK(const QString& appKey, const QString& apnsCertName) {
  appKey_ = appKey;
  apnsCertName_ = apnsCertName;
}

void IMClient::applicationEvent(IMApplicationEvent event) {
  lastEvent_ = event;
  if (event == IMApplicationEvent::WillEnterForeground) impl_->reconnectNow();
}

bool IMClient::isLoggedIn() const {
  return impl_->phase == Impl::Phase::Online || impl_->phase == Impl::Phase::Reconnecting;
}

bool IMClient::isConnected() const { return impl_->phase == Impl::Phase::Online; }

void IMClient::logoff(bool, Completion completion) {
  auto& d = *impl_;
  if (d.phase == Impl::Phase::Online && d.conn) {
    d.phase = Impl::Phase::LoggingOff;
    d.logoffCompletion = std::move(completion);
    {
      const BrokenPipeGuard guard;
      STROPHE(xmpp_disconnect)(d.conn);
    }
    // The library waits a while for the server's goodbye, on a timer of its own.
    d.pulse.start();
    d.scheduleFlush();
    return;
  }
  if (d.conn) {
    Impl::registry().erase(d.conn);
    d.finished.push_back(d.conn);
    d.conn = nullptr;
    d.dropNotifiers();
    d.pulse.stop();
    d.releaseFinished();
  }
  d.failPending(makeError(IMErrorCode::NotLoggedIn, QStringLiteral("Signed off")));
  const auto login = std::exchange(d.loginCompletion, nullptr);
  if (login) {
    d.post([login] { login(makeError(IMErrorCode::NotLoggedIn, QStringLiteral("Signed off"))); });
  }
  d.endSession();
  if (completion) {
    d.post([completion] { completion(std::nullopt); });
  }
}

QVariantMap IMClient::loginInfo() const {
  if (!isLoggedIn()) {
    return {};
  }
  return {{QStringLiteral("username"), impl_->user}};
}

void IMClient::addDelegate(const std::shared_ptr<IMClientDelegate>& delegate) {
  if (!delegate) {
    return;
  }
  removeDelegate(delegate);
  impl_->delegates.push_back(delegate);
}

void IMClient::removeDelegate(const std::shared_ptr<IMClientDelegate>& delegate) {
  std::erase_if(impl_->delegates, [&](const auto& weak) {
    const auto d = weak.lock();
    return !d || d == delegate;
  });
}

std::shared_ptr<IMConversation> IMClient::conversationForChatter(const QString& chatter) {
  if (!store_ || chatter.isEmpty()) {
    return nullptr;
  }
  auto& slot = impl_->conversations[chatter];
  if (!slot) {
    slot = std::make_shared<IMConversation>(chatter, store_);
  }
  return slot;
}

std::shared_ptr<IMMessage> IMClient::asyncSendMessage(const std::shared_ptr<IMMessage>& message,
                                                      SendCompletion completion) {
  return send(message, std::move(completion), false);
}

std::shared_ptr<IMMessage> IMClient::send(const std::shared_ptr<IMMessage>& message, SendCompletion completion,
                                          bool again) {
  if (!message) {
    return nullptr;
  }
  auto& d = *impl_;
  auto& m = *message;
  if (m.messageId().isEmpty()) {
    m.setMessageId(makeMessageId());
  }
  if (m.conversationChatter().isEmpty()) {
    m.setConversationChatter(m.to());
  }
  m.setFrom(d.user);
  if (!again || m.timestamp() <= 0) {
    m.setTimestamp(nowMs());
  }
  m.setDeliveryState(IMDeliveryState::Sending);
  m.setIsRead(true);
  // Signed in but not connected, the message is kept and fails below; signed off, nothing is kept.
  if (!store_ || d.user.isEmpty()) {
    d.reportSend(message, completion, makeError(IMErrorCode::NotLoggedIn, QStringLiteral("Not signed in")));
    return message;
  }
  const bool command = Impl::isCommand(m);
  Impl::addVideoStill(m);
  if (!command && !store_->insert(m)) {
    // Sent before: only its state changes, marks the program wrote to the row stay.
    store_->setDeliveryState(m.messageId(), IMDeliveryState::Sending);
  }
  if (!IMMessageStore::isValidUser(m.to()) || m.messageId().size() > kMaxIdLength || m.messageBodies().empty()) {
    d.reportSend(message, completion, makeError(IMErrorCode::MessageRefused, QStringLiteral("Not a message we can send")));
    return message;
  }
  if (!isConnected()) {
    d.reportSend(message, completion,
                 makeError(IMErrorCode::ServerNotReachable, QStringLiteral("The chat server cannot be reached")));
    return message;
  }
  if (Impl::needsUpload(m)) {
    d.startUpload(message, std::move(completion));
  } else {
    d.transmit(message, std::move(completion));
  }
  return message;
}

void IMClient::asyncFetchMessageAttachments(const std::shared_ptr<IMMessage>& message, SendCompletion completion) {
  fetchAttachments(message, std::move(completion), false);
}

void IMClient::asyncFetchMessageThumbnail(const std::shared_ptr<IMMessage>& message, SendCompletion completion) {
  fetchAttachments(message, std::move(completion), true);
}

void IMClient::fetchAttachments(const std::shared_ptr<IMMessage>& message, SendCompletion completion,
                                bool thumbnailOnly) {
  auto& d = *impl_;
  if (!message) {
    return;
  }
  const auto body = Impl::fileBody(*message);
  // A file already on this phone (fetched before, or made here) is there to use: nothing to fetch.
  if (!thumbnailOnly && body && body->attachmentDownloadStatus() == IMAttachmentDownloadStatus::Succeed && !body->localPath().isEmpty() &&
      QFileInfo(body->localPath()).isFile()) {
    if (completion) {
      d.post([completion, message] { completion(message, std::nullopt); });
    }
    return;
  }
  const auto visual = std::dynamic_pointer_cast<IMVisualMessageBody>(body);
  const QString prefix = server_.fileUrlPrefix;
  // Only files of our own service: a message could name any address, this device's own included.
  const auto allowed = [&](const QString& url) {
    const QUrl parsed(url);
    const QStringList segments = parsed.path(QUrl::FullyDecoded).split(u'/');
    return !prefix.isEmpty() && url.startsWith(prefix) && parsed.isValid() &&
           !segments.contains(QStringLiteral("..")) && !segments.contains(QStringLiteral("."));
  };
  struct Fetch {
    QString url;
    bool thumbnail;
  };
  std::vector<Fetch> fetches;
  if (!thumbnailOnly && body && !body->remotePath().isEmpty()) {
    fetches.push_back({body->remotePath(), false});
  }
  if (visual && !visual->thumbnailRemotePath().isEmpty()) {
    fetches.push_back({visual->thumbnailRemotePath(), true});
  }
  const bool ok = !fetches.empty() && isLoggedIn() &&
                  std::all_of(fetches.begin(), fetches.end(), [&](const Fetch& f) { return allowed(f.url); });
  if (!ok) {
    const auto error = makeError(IMErrorCode::AttachmentRefused, QStringLiteral("No attachment of our file service"));
    if (completion) {
      d.post([completion, message, error] { completion(message, error); });
    }
    d.notify([message, error](IMClientDelegate& r) { r.didMessageAttachmentsStatusChanged(message, error); });
    return;
  }
  const QString folder = fnd::Sandbox::libraryPath() + QStringLiteral("/IMAttachments/") + d.user;
  QDir().mkpath(folder);
  struct State {
    int remaining = 0;
    bool failed = false;
  };
  auto state = std::make_shared<State>();
  state->remaining = static_cast<int>(fetches.size());
  const auto store = store_;
  for (const auto& fetch : fetches) {
    const QString name = body->displayName().isEmpty() ? QStringLiteral("file") : body->displayName();
    const QString path = folder + u'/' + safeFileName(message->messageId()) + u'-' +
                         (fetch.thumbnail ? QStringLiteral("thumb-") : QString()) + safeFileName(name);
    // Into a side file first: only a whole file ever carries the final name. Each fetch has its own, since a
    // still fetched as it arrives and a fetch asked for meanwhile may write the same file at once.
    static std::atomic<quint64> fetchNumber{0};
    const QString partial = path + QStringLiteral(".part") + QString::number(++fetchNumber);
    if (fetch.thumbnail) {
      visual->setThumbnailDownloadStatus(IMAttachmentDownloadStatus::Downloading);
    } else {
      body->setAttachmentDownloadStatus(IMAttachmentDownloadStatus::Downloading);
    }
    auto operation = net::HttpOperation::make(net::URLRequest(QUrl(fetch.url)));
    operation->setOutputFilePath(partial);
    if (!fetch.thumbnail) {
      operation->setDownloadProgressBlock(fnd::weakGuard(d.weakOwner, [&d, message](qint64 done, qint64 total) {
        if (total > 0) {
          const double progress = static_cast<double>(done) / static_cast<double>(total);
          d.notify([message, progress](IMClientDelegate& r) { r.didFetchingMessageAttachments(message, progress); });
        }
      }));
    }
    const bool thumbnail = fetch.thumbnail;
    const auto finish = [&d, message, body, visual, state, store, completion, thumbnail, path, partial](bool success) {
      bool moved = false;
      if (success) {
        QFile::remove(path);
        moved = QFile::rename(partial, path);
      }
      if (!moved) {
        QFile::remove(partial);
        state->failed = true;
      }
      const auto status = moved ? IMAttachmentDownloadStatus::Succeed : IMAttachmentDownloadStatus::Failed;
      if (thumbnail) {
        visual->setThumbnailLocalPath(moved ? path : QString());
        visual->setThumbnailDownloadStatus(status);
      } else {
        body->setLocalPath(moved ? path : QString());
        body->setAttachmentDownloadStatus(status);
      }
      if (--state->remaining > 0) {
        return;
      }
      if (store) {
        store->setBodies(message->messageId(), message->messageBodies());
      }
      const std::optional<fnd::Error> error =
          state->failed ? std::optional<fnd::Error>(makeError(IMErrorCode::AttachmentDownloadFailed,
                                                              QStringLiteral("The attachment could not be fetched")))
                        : std::nullopt;
      if (completion) {
        d.post([completion, message, error] { completion(message, error); });
      }
      d.notify([message, error](IMClientDelegate& r) { r.didMessageAttachmentsStatusChanged(message, error); });
    };
    operation->setCompletionBlock(fnd::weakGuard(d.weakOwner, [finish](const auto&, const QByteArray&) { finish(true); }),
                                  fnd::weakGuard(d.weakOwner, [finish](const auto&, const fnd::Error&) { finish(false); }));
    operation->start();
  }
}

bool IMClient::fetchMessageAttachments(const std::shared_ptr<IMMessage>& message, fnd::Error* error) {
  auto outcome = std::make_shared<std::optional<std::optional<fnd::Error>>>();
  asyncFetchMessageAttachments(message, [outcome](const auto&, const std::optional<fnd::Error>& e) { *outcome = e; });
  if (!fnd::RunLoop::main().runUntil([outcome] { return outcome->has_value(); }, kSynchronousFetchTimeout)) {
    if (error) {
      *error = makeError(IMErrorCode::AttachmentDownloadFailed, QStringLiteral("The attachment took too long"));
    }
    return false;
  }
  if (const auto& e = **outcome) {
    if (error) {
      *error = *e;
    }
    return false;
  }
  return true;
}

std::shared_ptr<IMMessage> IMClient::asyncResendMessage(const std::shared_ptr<IMMessage>& message,
                                                        SendCompletion completion) {
  return send(message, std::move(completion), true);
}

void IMClient::sendReadAckForMessage(const std::shared_ptr<IMMessage>& message) {
  auto& d = *impl_;
  if (!message || !isConnected() || message->from() == d.user || message->isReadAcked() ||
      !IMMessageStore::isValidUser(message->from())) {
    return;
  }
  d.sendMarker(message->from(), "displayed", kMarkersNs, message->messageId());
  message->setIsReadAcked(true);
  store_->setReadAcked(message->messageId(), message->from(), message->from());
}

std::shared_ptr<IMMessageStore> IMClient::messageStore() const {
  const std::lock_guard lock(storeMutex_);
  return store_;
}

bool IMClient::updateMessageExtToDB(const IMMessage& message) {
  // A copy: a sign-off on the main thread may drop the client's hold while the write runs.
  const auto store = messageStore();
  return store && store->setExt(message.messageId(), message.ext());
}

}  // namespace clients
