/*
 * Keeps groves, trees, buds and sub-buds in a database of its own, while tokens, account data and
 * pushes come from the couple service it is handed. Construction prepares the request handling,
 * schema and starting content before it registers the routes, which then run inside a transaction.
 * A request's token is resolved to a Caller holding two different ids: the couple service's user
 * id and the id in this database's users table. Rows here refer to the latter, and the JSON
 * builders expect it as the viewer. Those builders nest, so a tree or bud carries its user and
 * grove data with it.
 */
#include "standin/community/CommunityService.h"

#include "standin/couple/CoupleService.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>

namespace standin {
namespace {

// Keeps the fraction of a second, because expires_at is read as a double and compared with this.
double nowReal() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// Decodes a text column that holds JSON. Empty or malformed text comes back as Null, so callers
// test for the type they want before they insert the value.
QJsonValue parsed(const QJsonValue& text) {
  const QJsonDocument doc = QJsonDocument::fromJson(text.toString().toUtf8());
  if (doc.isObject()) {
    return doc.object();
  }
  if (doc.isArray()) {
    return doc.array();
  }
  return QJsonValue::Null;
}

}  // namespace

// db_ opens from the member options_, not from the parameter, which has already been moved from.
// This needs options_ to be declared before db_, since members are initialised in declaration
// order.
CommunityService::CommunityService(CoupleService& couple, Options options)
    : couple_(couple), options_(std::move(options)), db_(options_.databasePath) {
  Service::Limits limits;
  limits.maxBodyBytes = kMaxBodyBytes;
  service_.setLimits(limits);
  // Wraps each route so that its database work succeeds or fails as one unit. The inner lambda
  // returns true only for a status below 400: a 200 reports success, a 404 reports failure even
  // though the route returned normally. The reply is held outside the lambda so that it still
  // reaches the client in both cases.
  service_.setRouteScope([this](const Call&, const std::function<Reply()>& route) {
    Reply reply;
    couple_.pushingTransaction(db_, [&] {
      reply = route();
      return reply.status < 400;
    });
    return reply;
  });
  service_.setRefuser(Service::envelopeRefuser({kRetBadParameter, kRetPayloadTooLarge, kRetInternal}));
  createSchema();
  // An existing grove means the content is already there, so a restart does not insert the fixed
  // ids a second time.
  if (options_.seed && db_.query("SELECT id FROM groves LIMIT 1").empty()) {
    seedContent();
  }
  // Banners kept by an earlier run named the service's pages without its port.
  db_.exec("UPDATE banners SET url = substr(url, 17) WHERE url LIKE 'http://127.0.0.1/%'");
  registerCommunityRoutes(*this);
}

// Route handling uses this object through the captured pointer, so the service is stopped before
// any member is destroyed.
CommunityService::~CommunityService() { service_.stop(); }

// Takes the couple service's clock, so timestamps from both services can be compared.
qint64 CommunityService::nowSeconds() { return CoupleService::nowSeconds(); }

// Runs on every start and leaves existing tables as they are. A column added to a statement here
// therefore does not appear in a database that already has the table.
void CommunityService::createSchema() {
  // The column names tie the levels together: block_id holds a grove id, post_id a tree id and
  // comment_id a bud id. Trees, buds and subbuds are hidden by their deleted flag, so queries have
  // to filter on it. The paired primary keys allow one praise per user and bud, and one collection
  // entry per user and tree. couple_user_id is unique, yet several rows may leave it NULL, as the
  // seeded users do.
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY, couple_user_id INTEGER UNIQUE, lovers_id INTEGER,
      gender INTEGER, pre TEXT DEFAULT '', suf TEXT DEFAULT '', avatar TEXT DEFAULT '');
    CREATE TABLE IF NOT EXISTS groves(id INTEGER PRIMARY KEY, name TEXT, "desc" TEXT, head_pic_host TEXT DEFAULT '',
      head_pic_path TEXT DEFAULT '');
    CREATE TABLE IF NOT EXISTS banners(id INTEGER PRIMARY KEY, image_host TEXT, image_path TEXT, post_id INTEGER,
      url TEXT DEFAULT '');
    CREATE TABLE IF NOT EXISTS trees(id INTEGER PRIMARY KEY, block_id INTEGER, user_id INTEGER, title TEXT,
      content TEXT, resource_type INTEGER DEFAULT 0, resource TEXT DEFAULT '', score INTEGER DEFAULT 0,
      top INTEGER DEFAULT 0, create_timestamp INTEGER, last_reply_timestamp INTEGER,
      recommend_timestamp INTEGER DEFAULT 0, deleted INTEGER DEFAULT 0);
    CREATE INDEX IF NOT EXISTS trees_by_grove ON trees(block_id, deleted, last_reply_timestamp);
    CREATE TABLE IF NOT EXISTS buds(id INTEGER PRIMARY KEY, post_id INTEGER, user_id INTEGER, content TEXT,
      resource_type INTEGER DEFAULT 0, resource TEXT DEFAULT '', level INTEGER, at_lover INTEGER DEFAULT 0,
      create_timestamp INTEGER, deleted INTEGER DEFAULT 0);
    CREATE INDEX IF NOT EXISTS buds_by_tree ON buds(post_id, deleted, create_timestamp, id);
    CREATE TABLE IF NOT EXISTS subbuds(id INTEGER PRIMARY KEY, comment_id INTEGER, user_id INTEGER, content TEXT,
      to_sub_comment_id INTEGER DEFAULT 0, create_timestamp INTEGER, deleted INTEGER DEFAULT 0);
    CREATE INDEX IF NOT EXISTS subbuds_by_bud ON subbuds(comment_id, deleted, create_timestamp, id);
    CREATE TABLE IF NOT EXISTS praises(user_id INTEGER, comment_id INTEGER, PRIMARY KEY(user_id, comment_id));
    CREATE TABLE IF NOT EXISTS collections(user_id INTEGER, post_id INTEGER, create_timestamp INTEGER,
      PRIMARY KEY(user_id, post_id));
    CREATE TABLE IF NOT EXISTS accusations(id INTEGER PRIMARY KEY, user_id INTEGER, accused_type INTEGER,
      accused_obj_id INTEGER, reason TEXT);
    CREATE TABLE IF NOT EXISTS appeals(id INTEGER PRIMARY KEY, user_id INTEGER, reason TEXT, params TEXT);
    CREATE TABLE IF NOT EXISTS messages(id INTEGER PRIMARY KEY, to_user_id INTEGER, kind TEXT, body TEXT,
      delivered INTEGER DEFAULT 0);
    CREATE TABLE IF NOT EXISTS broadcasts(id INTEGER PRIMARY KEY, title TEXT, content TEXT, url TEXT,
      create_timestamp INTEGER);
  )sql");
}

