/*
 * Runs the couple's service over one database: creates the tables, registers the routes, and
 * provides the accounts, tokens and pushes that those routes share. The constructor wraps routes
 * in a transaction that is kept only when the reply's status is below 400. Pushes asked for
 * meanwhile wait in a per-thread scope and are published after the commit, so a phone is not told
 * of a change that was rolled back. Handlers get the user from authenticate() and reach the couple
 * and partner through loversOf() and partnerOf().
 */
#include "standin/couple/CoupleService.h"

#include "standin/common/RouteExtension.h"
#include "standin/push/PushPublisher.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <chrono>
#include <utility>
#include <vector>

namespace standin {
namespace {

// Twenty random bytes from the system's generator become 40 hex digits. Tokens use all of them,
// chat passwords the first 12.
QString randomToken() {
  QByteArray bytes(20, Qt::Uninitialized);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  return QString::fromLatin1(bytes.toHex());
}

// The pushes a transaction asked for, sent once it has been committed (or handed to the one around it).
struct PushScope {
  // User id and finished JSON bytes, in the order the pushes were asked for.
  std::vector<std::pair<qint64, QByteArray>> pending;
  // The scope that was active on this thread when this one began, or null for the outermost.
  PushScope* outer = nullptr;
};
// One per thread, so requests handled at the same time do not mix their pushes. It is null outside
// a transaction, and pushToUser then publishes at once.
thread_local PushScope* currentPushScope = nullptr;

double nowReal() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

}  // namespace

CoupleService::CoupleService() : CoupleService(Options{}) {}

// The database path is read from the member, because the parameter has been moved from by then.
// This relies on options_ being declared before db_ in the class.
CoupleService::CoupleService(Options options) : options_(std::move(options)), db_(options_.databasePath) {
  Service::Limits limits;
  limits.maxBodyBytes = kMaxBodyBytes;
  service_.setLimits(limits);
  // A refusal undoes whatever the route wrote before it: with a 404 or a 400 the body returns
  // false, the writes are rolled back and the queued pushes are dropped.
  service_.setRouteScope([this](const Call&, const std::function<Reply()>& route) {
    Reply reply;
    pushingTransaction(db_, [&] {
      reply = route();
      return reply.status < 400;
    });
    return reply;
  });
  service_.setRefuser(Service::envelopeRefuser({kRetBadParameter, kRetPayloadTooLarge, kRetInternal}));
  // The tables come first, since the extensions are handed the database, and the extensions come
  // last, after the built-in routes.
  createSchema();
  registerRoutes();
  RouteExtension::installAll("couple", service_, db_);
}

// Stops the service before the members are destroyed, because its handlers refer to this object
// and its database.
CoupleService::~CoupleService() { stop(); }

bool CoupleService::start(int port) { return service_.start(port); }

void CoupleService::stop() { service_.stop(); }

// Drops the fraction, so records are stamped in whole seconds while token expiry uses the finer
// nowReal().
qint64 CoupleService::nowSeconds() { return static_cast<qint64>(nowReal()); }

// Runs at each start, so every statement has to tolerate a database that is already filled. CREATE
// TABLE IF NOT EXISTS leaves an existing table as it is: a column added here does not reach older
// databases without a separate ALTER TABLE.
void CoupleService::createSchema() {
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS lovers(id INTEGER PRIMARY KEY, email TEXT UNIQUE, password TEXT,
      male_id INTEGER, female_id INTEGER, fell_in_love_date TEXT DEFAULT '', settings TEXT DEFAULT '{}',
      activated INTEGER DEFAULT 0);
    CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY, lovers_id INTEGER, gender INTEGER, email TEXT,
      nickname TEXT DEFAULT '', birthday TEXT DEFAULT '', avatar_host TEXT DEFAULT '', avatar_path TEXT DEFAULT '',
      avatar_width INTEGER DEFAULT 0, avatar_height INTEGER DEFAULT 0, settings TEXT DEFAULT '{}',
      location TEXT DEFAULT '', city TEXT DEFAULT '', im_pwd TEXT DEFAULT '');
    CREATE TABLE IF NOT EXISTS tokens(access_token TEXT PRIMARY KEY, refresh_token TEXT UNIQUE, user_id INTEGER,
      expires_at REAL, revoked INTEGER DEFAULT 0);
    CREATE TABLE IF NOT EXISTS records(id INTEGER PRIMARY KEY, kind TEXT, lovers_id INTEGER, user_id INTEGER,
      parent_id INTEGER DEFAULT 0, body TEXT, create_timestamp INTEGER, last_update_timestamp INTEGER,
      deleted INTEGER DEFAULT 0);
    CREATE INDEX IF NOT EXISTS records_by_couple ON records(lovers_id, kind, id);
    CREATE INDEX IF NOT EXISTS records_live_by_couple ON records(lovers_id, kind, deleted);
    CREATE INDEX IF NOT EXISTS records_by_change ON records(lovers_id, last_update_timestamp, id);
    CREATE INDEX IF NOT EXISTS records_by_parent ON records(parent_id, kind, id);
    CREATE INDEX IF NOT EXISTS records_by_user ON records(user_id, kind, id);
    CREATE TABLE IF NOT EXISTS third_accounts(platform TEXT, uid TEXT, user_id INTEGER, nickname TEXT,
      PRIMARY KEY(platform, uid));
    CREATE TABLE IF NOT EXISTS devices(id INTEGER PRIMARY KEY, user_id INTEGER, device_token TEXT, cid TEXT,
      platform TEXT, device_info TEXT);
    CREATE TABLE IF NOT EXISTS quotes(id INTEGER PRIMARY KEY, date TEXT, content TEXT, author TEXT);
    CREATE TABLE IF NOT EXISTS plugins(id INTEGER PRIMARY KEY, name TEXT, url TEXT, icon TEXT);
    CREATE TABLE IF NOT EXISTS qrnotes(code TEXT PRIMARY KEY, body TEXT);
    CREATE TABLE IF NOT EXISTS reminders_sent(kind TEXT, object_id INTEGER, user_id INTEGER, day TEXT,
      PRIMARY KEY(kind, object_id, user_id, day));
  )sql");
  // An empty quotes table stands for a new database and decides for all three tables, so they are
  // filled together and only once.
  if (db_.query("SELECT id FROM quotes LIMIT 1").empty()) {
    db_.exec(R"sql(
      INSERT INTO quotes(date, content, author) VALUES
        ('2014-02-14', '爱是恒久忍耐，又有恩慈。', ''),
        ('2014-02-15', '执子之手，与子偕老。', '诗经'),
        ('2014-02-16', '陪伴是最长情的告白。', '');
      INSERT INTO plugins(id, name, url, icon) VALUES
        (1, '天气', '/plugin/weather', '/plugin/icons/weather.png'),
        (2, '晨间问候', '/plugin/sunshine', '/plugin/icons/sunshine.png'),
        (3, '礼物小店', '/plugin/mall', '/plugin/icons/mall.png');
      INSERT INTO qrnotes(code, body) VALUES ('demo', '{"content":"扫一扫，收下这份心意","resource_type":1}');
    )sql");
  }
  // Plug-ins kept by an earlier run named the service without its port.
  db_.exec(R"sql(
    UPDATE plugins SET url = substr(url, 17), icon = '/plugin/icons/' || substr(icon, 8) || '.png'
      WHERE url LIKE 'http://127.0.0.1/plugin/%' AND icon LIKE 'plugin\_%' ESCAPE '\';
  )sql");
  // Social accounts kept by an earlier run carried a made-up address.
  db_.exec(R"sql(
    UPDATE lovers SET email = NULL WHERE email GLOB '[123]:*@third';
    UPDATE users SET email = NULL WHERE email GLOB '[123]:*@third';
  )sql");
}

