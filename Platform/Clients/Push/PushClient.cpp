#include "Platform/Clients/Push/PushClient.h"

#include "Platform/Clients/Push/PushFrame.h"
#include "Platform/Clients/WireLibraries.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/WeakGuard.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <mosquitto.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

namespace clients {
namespace {

Q_LOGGING_CATEGORY(lcPush, "korrin.push")

constexpr double kReconnectDelays[] = {0, 1, 2, 4, 8, 16, 30};
// The library's keepalive is checked at this share of its period: a ping goes out at most a quarter period late,
// well inside the broker's grace of half a period, and an unanswered one is noticed as soon. A phone at rest is
// woken for nothing else.
constexpr int kMiscChecksPerKeepAlive = 4;
constexpr int kMaxTags = 32;
constexpr std::size_t kKeptPayloads = 64;
// Ids remembered for de-duplication; the file is compacted to this many when it holds twice as many.
constexpr std::size_t kRememberedIds = 1000;
constexpr int kQos = 1;

fnd::Error makeError(PushErrorCode code, const QString& text) {
  return fnd::Error{PushClient::kErrorDomain, static_cast<long long>(code), {{fnd::kLocalizedDescriptionKey, text}}};
}

bool isAccountText(const QString& text) {
  if (text.isEmpty() || text.size() > 64) {
    return false;
  }
  return std::all_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
  });
}

bool isHexText(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F') || (u >= u'0' && u <= u'9');
  });
}

QString newClientId() {
  // 23 characters: the longest id every MQTT 3.1.1 broker must accept.
  QString hex = fnd::Random::uuidString().remove(u'-').toLower();
  return QStringLiteral("k") + hex.left(22);
}

}  // namespace

struct PushClient::Impl {
  PushSettings settings;
  std::weak_ptr<PushClientDelegate> delegate;
  std::weak_ptr<PushClient> weakOwner;

  mosquitto* mosq = nullptr;
  int fd = -1;
  std::unique_ptr<QSocketNotifier> readNotifier;
  std::unique_ptr<QSocketNotifier> writeNotifier;
  QTimer misc;
  bool connected = false;
  bool everConnected = false;
  bool reportedRegistration = false;
  bool refused = false;
  bool stopped = false;
  int reconnectAttempt = 0;
  fnd::RunLoop::TaskId reconnectTask = 0;

  QString clientId;
  QString alias;
  QStringList tags;
  QString deviceToken;
  // Topics the broker may still hold for us that we no longer want; dropped once it confirms.
  QStringList stale;
  std::set<int> pendingSubscribes;
  std::map<int, QString> pendingUnsubscribes;

  std::deque<QString> seenOrder;
  QSet<QString> seen;
  std::size_t seenFileLines = 0;
  std::deque<std::pair<QString, QByteArray>> payloads;

  ~Impl() { shutDown(); }

  QString statePath() const { return settings.stateFolder + QStringLiteral("/state.json"); }
  QString seenPath() const { return settings.stateFolder + QStringLiteral("/seen"); }

  // ---- state on disk

  void loadState() {
    if (const auto bytes = fnd::FileManager::contentsAtPath(statePath())) {
      if (const auto object = fnd::Json::parseObject(*bytes)) {
        const QString id = object->value(QStringLiteral("clientId")).toString();
        if (PushFrame::isValidId(id)) {
          clientId = id;
        }
        const QString a = object->value(QStringLiteral("alias")).toString();
        alias = PushFrame::isValidTopicLevel(a) ? a : QString();
        for (const auto& t : object->value(QStringLiteral("tags")).toArray()) {
          if (PushFrame::isValidTopicLevel(t.toString())) {
            tags << t.toString();
          }
        }
        for (const auto& t : object->value(QStringLiteral("stale")).toArray()) {
          stale << t.toString();
        }
      }
    }
    if (const auto bytes = fnd::FileManager::contentsAtPath(seenPath())) {
      for (const QByteArray& line : bytes->split('\n')) {
        const QString id = QString::fromLatin1(line);
        if (PushFrame::isValidId(id)) {
          remember(id);
          ++seenFileLines;
        }
      }
    }
  }