// Fills empty tables in one transaction. Later rows refer to earlier ones by literal id, so both
// the order of the inserts and the order of the array matter.
void CommunityService::seedContent() {
  const qint64 now = nowSeconds();
  db_.transaction([&] {
    db_.exec(R"sql(
      INSERT INTO groves(id, name, "desc") VALUES
        (1, '情感树洞', '说说你们的故事'),
        (2, '吐槽大会', '有什么不开心的，说出来'),
        (3, '晒幸福', '把甜蜜分享给大家');
      INSERT INTO users(id, couple_user_id, lovers_id, gender, pre, suf) VALUES
        (1, NULL, 0, 2, '青禾', '小园丁'),
        (2, NULL, 0, 1, '青禾', '老园丁');
    )sql");
    // age is in seconds before now; top and recommended act as flags.
    struct Seed {
      qint64 grove;
      qint64 user;
      const char* title;
      const char* content;
      qint64 age;
      int top;
      int recommended;
    };
    // The first entry becomes tree 1, which the buds, the banner and the update below refer to.
    const Seed trees[] = {
        {1, 1, "异地恋第三年，我们终于要见面了", "数着日子过了三年，下个月终于要搬到同一座城市。", 7200, 1, 1},
        {1, 2, "怎么给她准备一个不俗气的惊喜", "纪念日快到了，求大家出出主意，预算不多。", 5400, 0, 0},
        {2, 1, "他打游戏的时候完全听不见我说话", "喊了五遍吃饭都没反应，大家家里也是这样吗？", 3600, 0, 1},
        {3, 2, "今天她给我做了第一顿饭", "虽然糊了一点，但是我全吃完了。", 1800, 1, 1},
        {3, 1, "在一起一千天啦", "从校服到婚纱，谢谢你一直都在。", 600, 0, 0},
    };
    for (const auto& t : trees) {
      // A tree starts with its last reply equal to its creation time. A recommended one gets a
      // stamp 60 seconds later, so age 7200 gives now - 7140, while 0 marks a tree that is not
      // recommended.
      const qint64 at = now - t.age;
      db_.insert(
          "INSERT INTO trees(block_id, user_id, title, content, top, create_timestamp, last_reply_timestamp, "
          "recommend_timestamp, score) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {t.grove, t.user, QString::fromUtf8(t.title), QString::fromUtf8(t.content), t.top, at, at,
           t.recommended ? at + 60 : 0, t.top});
    }
    db_.insert("INSERT INTO buds(post_id, user_id, content, level, create_timestamp) VALUES(1, 2, ?, 1, ?)",
               {QStringLiteral("恭喜恭喜！见面记得来晒照片"), now - 7000});
    db_.insert("INSERT INTO buds(post_id, user_id, content, level, create_timestamp) VALUES(1, 1, ?, 2, ?)",
               {QStringLiteral("一定会的，谢谢大家"), now - 6900});
    db_.insert("INSERT INTO subbuds(comment_id, user_id, content, create_timestamp) VALUES(1, 1, ?, ?)",
               {QStringLiteral("谢谢～"), now - 6800});
    // Moves tree 1 from its creation time, now - 7200, to the time of its second bud, the newer of
    // the two.
    db_.change("UPDATE trees SET last_reply_timestamp = ? WHERE id = 1", {now - 6900});
    // A banner leads either to a tree through post_id or to a page through url; the two rows show
    // one of each.
    db_.insert("INSERT INTO banners(image_host, image_path, post_id, url) VALUES('', 'banner/1.jpg', 1, '')");
    // The service's own pages are kept as paths: its port changes from run to run.
    db_.insert("INSERT INTO banners(image_host, image_path, post_id, url) VALUES('', 'banner/2.jpg', NULL, ?)",
               {QStringLiteral("/rank_rules.html")});
    db_.insert("INSERT INTO broadcasts(title, content, url, create_timestamp) VALUES(?, ?, '', ?)",
               {QStringLiteral("欢迎来到青禾社区"), QStringLiteral("在这里和大家分享你们的故事吧"), now - 86400});
    return true;
  });
}