// The order matters where patterns overlap, because the route registered first answers.
void CoupleService::registerRoutes() {
  registerFeedRoutes(*this);
  registerAccountRoutes(*this);
  registerMemoryRoutes(*this);  // before the content routes: its anniversary save answers first
  registerDatingRoutes(*this);  // before the content routes: its date plans answer first
  registerContentRoutes(*this);
  registerDiscoverRoutes(*this);  // before the misc routes: its companion page answers first
  registerMiscRoutes(*this);
  registerStaticPageRoutes(*this);
  registerPushRoutes(*this);
  registerWebPageRoutes(*this);
  registerQRNoteRoutes(*this);
}

CoupleService::Couple CoupleService::createCouple(const QString& email, const QString& passwordMD5) {
  Couple couple;
  couple.email = email;
  // A couple made from a social account has no address until it binds one.
  const QJsonValue address = email.isEmpty() ? QJsonValue() : QJsonValue(email);
  // The address is NULL and not "" when there is none: the column is UNIQUE, which allows many
  // NULLs but only a single empty text. Couple and users refer to each other, so the couple is
  // inserted first without its users and completed by the update at the end; the transaction keeps
  // a half-made couple from remaining.
  db_.transaction([&] {
    couple.loversId = db_.insert("INSERT INTO lovers(email, password) VALUES(?, ?)", {address, passwordMD5});
    couple.maleId = db_.insert("INSERT INTO users(lovers_id, gender, email, im_pwd) VALUES(?, 1, ?, ?)",
                               {couple.loversId, address, randomToken().left(12)});
    couple.femaleId = db_.insert("INSERT INTO users(lovers_id, gender, email, im_pwd) VALUES(?, 2, ?, ?)",
                                 {couple.loversId, address, randomToken().left(12)});
    db_.change("UPDATE lovers SET male_id = ?, female_id = ? WHERE id = ?",
               {couple.maleId, couple.femaleId, couple.loversId});
    return true;
  });
  // Done after the transaction, since createChatAccount reads the user's row. The results are not
  // looked at, so the couple exists whether or not its chat accounts could be made.
  createChatAccount(couple.maleId);
  createChatAccount(couple.femaleId);
  return couple;
}