  bool saveState() const {
    QJsonObject object;
    object.insert(QStringLiteral("clientId"), clientId);
    object.insert(QStringLiteral("alias"), alias);
    object.insert(QStringLiteral("tags"), QJsonArray::fromStringList(tags));
    object.insert(QStringLiteral("stale"), QJsonArray::fromStringList(stale));
    return fnd::FileManager::writeAtomically(statePath(), fnd::Json::write(object),
                                             fnd::FileManager::Protection::OwnerOnly);
  }

  void remember(const QString& id) {
    if (seen.contains(id)) {
      return;
    }
    seen.insert(id);
    seenOrder.push_back(id);
    while (seenOrder.size() > kRememberedIds) {
      seen.remove(seenOrder.front());
      seenOrder.pop_front();
    }
  }

  // Appended without a sync: a payload handed over just before a power cut may come again, never get lost.
  void recordSeen(const QString& id) {
    remember(id);
    if (++seenFileLines > 2 * kRememberedIds) {
      QByteArray all;
      for (const auto& s : seenOrder) {
        all += s.toLatin1() + '\n';
      }
      fnd::FileManager::writeAtomically(seenPath(), all, fnd::FileManager::Protection::OwnerOnly);
      seenFileLines = seenOrder.size();
      return;
    }
    QFile file(seenPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
      file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
      file.write(id.toLatin1() + '\n');
    }
  }

  // ---- receivers

  template <class F>
  void notify(F&& call) const {
    fnd::RunLoop::main().post(fnd::weakGuard(weakOwner, [d = delegate, call = std::forward<F>(call)] {
      if (const auto receiver = d.lock()) {
        call(*receiver);
      }
    }));
  }

  // ---- driving the library