// Builds the key a POST must present for its udid: the first six lowercase hex digits of an MD5
// over the salt and the udid. Both values are filled in by a single arg call, so a percent marker
// inside the salt is not replaced by the udid.
QString CommunityService::udkeyFor(const QString& udid) const {
  const QByteArray text = QStringLiteral("omela:%1_%2").arg(options_.requestSalt, udid).toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().left(6));
}

// Checks run in a fixed order, token, expiry, via, then the device key, and the first failure
// decides the reply. Refusals leave by throwing Refused, so a caller that gets a Caller back needs
// no further check of these.
CommunityService::Caller CommunityService::authenticate(const Call& call) {
  // The couple service's tokens, read where that service keeps them.
  const QString token = call.param(QStringLiteral("access_token"));
  const auto row = token.isEmpty()
                       ? std::nullopt
                       : couple_.database().queryOne(
                             "SELECT user_id, expires_at, revoked FROM tokens WHERE access_token = ?", {token});
  // An absent, unknown or revoked token gives the same reply; only expiry is told apart.
  if (!row || row->value(QStringLiteral("revoked")).toInt() != 0) {
    throw Refused{Reply::error(401, CoupleService::kRetTokenInvalid, QStringLiteral("登录信息无效,请重新登录"))};
  }
  // A token whose expiry equals the current time already counts as expired.
  if (row->value(QStringLiteral("expires_at")).toDouble() <= nowReal()) {
    throw Refused{Reply::error(401, CoupleService::kRetTokenExpired, QStringLiteral("access_token 已过期"))};
  }
  if (call.param(QStringLiteral("via")).isEmpty()) {
    throw Refused{Reply::error(400, kRetMissingParameter, QStringLiteral("缺少参数 via"))};
  }
  // Only POST requests need the device key. The comparison is case-sensitive, so the hex digits
  // must be lowercase.
  if (call.method == QLatin1String("POST")) {
    const QString udid = call.param(QStringLiteral("udid"));
    if (udid.isEmpty() || call.param(QStringLiteral("udkey")) != udkeyFor(udid)) {
      throw Refused{Reply::error(400, kRetBadUdkey, QStringLiteral("设备校验失败"))};
    }
  }
  Caller caller;
  caller.coupleUserId = row->value(QStringLiteral("user_id")).toInteger();
  // If the couple service has no row for the user, the empty object makes loversId and gender 0
  // and the request goes on.
  const auto coupleUser = couple_.userRow(caller.coupleUserId).value_or(QJsonObject());
  caller.loversId = coupleUser.value(QStringLiteral("lovers_id")).toInteger();
  caller.gender = coupleUser.value(QStringLiteral("gender")).toInteger();
  // Someone with a valid token may have no row here yet. userId then keeps its initial value, and
  // routes that need a community user must check it.
  if (const auto me = db_.queryOne("SELECT id FROM users WHERE couple_user_id = ?", {caller.coupleUserId})) {
    caller.userId = me->value(QStringLiteral("id")).toInteger();
  }
  return caller;
}

