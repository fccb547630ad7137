/*
 * Runs a group of local services as one unit, fills them with a demo couple and tells the
 * application where to find them. The couple and community services exist from construction, while
 * the chat server, push broker, cloud store, map and feedback services are made in start() if the
 * options ask for them. Seeding and the configuration, port and address reports therefore belong
 * after start(), as they look at which services exist and where they listen. A background thread
 * sends the daily reminders while push is in use; its stop flag is shared under a mutex, and
 * stop() ends it before taking away what it uses.
 */
#include "standin/demo/StandinSet.h"

#include "standin/chat/ProsodyServer.h"
#include "standin/cloudstore/CloudStore.h"
#include "standin/demo/DemoContent.h"
#include "standin/feedback/FeedbackService.h"
#include "standin/map/MapWebService.h"
#include "standin/push/MosquittoBroker.h"
#include "standin/push/PushPublisher.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <chrono>
#include <exception>

namespace standin {
namespace {

// A missing file, broken JSON or a root that is not an object all come out as an empty object. The
// lookups then give empty strings, and start() refuses to run if the client id or secret is still
// empty.
QJsonObject readObject(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

// Gives lower-case hex of the UTF-8 bytes; the couple service is handed a new couple's password in
// this form.
QString md5Hex(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

}  // namespace

// The order matters: the configuration is read before the lookups, and the gaps in the options are
// filled before the services receive them. A value set by the caller wins over the configured one.
// The community service keeps to the couple service it is given, so that one is made first.
StandinSet::StandinSet(Options options) : options_(std::move(options)) {
  appConfig_ = readObject(options_.appConfigPath);
  if (options_.couple.clientId.isEmpty()) options_.couple.clientId = configured("couple_service", "client_id");
  if (options_.couple.clientSecret.isEmpty()) {
    options_.couple.clientSecret = configured("couple_service", "client_secret");
  }
  if (options_.community.requestSalt.isEmpty()) {
    options_.community.requestSalt = configured("community_service", "request_salt");
  }
  couple_ = std::make_unique<CoupleService>(options_.couple);
  community_ = std::make_unique<CommunityService>(*couple_, options_.community);
}

StandinSet::~StandinSet() { stop(); }

// A missing section, a missing key and a value that is not a string (a number, say) all give an
// empty string.
QString StandinSet::configured(const QString& section, const QString& key) const {
  return appConfig_.value(section).toObject().value(key).toString();
}

// Zero means no preference. The names are those ports() reports, so the ports of one run can be
// asked for again by the next.
int StandinSet::preferredPort(const std::string& name) const {
  const auto found = options_.ports.find(name);
  return found == options_.ports.end() ? 0 : found->second;
}

bool StandinSet::start(QString* error) {
  // Undoes a partial start. The reason is built by the caller before stop() runs, so it can still
  // name a server's log.
  const auto fail = [this, error](const QString& why) {
    if (error) *error = why;
    stop();
    return false;
  };
  // Checked before started_ is set: nothing runs yet, so the stop() in the failure path returns at
  // once.
  if (options_.couple.clientId.isEmpty() || options_.couple.clientSecret.isEmpty()) {
    return fail(QStringLiteral("no OAuth client id/secret (configuration %1 unreadable?)").arg(options_.appConfigPath));
  }
  // Set before the first server starts, not after the last, because stop() does nothing without it
  // and a start that fails half way would leave servers running.
  started_ = true;
  // The chat server first: the couple service makes chat accounts as users come.
  if (!options_.chatFolder.isEmpty()) {
    chat_ = std::make_unique<ProsodyServer>(options_.chatFolder);
    chat_->preferPorts(static_cast<quint16>(preferredPort("chat")), static_cast<quint16>(preferredPort("chat-http")));
    if (!chat_->start()) return fail(QStringLiteral("the chat server did not start (see %1)").arg(chat_->logPath()));
    // The function holds a bare pointer to the chat server, so stop() takes it away from the
    // couple service before stopping that server.
    couple_->setChatAccountMaker(
        [server = chat_.get()](const QString& user, const QString& password) { return server->registerAccount(user, password); });
  }
  if (!options_.pushFolder.isEmpty()) {
    push_ = std::make_unique<MosquittoBroker>(options_.pushFolder);
    push_->preferPort(static_cast<quint16>(preferredPort("push")));
    if (!push_->start()) return fail(QStringLiteral("the push broker did not start (see %1)").arg(push_->logPath()));
    // Needs the broker's actual port, so it can be made only after the broker has started.
    publisher_ = std::make_shared<PushPublisher>(MosquittoBroker::host(), push_->port(), configured("push", "app_id"));
    couple_->setPushPublisher(publisher_);
    // Cleared before the thread exists, so no lock is needed; a flag left set by an earlier stop()
    // would end the new thread at once.
    remindersStop_ = false;
    reminders_ = std::thread([this] { runReminders(); });
  }
  // Tracing and the control routes are set up before either service listens, so the first request
  // already meets them. Both services write to one sink, and the prefix tells the community's
  // lines apart.
  if (options_.trace) {
    couple_->service().setTrace(options_.trace);
    community_->service().setTrace([trace = options_.trace](const std::string& line) { trace("community " + line); });
  }
  if (options_.control) {
    couple_->service().enableControlRoutes();
    community_->service().enableControlRoutes();
  }
  // A port set in the options is used as it stands; zero turns to the port preferred under the
  // service's own name, which may itself be zero.
  if (!(options_.couplePort != 0 ? couple_->start(options_.couplePort)
                                  : couple_->service().startPreferring(preferredPort(couple_->service().name())))) {
    return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(options_.couplePort));
  }
  if (!(options_.communityPort != 0
            ? community_->start(options_.communityPort)
            : community_->service().startPreferring(preferredPort(community_->service().name())))) {
    return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(options_.communityPort));
  }
  if (options_.cloudStore) {
    CloudStore::Options cloud;
    cloud.accessKey = configured("cloud_store", "access_key");
    cloud.secretKey = configured("cloud_store", "secret_key");
    cloud.folder = options_.cloudFolder;
    cloud_ = std::make_unique<CloudStore>(cloud);
    // The store gets the whole map instead of one number because it reports several ports of its
    // own.
    if (!cloud_->start(options_.ports)) return fail(QStringLiteral("the cloud store did not start"));
  }
  if (options_.map) {
    map_ = std::make_unique<MapWebService>(configured("map", "web_service_key"));
    if (!map_->service().startPreferring(preferredPort(map_->service().name()))) {
      return fail(QStringLiteral("the map service did not start"));
    }
  }
  if (options_.feedback) {
    feedback_ = std::make_unique<FeedbackService>(configured("analytics", "app_key"));
    if (!feedback_->service().startPreferring(preferredPort(feedback_->service().name()))) {
      return fail(QStringLiteral("the feedback service did not start"));
    }
    // So a person trying the run sees the conversation answered.
    feedback_->setScriptedReply(QStringLiteral("收到你的反馈啦，谢谢！我们会尽快处理，有进展再告诉你。"),
                                std::chrono::seconds(5));
  }
  return true;
}

// May be called repeatedly: the destructor and a failed start both come here, and the flag lets
// just one call through per start. The services that take requests stop first, then the reminder
// thread, and the push broker and chat server that the couple service relies on come last. The
// service objects stay; only the publisher is released.
void StandinSet::stop() {
  if (!started_) return;
  started_ = false;
  if (feedback_) feedback_->stop();
  if (map_) map_->stop();
  if (cloud_) cloud_->stop();
  community_->stop();
  couple_->stop();
  // Not joinable when push is not in use or the start failed before the thread was made.
  if (reminders_.joinable()) {
    {
      // The flag changes under the mutex so that the thread cannot test it, miss the wake-up and
      // then sleep its full 30 seconds. The lock is released before join(), because the thread
      // needs it to leave its wait; holding it would deadlock.
      const std::lock_guard lock(remindersMutex_);
      remindersStop_ = true;
    }
    remindersWake_.notify_all();
    reminders_.join();
  }
  // Only after the join, since a reminder run still under way may be using the publisher.
  couple_->setPushPublisher(nullptr);
  couple_->setChatAccountMaker({});
  publisher_.reset();
  if (push_) push_->stop();
  if (chat_) chat_->stop();
}

void StandinSet::runReminders() {
  // Each day's reminders go out once (the service remembers what it sent), so a frequent look costs nothing
  // and also covers a couple seeded after the start.
  std::unique_lock lock(remindersMutex_);
  while (!remindersStop_) {
    // The lock is not held while reminders are sent, so stop() can set the flag without waiting
    // for it; the join still waits for the run to end.
    lock.unlock();
    // An exception that left the thread's function would end the whole process through
    // std::terminate.
    try {
      couple_->runDailyReminders(QDate::currentDate());
    } catch (const std::exception& failure) {
      // Nothing was sent (a failed run keeps nothing); the next look tries the day again.
      qWarning("korrin-standin: the day's reminders failed: %s", failure.what());
    }
    lock.lock();
    // Sleeps up to 30 seconds but returns as soon as the flag is set; the predicate also sends a
    // spurious wake-up back to sleep.
    remindersWake_.wait_for(lock, std::chrono::seconds(30), [this] { return remindersStop_; });
  }
}

// An email already in the database gives back its couple, so a repeated call makes no second one.
// The password is not looked at in that case, and the stored one stays as it was.
CoupleService::Couple StandinSet::seedCouple(const QString& email, const QString& password) {
  if (const auto row = couple_->database().queryOne("SELECT id, male_id, female_id FROM lovers WHERE email = ?", {email})) {
    CoupleService::Couple found;
    found.email = email;
    found.loversId = row->value(QStringLiteral("id")).toInteger();
    found.maleId = row->value(QStringLiteral("male_id")).toInteger();
    found.femaleId = row->value(QStringLiteral("female_id")).toInteger();
    return found;
  }
  return couple_->seedCouple(email, md5Hex(password));
}

StandinSet::DemoCouple StandinSet::seedDemo(const QString& email, const QString& password) {
  // Asked before seedCouple() below, which creates the row; asked afterwards, the answer would
  // always be that the couple exists.
  const bool fresh = !couple_->database().queryOne("SELECT id FROM lovers WHERE email = ?", {email});
  DemoCouple demo{email, password, seedCouple(email, password)};
  const auto& ids = demo.ids;
  // Without a cloud store both hosts are empty, and the step that moves stored addresses to this
  // run's hosts is skipped.
  const QString noteHost = cloud_ ? cloud_->downloadHost(CloudStore::kNoteBucket) : QString();
  const QString communityHost = cloud_ ? cloud_->downloadHost(CloudStore::kCommunityBucket) : QString();
  // The names, records and conversations are written once, for a new couple; a later run on the
  // same database finds them there and must not add them again.
  if (fresh) {
    auto& db = couple_->database();
    db.transaction([&] {
      db.change("UPDATE lovers SET activated = 1 WHERE id = ?", {ids.loversId});
      db.change("UPDATE users SET nickname = ?, city = ? WHERE id = ?",
                {QStringLiteral("阿树"), QStringLiteral("上海:上海"), ids.maleId});
      db.change("UPDATE users SET nickname = ?, city = ? WHERE id = ?",
                {QStringLiteral("小暖"), QStringLiteral("上海:上海"), ids.femaleId});
      return true;
    });
    // The community ids are unknown until the two users are seeded, so they start as zero and are
    // filled in before the records that take them are written.
    demo_content::Ids content{ids.loversId, ids.maleId, ids.femaleId, 0, 0};
    // Partners share the first half of their community name; each has a second half of their own.
    const QString prefix = QStringLiteral("暖树");
    content.communityMan = community_->seedUser(ids.maleId, ids.loversId, 1, prefix, QStringLiteral("阿树"));
    content.communityWoman = community_->seedUser(ids.femaleId, ids.loversId, 2, prefix, QStringLiteral("小暖"));
    db.transaction([&] {
      demo_content::seedCouple(db, content, noteHost, QDateTime::currentDateTime());
      return true;
    });
    // The community has a database of its own, so its records need a separate transaction from the
    // couple's.
    community_->database().transaction([&] {
      demo_content::seedCommunity(community_->database(), content, communityHost, CoupleService::nowSeconds());
      return true;
    });
    community_->seedDemoConversation(content.communityMan, content.communityWoman);
    community_->seedBudMessages(content.communityWoman);
  } else if (community_) {
    community_->redeliverMessages(ids.loversId);
  }
  if (cloud_) {
    // The demo's own media are made afresh at each start (only uploads are kept in the run's folder).
    QString why;
    // A failure here is only logged: the couple can still be used, though some of its media may be
    // absent.
    if (!demo_content::putMedia(*cloud_, &why)) {
      qWarning("korrin-standin: the demo media were not made: %s", qPrintable(why));
    }
    // Runs for an existing couple too, whose records may carry the host and port of an earlier
    // run.
    demo_content::moveHosts(couple_->database(), community_->database(), ids.loversId, noteHost, communityHost);
  }
  couple_->createChatAccount(ids.maleId);
  couple_->createChatAccount(ids.femaleId);
  return demo;
}

// Builds only the sections this run changes. Sections for the optional services appear when those
// services exist, so call it after start().
QJsonObject StandinSet::configurationOverride() const {
  const QJsonObject couple = appConfig_.value(QStringLiteral("couple_service")).toObject();
  const QJsonObject community = appConfig_.value(QStringLiteral("community_service")).toObject();
  // The application talks to the production host; lab and development stay as configured.
  const auto hosts = [](const QString& first, const QJsonObject& section) {
    // Just the first of the three hosts is replaced. QJsonArray::at() gives an undefined value
    // past the end, so a shorter list does not fail here.
    const QJsonArray configured = section.value(QStringLiteral("hosts")).toArray();
    return QJsonArray{first, configured.at(1), configured.at(2)};
  };
  // Kept aside and inserted further down, because the cloud store may still add its upload host.
  // QJsonObject copies on insertion, so a later change to this variable would not reach the
  // result.
  QJsonObject coupleSection{{QStringLiteral("scheme"), QStringLiteral("http")},
                            {QStringLiteral("hosts"), hosts(couple_->hostAndPort(), couple)}};
  QJsonObject out{
      {QStringLiteral("community_service"),
       QJsonObject{{QStringLiteral("scheme"), QStringLiteral("http")},
                   {QStringLiteral("hosts"), hosts(community_->hostAndPort(), community)},
                   // The score rules page is the community service's own.
                   {QStringLiteral("rules_web_host"), community_->hostAndPort()},
                   {QStringLiteral("request_salt"), options_.community.requestSalt},
                   {QStringLiteral("user_id_salt"), community.value(QStringLiteral("user_id_salt"))}}}};
  if (cloud_) {
    coupleSection.insert(QStringLiteral("upload_host"), cloud_->uploadHost());
    out.insert(QStringLiteral("cloud_store"),
               QJsonObject{{QStringLiteral("download_hosts"),
                            QJsonObject{{CloudStore::kNoteBucket, cloud_->downloadHost(CloudStore::kNoteBucket)},
                                        {CloudStore::kCommunityBucket, cloud_->downloadHost(CloudStore::kCommunityBucket)},
                                        {CloudStore::kFeedbackBucket, cloud_->downloadHost(CloudStore::kFeedbackBucket)}}}});
    // The platforms' demo user has a picture the run serves.
    QJsonObject script =
        appConfig_.value(QStringLiteral("social")).toObject().value(QStringLiteral("script")).toObject();
    QJsonObject accounts = script.value(QStringLiteral("accounts")).toObject();
    const QString head =
        QStringLiteral("http://%1/%2").arg(cloud_->downloadHost(CloudStore::kNoteBucket), demo_content::kSocialHeadKey);
    // toObject() returns a copy, so each changed account must be stored back through the iterator,
    // and then the accounts and the script put back in turn; otherwise the new picture address
    // would be lost.
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
      QJsonObject account = it.value().toObject();
      account.insert(QStringLiteral("iconURL"), head);
      it.value() = account;
    }
    script.insert(QStringLiteral("accounts"), accounts);
    out.insert(QStringLiteral("social"), QJsonObject{{QStringLiteral("script"), script}});
  }
  out.insert(QStringLiteral("couple_service"), coupleSection);
  // The help and join-us pages are the couple service's own, and so are the static pages the texts link to.
  const QString agreement = QStringLiteral("http://%1/protocal.html").arg(couple_->hostAndPort());
  out.insert(QStringLiteral("settings"), QJsonObject{{QStringLiteral("web_host"), couple_->hostAndPort()},
                                                     {QStringLiteral("agreement_url"), agreement}});
  out.insert(QStringLiteral("account"), QJsonObject{{QStringLiteral("static_web_host"), couple_->hostAndPort()}});
  if (map_) out.insert(QStringLiteral("map"), QJsonObject{{QStringLiteral("web_service_host"), map_->hostAndPort()}});
  if (push_) {
    out.insert(QStringLiteral("push"), QJsonObject{{QStringLiteral("host"), MosquittoBroker::host()},
                                                   {QStringLiteral("port"), push_->port()}});
  }
  if (chat_) {
    out.insert(QStringLiteral("chat"), QJsonObject{{QStringLiteral("host"), ProsodyServer::host()},
                                                   {QStringLiteral("port"), chat_->port()},
                                                   {QStringLiteral("domain"), chat_->domain()},
                                                   {QStringLiteral("upload_service"), chat_->uploadDomain()},
                                                   {QStringLiteral("file_url_prefix"), chat_->uploadUrlPrefix()}});
  }
  if (feedback_) {
    out.insert(QStringLiteral("feedback"),
               QJsonObject{{QStringLiteral("url"), QStringLiteral("http://%1/").arg(feedback_->hostAndPort())}});
  }
  return out;
}