  // The library's client, made at the first connection: the library is opened then, after the start.
  bool makeLibraryClient() {
    static std::once_flag once;
    std::call_once(once, [] { MOSQUITTO(mosquitto_lib_init)(); });
    const QByteArray id = clientId.toUtf8();
    mosq = MOSQUITTO(mosquitto_new)(id.constData(), /*clean_session=*/false, this);
    if (!mosq) {
      return false;
    }
    MOSQUITTO(mosquitto_int_option)(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Without no-delay on both ends a QoS 1 exchange waits for delayed acks (~90 ms instead of ~0.1 ms).
    MOSQUITTO(mosquitto_int_option)(mosq, MOSQ_OPT_TCP_NODELAY, 1);
    MOSQUITTO(mosquitto_username_pw_set)(mosq, settings.appKey.toUtf8().constData(),
                                         settings.appSecret.toUtf8().constData());
    MOSQUITTO(mosquitto_connect_callback_set)(mosq, &Impl::onConnect);
    MOSQUITTO(mosquitto_disconnect_callback_set)(mosq, &Impl::onDisconnect);
    MOSQUITTO(mosquitto_subscribe_callback_set)(mosq, &Impl::onSubscribe);
    MOSQUITTO(mosquitto_unsubscribe_callback_set)(mosq, &Impl::onUnsubscribe);
    MOSQUITTO(mosquitto_message_callback_set)(mosq, &Impl::onMessage);
    return true;
  }

  void connect() {
    reconnectTask = 0;
    if (stopped || connected) {
      return;
    }
    if (!mosq && !makeLibraryClient()) {
      scheduleReconnect();
      return;
    }
    const QByteArray host = settings.host.toUtf8();
    const int rc = everConnected ? MOSQUITTO(mosquitto_reconnect)(mosq)
                                 : MOSQUITTO(mosquitto_connect)(mosq, host.constData(), settings.port, settings.keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
      scheduleReconnect();
      return;
    }
    everConnected = true;
    fd = MOSQUITTO(mosquitto_socket)(mosq);
    if (fd < 0) {
      scheduleReconnect();
      return;
    }
    readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(readNotifier.get(), &QSocketNotifier::activated, [this] { onReadable(); });
    writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(writeNotifier.get(), &QSocketNotifier::activated, [this] { flush(); });
    misc.start();
    flush();
  }

  void scheduleReconnect() {
    if (stopped || refused || reconnectTask != 0) {
      return;
    }
    constexpr int last = static_cast<int>(std::size(kReconnectDelays)) - 1;
    const double delay = kReconnectDelays[std::min(reconnectAttempt, last)];
    ++reconnectAttempt;
    reconnectTask = fnd::RunLoop::main().postAfter(delay, fnd::weakGuard(weakOwner, [this] { connect(); }));
  }

  void onReadable() {
    if (!mosq || fd < 0) {
      return;
    }
    const int rc = MOSQUITTO(mosquitto_loop_read)(mosq, 1);
    if (rc != MOSQ_ERR_SUCCESS) {
      connectionEnded();
      return;
    }
    flush();
  }

  void flush() {
    if (!mosq || fd < 0) {
      return;
    }
    if (MOSQUITTO(mosquitto_want_write)(mosq) && MOSQUITTO(mosquitto_loop_write)(mosq, 1) != MOSQ_ERR_SUCCESS) {
      connectionEnded();
      return;
    }
    if (writeNotifier) {
      writeNotifier->setEnabled(MOSQUITTO(mosquitto_want_write)(mosq));
    }
  }

  void onMisc() {
    if (!mosq || fd < 0) {
      return;
    }
    MOSQUITTO(mosquitto_loop_misc)(mosq);
    // A keepalive that went unanswered closes the socket inside the library.
    if (MOSQUITTO(mosquitto_socket)(mosq) < 0) {
      connectionEnded();
      return;
    }
    flush();
  }

  // The library may already have closed the socket; the notifiers may be the caller.
  void dropNotifiers() {
    for (auto* n : {readNotifier.release(), writeNotifier.release()}) {
      if (n) {
        n->setEnabled(false);
        n->deleteLater();
      }
    }
    fd = -1;
  }

  void connectionEnded() {
    if (fd < 0 && !connected) {
      return;
    }
    dropNotifiers();
    misc.stop();
    const bool wasConnected = connected;
    connected = false;
    pendingSubscribes.clear();
    pendingUnsubscribes.clear();
    if (wasConnected) {
      reconnectAttempt = 0;
    }
    if (refused) {
      return;
    }
    scheduleReconnect();
  }

  void shutDown() {
    stopped = true;
    if (reconnectTask != 0) {
      fnd::RunLoop::main().cancel(reconnectTask);
      reconnectTask = 0;
    }
    misc.stop();
    if (mosq) {
      if (fd >= 0 && connected) {
        // A clean goodbye: the broker keeps the session and queues what comes meanwhile.
        MOSQUITTO(mosquitto_disconnect)(mosq);
        if (MOSQUITTO(mosquitto_want_write)(mosq)) {
          MOSQUITTO(mosquitto_loop_write)(mosq, 1);
        }
      }
      dropNotifiers();
      MOSQUITTO(mosquitto_destroy)(std::exchange(mosq, nullptr));
    }
    connected = false;
  }

  // ---- subscriptions

  QStringList wantedTopics() const {
    QStringList topics{PushFrame::clientTopic(settings.appId, clientId)};
    if (!alias.isEmpty()) {
      topics << PushFrame::aliasTopic(settings.appId, alias);
    }
    for (const auto& t : tags) {
      topics << PushFrame::tagTopic(settings.appId, t);
    }
    return topics;
  }

  void subscribe(const QString& topic) {
    int mid = 0;
    const QByteArray t = topic.toUtf8();
    if (MOSQUITTO(mosquitto_subscribe)(mosq, &mid, t.constData(), kQos) == MOSQ_ERR_SUCCESS) {
      pendingSubscribes.insert(mid);
    }
  }

  void unsubscribe(const QString& topic) {
    int mid = 0;
    const QByteArray t = topic.toUtf8();
    if (MOSQUITTO(mosquitto_unsubscribe)(mosq, &mid, t.constData()) == MOSQ_ERR_SUCCESS) {
      pendingUnsubscribes[mid] = topic;
    }
  }

  // What changed goes to the broker now when connected, else on the next connection.
  void changeTopics(const QStringList& before) {
    const QStringList after = wantedTopics();
    // The same alias bound again (each activation does): nothing to write through to disk or send.
    if (after == before) {
      return;
    }
    QStringList added;
    for (const auto& t : before) {
      if (!after.contains(t) && !stale.contains(t)) {
        stale << t;
      }
    }
    for (const auto& t : after) {
      stale.removeAll(t);
      if (!before.contains(t)) {
        added << t;
      }
    }
    saveState();
    if (!connected) {
      return;
    }
    for (const auto& t : added) {
      subscribe(t);
    }
    for (const auto& t : stale) {
      unsubscribe(t);
    }
    flush();
  }

  // ---- library callbacks (inside loop_read, on the main thread)

  static void onConnect(mosquitto*, void* obj, int rc) {
    auto* self = static_cast<Impl*>(obj);
    if (rc != 0) {
      // Bad credentials or an id the broker will not take: trying again cannot help.
      self->refused = true;
      const fnd::Error error = makeError(PushErrorCode::Refused, QStringLiteral("The push service refused the login (%1)").arg(rc));
      self->notify([error](PushClientDelegate& d) { d.pushClientDidFail(error); });
      return;
    }
    self->connected = true;
    self->reconnectAttempt = 0;
    for (const auto& t : self->wantedTopics()) {
      self->subscribe(t);
    }
    for (const auto& t : self->stale) {
      self->unsubscribe(t);
    }
    if (!std::exchange(self->reportedRegistration, true)) {
      self->notify([id = self->clientId](PushClientDelegate& d) { d.pushClientDidRegister(id); });
    }
  }

  static void onDisconnect(mosquitto*, void* obj, int) { static_cast<Impl*>(obj)->connectionEnded(); }

  static void onSubscribe(mosquitto*, void* obj, int mid, int, const int*) {
    static_cast<Impl*>(obj)->pendingSubscribes.erase(mid);
  }

  static void onUnsubscribe(mosquitto*, void* obj, int mid) {
    auto* self = static_cast<Impl*>(obj);
    const auto it = self->pendingUnsubscribes.find(mid);
    if (it == self->pendingUnsubscribes.end()) {
      return;
    }
    self->stale.removeAll(it->second);
    self->pendingUnsubscribes.erase(it);
    self->saveState();
  }

  static void onMessage(mosquitto*, void* obj, const mosquitto_message* message) {
    auto* self = static_cast<Impl*>(obj);
    const QByteArray body(static_cast<const char*>(message->payload), message->payloadlen);
    auto frame = PushFrame::parse(body);
    if (!frame) {
      // Outside input: say that it happened, never what it held.
      qCWarning(lcPush, "a push message that is not a payload frame was dropped (%d bytes)", message->payloadlen);
      return;
    }
    if (self->seen.contains(frame->id)) {
      return;
    }
    self->recordSeen(frame->id);
    self->payloads.emplace_back(frame->id, std::move(frame->payload));
    while (self->payloads.size() > kKeptPayloads) {
      self->payloads.pop_front();
    }
    self->notify([id = frame->id, app = self->settings.appId](PushClientDelegate& d) {
      d.pushClientDidReceivePayload(id, app);
    });
  }
};

PushClient::PushClient() : impl_(std::make_unique<Impl>()) {}

PushClient::~PushClient() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

std::shared_ptr<PushClient> PushClient::create(const PushSettings& settings, std::weak_ptr<PushClientDelegate> delegate,
                                               fnd::Error* error) {
  const auto fail = [error](PushErrorCode code, const QString& text) -> std::shared_ptr<PushClient> {
    if (error) {
      *error = makeError(code, text);
    }
    return nullptr;
  };
  if (settings.host.isEmpty() || settings.port == 0 || !isAccountText(settings.appId) ||
      !isAccountText(settings.appKey) || !isAccountText(settings.appSecret) || settings.keepAliveSeconds < 5) {
    return fail(PushErrorCode::InvalidSettings, QStringLiteral("The push settings are incomplete"));
  }
  if (fnd::Application::sharedApplication()->applicationState() == fnd::ApplicationState::Background) {
    return fail(PushErrorCode::NotActive, QStringLiteral("The push client runs only while the application is active"));
  }
  std::shared_ptr<PushClient> client(new PushClient());
  Impl& d = *client->impl_;
  d.settings = settings;
  if (d.settings.stateFolder.isEmpty()) {
    d.settings.stateFolder = fnd::Sandbox::libraryPath() + QStringLiteral("/Push");
  }
  d.delegate = std::move(delegate);
  d.weakOwner = client;
  if (!fnd::FileManager::createDirectory(d.settings.stateFolder, true)) {
    return fail(PushErrorCode::LibraryFailure, QStringLiteral("The push client cannot keep its state"));
  }
  d.loadState();
  if (d.clientId.isEmpty()) {
    d.clientId = newClientId();
    if (!d.saveState()) {
      return fail(PushErrorCode::LibraryFailure, QStringLiteral("The push client cannot keep its state"));
    }
  }
  d.misc.setInterval(d.settings.keepAliveSeconds * 1000 / kMiscChecksPerKeepAlive);
  QObject::connect(&d.misc, &QTimer::timeout, [&d] { d.onMisc(); });

  fnd::NotificationCenter::defaultCenter().addObserver(
      client, fnd::Application::kDidEnterBackgroundNotification,
      [raw = client.get()](const fnd::Notification&) { raw->destroy(); });
  // Connecting is a run-loop entry, so the creator has the client before anything is reported. The connection
  // (a blocking look-up and connect) made at a launch waits for its first frame.
  d.reconnectTask = fnd::RunLoop::main().post(fnd::weakGuard(d.weakOwner, [&d] {
    fnd::Application::sharedApplication()->afterFirstFrame(fnd::weakGuard(d.weakOwner, [&d] { d.connect(); }));
  }));
  return client;
}

void PushClient::destroy() {
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
  impl_->shutDown();
}

const QString& PushClient::appVersion() const { return impl_->settings.appVersion; }

PushClientStatus PushClient::status() const {
  if (impl_->stopped) {
    return PushClientStatus::Stopped;
  }
  return impl_->connected ? PushClientStatus::Registered : PushClientStatus::Started;
}

QString PushClient::clientId() const { return impl_->clientId; }

bool PushClient::registerDeviceToken(const QString& token) {
  if (token.size() > 200 || !isHexText(token)) {
    return false;
  }
  impl_->deviceToken = token.toLower();
  return true;
}

QString PushClient::deviceToken() const { return impl_->deviceToken; }

bool PushClient::setTags(const QStringList& tags) {
  if (impl_->stopped || tags.size() > kMaxTags ||
      !std::all_of(tags.begin(), tags.end(), [](const QString& t) { return PushFrame::isValidTopicLevel(t); })) {
    return false;
  }
  const QStringList before = impl_->wantedTopics();
  QStringList unique;
  for (const auto& t : tags) {
    if (!unique.contains(t)) {
      unique << t;
    }
  }
  impl_->tags = unique;
  impl_->changeTopics(before);
  return true;
}

QStringList PushClient::tags() const { return impl_->tags; }

bool PushClient::bindAlias(const QString& alias) {
  if (impl_->stopped || !PushFrame::isValidTopicLevel(alias)) {
    return false;
  }
  const QStringList before = impl_->wantedTopics();
  impl_->alias = alias;
  impl_->changeTopics(before);
  return true;
}

bool PushClient::unbindAlias(const QString& alias) {
  if (impl_->stopped || !PushFrame::isValidTopicLevel(alias)) {
    return false;
  }
  if (alias == impl_->alias) {
    const QStringList before = impl_->wantedTopics();
    impl_->alias.clear();
    impl_->changeTopics(before);
  }
  return true;
}

QString PushClient::alias() const { return impl_->alias; }

bool PushClient::hasPendingChanges() const {
  return !impl_->connected || !impl_->pendingSubscribes.empty() || !impl_->pendingUnsubscribes.empty() ||
         !impl_->stale.isEmpty();
}

std::optional<QByteArray> PushClient::payloadById(const QString& payloadId) const {
  for (const auto& [id, bytes] : impl_->payloads) {
    if (id == payloadId) {
      return bytes;
    }
  }
  return std::nullopt;
}

}  // namespace clients