void CoupleService::setChatAccountMaker(ChatAccountMaker maker) {
  const std::lock_guard lock(chatMutex_);
  chatAccountMaker_ = std::move(maker);
}

// Takes the first 16 of the 32 hex digits of the MD5. Whoever signs in to the chat has to derive
// the same text from im_pwd.
QString CoupleService::chatLoginPassword(const QString& imPwd) {
  return QString::fromLatin1(QCryptographicHash::hash(imPwd.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
}

bool CoupleService::createChatAccount(qint64 userId) {
  ChatAccountMaker maker;
  {
    // Copies the maker under the lock and calls it after releasing, so a slow maker does not hold
    // up setChatAccountMaker.
    const std::lock_guard lock(chatMutex_);
    maker = chatAccountMaker_;
  }
  // Without a maker there is nothing to do, which counts as success; false means an unknown user
  // or a maker that failed.
  if (!maker) {
    return true;
  }
  const auto row = userRow(userId);
  if (!row) {
    return false;
  }
  return maker(QString::number(userId), chatLoginPassword(row->value(QStringLiteral("im_pwd")).toString()));
}

CoupleService::Couple CoupleService::seedCouple(const QString& email, const QString& passwordMD5) {
  return createCouple(email, passwordMD5);
}

// Both tokens share one row, and expires_at is meant for the access token. Issued at 1000.5 with a
// lifetime of 3600, it expires at 4600.5. Earlier rows of the user stay valid, so several sign-ins
// can exist side by side.
CoupleService::Tokens CoupleService::issueTokens(qint64 userId) {
  Tokens tokens{randomToken(), randomToken()};
  db_.insert("INSERT INTO tokens(access_token, refresh_token, user_id, expires_at) VALUES(?, ?, ?, ?)",
             {tokens.accessToken, tokens.refreshToken, userId, nowReal() + options_.accessTokenLifetime});
  return tokens;
}

// Zero lies before any current time, so authenticate() then answers that the token has expired,
// not that it is invalid.
void CoupleService::expireAccessTokens() { db_.change("UPDATE tokens SET expires_at = 0"); }

bool CoupleService::checkClient(const Call& call) const {
  return call.param(QStringLiteral("client_id")) == options_.clientId &&
         call.param(QStringLiteral("client_secret")) == options_.clientSecret;
}

// Checks in a fixed order: a missing udid gives 400, an unknown or revoked token 401 as invalid,
// an outdated one 401 as expired. Revocation is tested before expiry, so a token that is both
// counts as invalid. The refusal is set only when no user is returned.
std::optional<qint64> CoupleService::authenticate(const Call& call, Reply& refusal) {
  if (call.param(QStringLiteral("udid")).isEmpty()) {
    refusal = Reply::error(400, kRetMissingParameter, QStringLiteral("缺少参数 udid"));
    return std::nullopt;
  }
  const QString token = call.param(QStringLiteral("access_token"));
  const auto row =
      token.isEmpty() ? std::nullopt
                      : db_.queryOne("SELECT user_id, expires_at, revoked FROM tokens WHERE access_token = ?", {token});
  if (!row || row->value(QStringLiteral("revoked")).toInt() != 0) {
    refusal = Reply::error(401, kRetTokenInvalid, QStringLiteral("登录信息无效,请重新登录"));
    return std::nullopt;
  }
  // The end is exclusive: at the very moment of expires_at the token has already expired.
  if (row->value(QStringLiteral("expires_at")).toDouble() <= nowReal()) {
    refusal = Reply::error(401, kRetTokenExpired, QStringLiteral("access_token 已过期"));
    return std::nullopt;
  }
  return row->value(QStringLiteral("user_id")).toInteger();
}

std::optional<QJsonObject> CoupleService::userRow(qint64 userId) {
  return db_.queryOne("SELECT * FROM users WHERE id = ?", {userId});
}

void CoupleService::setPushPublisher(std::shared_ptr<PushPublisher> publisher) {
  std::lock_guard lock(pushMutex_);
  pushPublisher_ = std::move(publisher);
}

void CoupleService::pushToUser(qint64 userId, const QJsonObject& payload) {
  // partnerOf() gives 0 when there is no couple, so a push to a missing partner quietly does
  // nothing.
  if (userId <= 0) {
    return;
  }
  // Turned into bytes right away, so the payload need not outlive the call while the push waits.
  QByteArray bytes = QJsonDocument(payload).toJson(QJsonDocument::Compact);
  if (currentPushScope) {
    currentPushScope->pending.emplace_back(userId, std::move(bytes));
  } else {
    publishPush(userId, bytes);
  }
}

// Runs the body in a transaction and collects the pushes it asks for. If the body returns false,
// or an exception leaves the transaction, they are dropped with the scope.
void CoupleService::pushingTransaction(Database& db, const std::function<bool()>& body) {
  PushScope scope;
  scope.outer = std::exchange(currentPushScope, &scope);
  // Puts the outer scope back even when the body throws; otherwise the thread would keep a pointer
  // to a scope that no longer exists. It ends before the pushes are handed on.
  struct Restore {
    PushScope* outer;
    ~Restore() { currentPushScope = outer; }
  };
  bool kept = false;
  {
    const Restore restore{scope.outer};
    db.transaction([&] {
      kept = body();
      return kept;
    });
  }
  if (!kept) {
    return;
  }
  for (auto& [user, payload] : scope.pending) {
    if (scope.outer) {
      // An inner commit is not final while a transaction around it may still roll back, so its
      // pushes move outward and only the outermost scope publishes them.
      scope.outer->pending.emplace_back(user, std::move(payload));
    } else {
      publishPush(user, payload);
    }
  }
}

void CoupleService::publishPush(qint64 userId, const QByteArray& payload) {
  std::shared_ptr<PushPublisher> publisher;
  {
    std::lock_guard lock(pushMutex_);
    // The copied pointer keeps the publisher alive if another thread replaces it during
    // publishing, and the lock is not held while sending. With no publisher set, the push is
    // dropped.
    publisher = pushPublisher_;
  }
  if (publisher) {
    publisher->publishToAlias(QString::number(userId), payload);
  }
}

void CoupleService::pushToPartnerOf(qint64 userId, const QJsonObject& payload) { pushToUser(partnerOf(userId), payload); }

// Gives the other user of the couple, or 0 if no couple is found. With male 5 and female 6, user 5
// gets 6 and user 6 gets 5.
qint64 CoupleService::partnerOf(qint64 userId) {
  const auto row = db_.queryOne("SELECT male_id, female_id FROM lovers WHERE id = ?", {loversOf(userId)});
  if (!row) {
    return 0;
  }
  const qint64 male = row->value(QStringLiteral("male_id")).toInteger();
  return male == userId ? row->value(QStringLiteral("female_id")).toInteger() : male;
}

// Returns 0 for an unknown user, so callers comparing two results must treat 0 as no couple.
qint64 CoupleService::loversOf(qint64 userId) {
  const auto row = userRow(userId);
  return row ? row->value(QStringLiteral("lovers_id")).toInteger() : 0;
}

QJsonObject CoupleService::userJSON(qint64 userId) {
  auto row = userRow(userId);
  if (!row) {
    return {};
  }
  // Starts from the whole row and takes out what other answers must not show. A column added to
  // the users table therefore appears here unless it is removed as well.
  QJsonObject user = *row;
  user.remove(QStringLiteral("settings"));
  user.remove(QStringLiteral("im_pwd"));
  user.remove(QStringLiteral("location"));
  user.remove(QStringLiteral("city"));
  // The phone reads a user's picture as one object; a user who never set one has none.
  if (const QString path = user.value(QStringLiteral("avatar_path")).toString(); !path.isEmpty()) {
    user.insert(QStringLiteral("avatar"), QJsonObject{{QStringLiteral("host"), user.value(QStringLiteral("avatar_host"))},
                                                      {QStringLiteral("path"), path},
                                                      {QStringLiteral("width"), user.value(QStringLiteral("avatar_width"))},
                                                      {QStringLiteral("height"), user.value(QStringLiteral("avatar_height"))}});
  }
  return user;
}

QJsonObject CoupleService::signinData(qint64 userId, const Tokens& tokens) {
  const auto user = userRow(userId).value_or(QJsonObject());
  const auto lovers = db_.queryOne("SELECT * FROM lovers WHERE id = ?", {user.value(QStringLiteral("lovers_id"))})
                          .value_or(QJsonObject());
  // expires_in is the configured lifetime in whole seconds, counted from now, and not a point in
  // time, so this belongs right after issueTokens(). If the couple's row is missing, its three ids
  // are left out.
  return QJsonObject{
      {QStringLiteral("token"),
       QJsonObject{{QStringLiteral("access_token"), tokens.accessToken},
                   {QStringLiteral("refresh_token"), tokens.refreshToken},
                   {QStringLiteral("expires_in"), static_cast<qint64>(options_.accessTokenLifetime)}}},
      {QStringLiteral("user"), QJsonObject{{QStringLiteral("gender"), user.value(QStringLiteral("gender"))},
                                           {QStringLiteral("male_id"), lovers.value(QStringLiteral("male_id"))},
                                           {QStringLiteral("female_id"), lovers.value(QStringLiteral("female_id"))},
                                           {QStringLiteral("lovers_id"), lovers.value(QStringLiteral("id"))}}}};
}

}  // namespace standin