// Adds a community user linked to a couple user. The unique couple_user_id means a second call for
// the same couple user breaks the constraint.
qint64 CommunityService::seedUser(qint64 coupleUserId, qint64 loversId, qint64 gender, const QString& prefix,
                                  const QString& suffix) {
  return db_.insert("INSERT INTO users(couple_user_id, lovers_id, gender, pre, suf) VALUES(?, ?, ?, ?, ?)",
                    {coupleUserId, loversId, gender, prefix, suffix});
}

// Takes an id from this database and translates it to the couple service's id before passing the
// payload on. An unknown id is dropped silently.
void CommunityService::pushToUser(qint64 userId, const QJsonObject& payload) {
  const auto row = db_.queryOne("SELECT couple_user_id FROM users WHERE id = ?", {userId});
  if (row) {
    couple_.pushToUser(row->value(QStringLiteral("couple_user_id")).toInteger(), payload);
  }
}

// Only stores the broadcast, stamped with the current time; nothing is pushed from here.
qint64 CommunityService::addBroadcast(const QString& title, const QString& content, const QString& url) {
  return db_.insert("INSERT INTO broadcasts(title, content, url, create_timestamp) VALUES(?, ?, ?, ?)",
                    {title, content, url, nowSeconds()});
}

// Returns an empty object for an unknown id, which the tree and bud builders embed as it is. The
// avatar key appears only when the column holds a JSON object, so clients must accept its absence.
QJsonObject CommunityService::userJSON(qint64 userId) {
  const auto row = db_.queryOne("SELECT * FROM users WHERE id = ?", {userId});
  if (!row) {
    return {};
  }
  QJsonObject user{{"id", userId},
                   {"gender", row->value(QStringLiteral("gender"))},
                   {"pre", row->value(QStringLiteral("pre"))},
                   {"suf", row->value(QStringLiteral("suf"))},
                   {"tarno_lover_id", row->value(QStringLiteral("lovers_id"))}};
  const QJsonValue avatar = parsed(row->value(QStringLiteral("avatar")));
  if (avatar.isObject()) {
    user.insert(QStringLiteral("avatar"), avatar);
  }
  return user;
}

QJsonObject CommunityService::groveJSON(qint64 groveId) {
  const auto row = db_.queryOne("SELECT * FROM groves WHERE id = ?", {groveId});
  if (!row) {
    return {};
  }
  // Starts from the whole row, so any column added to groves also reaches clients.
  QJsonObject grove = *row;
  // Counts undeleted trees since midnight UTC. At 200000 the remainder by 86400 is 27200, so
  // counting starts at 172800, exactly two days after the epoch.
  const auto today =
      db_.queryOne("SELECT count(*) AS n FROM trees WHERE block_id = ? AND deleted = 0 AND create_timestamp >= ?",
                   {groveId, nowSeconds() - nowSeconds() % 86400});
  grove.insert(QStringLiteral("new_post_count"), today ? today->value(QStringLiteral("n")) : QJsonValue(0));
  return grove;
}