// An extra section replaces a section of the same name whole, without merging: an extra "push"
// holding one key would drop the host and port set above.
bool StandinSet::writeConfiguration(const QString& path, const QJsonObject& extraSections) const {
  QJsonObject all = configurationOverride();
  for (auto it = extraSections.begin(); it != extraSections.end(); ++it) all.insert(it.key(), it.value());
  // Whole or not at all, and for the owner only: a demo sign-in may be in it (the run's folder is the
  // owner's alone too, so the moment before the mode is set exposes nothing).
  QSaveFile out(path);
  // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
  // leaves an existing file untouched.
  if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(all).toJson()) < 0 || !out.commit()) return false;
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Keyed by the names preferredPort() looks up. The chat server has two entries, as its HTTP side
// listens on a port of its own.
std::map<std::string, int> StandinSet::ports() const {
  std::map<std::string, int> out;
  const auto add = [&out](const Service& service) { out[service.name()] = service.port(); };
  add(couple_->service());
  add(community_->service());
  if (chat_) {
    out["chat"] = chat_->port();
    out["chat-http"] = chat_->httpPort();
  }
  if (push_) out["push"] = push_->port();
  // std::map::merge keeps the entry already present when a key occurs twice, so the store's names
  // must differ from those added before it.
  if (cloud_) out.merge(cloud_->ports());
  if (map_) add(map_->service());
  if (feedback_) add(feedback_->service());
  return out;
}

// One line per service, its name and then where it listens, with the optional ones listed when
// they exist. The cloud store is shown by its upload host alone, though ports() lists all the
// ports it reports.
QStringList StandinSet::addresses() const {
  QStringList lines;
  lines << QStringLiteral("couple %1").arg(couple_->hostAndPort());
  lines << QStringLiteral("community %1").arg(community_->hostAndPort());
  if (chat_) lines << QStringLiteral("chat %1:%2").arg(ProsodyServer::host()).arg(chat_->port());
  if (push_) lines << QStringLiteral("push %1:%2").arg(MosquittoBroker::host()).arg(push_->port());
  if (cloud_) lines << QStringLiteral("cloudstore %1").arg(cloud_->uploadHost());
  if (map_) lines << QStringLiteral("map %1").arg(map_->hostAndPort());
  if (feedback_) lines << QStringLiteral("feedback %1").arg(feedback_->hostAndPort());
  return lines;
}

}  // namespace standin