// Expects a full trees row and does not look at its deleted flag, so the caller must filter. Each
// tree costs up to five further queries, two of them for the grove, which adds up on long lists.
QJsonObject CommunityService::treeJSON(const QJsonObject& row, qint64 viewerId) {
  const qint64 id = row.value(QStringLiteral("id")).toInteger();
  const QString content = row.value(QStringLiteral("content")).toString();
  // The summary is the first 40 QChars of the content, or all of it when shorter. is_new needs an
  // age under 3600 seconds: 3599 is new, 3600 is not.
  QJsonObject tree{{"id", id},
                   {"title", row.value(QStringLiteral("title"))},
                   {"content", content},
                   {"summary", content.left(40)},
                   {"create_timestamp", row.value(QStringLiteral("create_timestamp"))},
                   {"last_reply_timestamp", row.value(QStringLiteral("last_reply_timestamp"))},
                   {"recommend_timestamp", row.value(QStringLiteral("recommend_timestamp"))},
                   {"resource_type", row.value(QStringLiteral("resource_type"))},
                   {"score", row.value(QStringLiteral("score"))},
                   {"block", groveJSON(row.value(QStringLiteral("block_id")).toInteger())},
                   {"user", userJSON(row.value(QStringLiteral("user_id")).toInteger())},
                   {"is_new", row.value(QStringLiteral("create_timestamp")).toInteger() > nowSeconds() - 3600}};
  const QJsonValue resource = parsed(row.value(QStringLiteral("resource")));
  if (resource.isObject()) {
    tree.insert(QStringLiteral("resource"), resource);
  }
  // Counts buds only; replies beneath them are not included.
  const auto count = db_.queryOne("SELECT count(*) AS n FROM buds WHERE post_id = ? AND deleted = 0", {id});
  tree.insert(QStringLiteral("comments_count"), count ? count->value(QStringLiteral("n")) : QJsonValue(0));
  // A viewerId of 0 stands for a viewer without a community user: the answer is false and no query
  // is made.
  tree.insert(
      QStringLiteral("in_collection"),
      viewerId > 0 &&
          db_.queryOne("SELECT 1 FROM collections WHERE user_id = ? AND post_id = ?", {viewerId, id}).has_value());
  return tree;
}

// A to_sub_comment_id of 0, the column's default, means the reply names no other sub-bud.
QJsonObject CommunityService::subBudJSON(const QJsonObject& row) {
  return QJsonObject{{"id", row.value(QStringLiteral("id"))},
                     {"create_timestamp", row.value(QStringLiteral("create_timestamp"))},
                     {"content", row.value(QStringLiteral("content"))},
                     {"to_sub_comment_id", row.value(QStringLiteral("to_sub_comment_id"))},
                     {"user", userJSON(row.value(QStringLiteral("user_id")).toInteger())}};
}

// Expects a full buds row. The sub-bud count is included in either case; withSubs only decides
// whether a preview list is added.
QJsonObject CommunityService::budJSON(const QJsonObject& row, qint64 viewerId, bool withSubs) {
  const qint64 id = row.value(QStringLiteral("id")).toInteger();
  const qint64 treeId = row.value(QStringLiteral("post_id")).toInteger();
  // The deleted flag is not checked, so a bud under a deleted tree still shows that tree's title
  // and grove name.
  const auto tree = db_.queryOne("SELECT title, block_id FROM trees WHERE id = ?", {treeId}).value_or(QJsonObject());
  QJsonObject bud{
      {"id", id},
      {"create_timestamp", row.value(QStringLiteral("create_timestamp"))},
      {"content", row.value(QStringLiteral("content"))},
      {"level", row.value(QStringLiteral("level"))},
      {"resource_type", row.value(QStringLiteral("resource_type"))},
      {"to_post_id", treeId},
      {"post_title", tree.value(QStringLiteral("title"))},
      {"block_name", groveJSON(tree.value(QStringLiteral("block_id")).toInteger()).value(QStringLiteral("name"))},
      {"user", userJSON(row.value(QStringLiteral("user_id")).toInteger())}};
  const QJsonValue resource = parsed(row.value(QStringLiteral("resource")));
  if (resource.isObject()) {
    bud.insert(QStringLiteral("resource"), resource);
  }
  const auto praises = db_.queryOne("SELECT count(*) AS n FROM praises WHERE comment_id = ?", {id});
  bud.insert(QStringLiteral("praise_count"), praises ? praises->value(QStringLiteral("n")) : QJsonValue(0));
  bud.insert(
      QStringLiteral("praised"),
      viewerId > 0 &&
          db_.queryOne("SELECT 1 FROM praises WHERE user_id = ? AND comment_id = ?", {viewerId, id}).has_value());
  // Loads all undeleted replies, because the count is taken from the result's size. The id settles
  // the order of replies made in the same second.
  const auto subs =
      db_.query("SELECT * FROM subbuds WHERE comment_id = ? AND deleted = 0 ORDER BY create_timestamp, id", {id});
  bud.insert(QStringLiteral("sub_comment_count"), static_cast<qint64>(subs.size()));
  // The preview holds the oldest three at most: with five replies the count says 5 and the list
  // has 3. Without replies the list is present but empty.
  if (withSubs) {
    QJsonArray list;
    for (const auto& sub : subs) {
      list.append(subBudJSON(sub));
      if (list.size() == 3) {
        break;
      }
    }
    bud.insert(QStringLiteral("sub_comments"), list);
  }
  return bud;
}

}  // namespace standin
