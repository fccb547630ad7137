/*
 * Answers the community's HTTP calls out of one database: groves hold trees, trees hold buds, buds
 * hold sub-buds. A typical handler authenticates the caller, checks the parameters, reads or
 * changes rows, and builds its answer with the service's JSON methods. Handlers return their own
 * refusals, while the helpers throw Refused from any depth, so a value they hand back has already
 * been checked. Trees, buds and sub-buds are flagged deleted rather than removed, so each query
 * decides for itself whether to see them. Writes leave rows in the messages table, which the
 * message route later hands to the phone.
 */
#include "standin/community/CommunityService.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace standin {
namespace {

using Caller = CommunityService::Caller;

// Handlers return this reply directly; helpers that must hand back a value throw it inside Refused
// instead. The key is named in the text, so the client can tell which parameter was turned down.
Reply bad(const QString& key) {
  return Reply::error(400, CommunityService::kRetBadParameter, QStringLiteral("参数 %1 不正确").arg(key));
}

Reply missing(const QString& key) {
  return Reply::error(400, CommunityService::kRetMissingParameter, QStringLiteral("缺少参数 %1").arg(key));
}

Reply notFound() { return Reply::error(404, CommunityService::kRetNotFound, QStringLiteral("内容不存在")); }

// For a caller who is known but may not do this, such as pulling up someone else's tree. A row
// that does not exist gets notFound() instead.
Reply forbidden() { return Reply::error(403, CommunityService::kRetForbidden, QStringLiteral("无权操作")); }

// A whole number within [min, max]; `fallback` when absent or empty; anything else refuses the request.
qint64 number(const Call& call, const char* key, qint64 fallback, qint64 min = 0,
              qint64 max = std::numeric_limits<qint64>::max()) {
  const QString text = call.param(QLatin1String(key));
  // The fallback skips the range check below, so a caller may pass one outside [min, max] to
  // recognise an absent parameter. The accusation route does this with fallback 0 and range 1 to
  // 3.
  if (text.isEmpty()) {
    return fallback;
  }
  const auto value = parseInteger(text);
  // Values out of range are refused, not clamped: with the range 1 to 100, both 0 and 101 end the
  // request. As `min` defaults to 0, negative numbers are refused unless a caller allows them.
  if (!value || *value < min || *value > max) {
    throw Refused{bad(QLatin1String(key))};
  }
  return *value;
}

// Tells an absent parameter (missing) from a wrong one (bad). With the default `min` of 1, an id
// sent as 0 is bad. The fallback given to number() is not used, since emptiness is ruled out
// first.
qint64 requiredNumber(const Call& call, const char* key, qint64 min = 1) {
  if (call.param(QLatin1String(key)).isEmpty()) {
    throw Refused{missing(QLatin1String(key))};
  }
  return number(call, key, 0, min);
}

// The id is the first group of the route's pattern, so this fits only routes whose pattern has
// one. Those patterns let digits through alone; the check remains for digit runs that
// parseInteger() turns down.
qint64 pathId(const Call& call) {
  const auto value = parseInteger(call.captures.value(0));
  if (!value) {
    throw Refused{bad(QStringLiteral("id"))};
  }
  return *value;
}

// Writing needs a nickname first.
qint64 writer(const Caller& caller) {
  // A caller can be authenticated and still have no community user, which shows as an id of 0 or
  // less. Routes that go through here can therefore store the returned id as an author without
  // testing it again.
  if (caller.userId <= 0) {
    throw Refused{Reply::error(403, CommunityService::kRetNoCommunityUser, QStringLiteral("请先完善您的昵称"))};
  }
  return caller.userId;
}

// The text between blanks, 1 to 6 UTF-16 units.
QString nicknameHalf(const Call& call, const char* key) {
  const QString text = call.param(QLatin1String(key)).trimmed();
  // Blanks are cut before counting, so a name of blanks alone is refused as empty. An emoji
  // outside the basic plane takes two units: three of them fill the limit and a fourth is refused.
  if (text.isEmpty() || text.size() > 6) {
    throw Refused{Reply::error(400, CommunityService::kRetBadNickname, QStringLiteral("昵称需为1-6个字符"))};
  }
  return text;
}

// The picture keys of a planting or a bud as the service stores them: one photo as an object, several under
// "images".
QString resourceText(const Call& call, qint64 type) {
  const auto image = [](const QJsonValue& host, const QJsonValue& path, const QJsonValue& width,
                        const QJsonValue& height) {
    return QJsonObject{{"host", host}, {"path", path}, {"width", width}, {"height", height}};
  };
  const auto array = [&call](const char* key) {
    // Text that is not a JSON array gives an empty array here, not an error. The size checks below
    // then refuse it, so malformed lists need no check of their own.
    return QJsonDocument::fromJson(call.param(QLatin1String(key)).toUtf8()).array();
  };
  QJsonObject resource;
  if (type == 1) {
    if (call.param(QStringLiteral("image_path")).isEmpty()) {
      throw Refused{missing(QStringLiteral("image_path"))};
    }
    resource = image(call.param(QStringLiteral("image_host")), call.param(QStringLiteral("image_path")),
                     number(call, "image_width", 0), number(call, "image_height", 0));
  } else if (type == 2) {
    const QJsonArray hosts = array("image_hosts");
    const QJsonArray paths = array("image_paths");
    const QJsonArray widths = array("image_widths");
    const QJsonArray heights = array("image_heights");
    // The four lists are read side by side by index, so they must be equally long. Three paths
    // with two widths are refused, as is an empty list of paths.
    if (paths.isEmpty() || hosts.size() != paths.size() || widths.size() != paths.size() ||
        heights.size() != paths.size()) {
      throw Refused{bad(QStringLiteral("image_paths"))};
    }
    QJsonArray images;
    for (qsizetype i = 0; i < paths.size(); ++i) {
      images.append(image(hosts.at(i), paths.at(i), widths.at(i), heights.at(i)));
    }
    resource.insert(QStringLiteral("images"), images);
  } else {
    // Type 0 is a text without pictures; any picture parameters sent along with it are ignored.
    return QString();
  }
  return QString::fromUtf8(QJsonDocument(resource).toJson(QJsonDocument::Compact));
}

// A list query: conditions and their bound values, added together.
struct Query {
  // The placeholders are positional: the values in `binds` must stand in the order of the question
  // marks in `where`. A condition without a value is appended to `where` alone.
  QStringList where;
  QJsonArray binds;
  void add(const QString& condition, const QJsonValue& value) {
    where.append(condition);
    binds.append(value);
  }
  // Adds the limit and offset to `binds`, so a Query serves one statement only; copy it first to
  // build another from the same conditions. `where` must hold at least one condition or the
  // statement is malformed. `head` and `order` go in as text, so they must come from fixed strings
  // and not from a request.
  [[nodiscard]] std::string sql(const QString& head, const QString& order, qint64 limit, qint64 offset) {
    binds.append(limit);
    binds.append(offset);
    return QStringLiteral("%1 WHERE %2 ORDER BY %3 LIMIT ? OFFSET ?")
        .arg(head, where.join(QStringLiteral(" AND ")), order)
        .toStdString();
  }
};

// A page size outside 1 to 100 is refused rather than cut down, which also bounds the rows that
// the limit can bring for one request.
qint64 limitOf(const Call& call, qint64 fallback) { return number(call, "limit", fallback, 1, 100); }

// A grove's tree list, which pages by one time column alone: the phone asks for the next page with "below the
// last tree's time" and nothing else. Newest first, newer ids first within a time. A page never ends between two
// trees of the same time, as the next one would start below that time and pass over the rest of them. With
// `pinnedFirst`, the pinned trees lead the first page and no later one, and the first page holds at least one
// unpinned tree, so a cursor always comes from an unpinned tree. `q` holds the list's other conditions on the
// trees as `t`.
std::vector<QJsonObject> timePage(CommunityService& c, const Query& q, const QString& head, const QString& column,
                                  const std::optional<qint64>& below, bool pinnedFirst, qint64 limit) {
  // The id settles the order among trees of one time. The tie query below relies on this: what
  // follows the last row within its time is exactly the trees with smaller ids.
  const QString order = QStringLiteral("t.%1 DESC, t.id DESC").arg(column);
  std::vector<QJsonObject> page;
  // Works on copies of `q`, because sql() adds its limit and offset to the values of the Query it
  // is called on.
  Query rest = q;
  if (pinnedFirst) {
    if (!below) {
      Query pinned = q;
      pinned.where.append(QStringLiteral("t.top = 1"));
      // A limit of -1 means no limit in SQLite, so all pinned trees come on the first page, even
      // when they outnumber the page size.
      page = c.database().query(pinned.sql(head, order, -1, 0), pinned.binds);
      // The pinned trees use up room on the page. With a limit of 10, 3 pinned trees leave room
      // for 7 others; 12 pinned trees would leave -2, which is raised to 1, so 13 or more rows are
      // possible.
      limit = std::max<qint64>(1, limit - static_cast<qint64>(page.size()));
    }
    // Holds for the first page and the later ones alike: the first already has the pinned trees
    // from the query above, and later pages must not repeat them.
    rest.where.append(QStringLiteral("t.top = 0"));
  }
  if (below) {
    rest.add(QStringLiteral("t.%1 < ?").arg(column), *below);
  }
  // Copied before rest.sql() runs. A copy taken afterwards would already carry that statement's
  // limit and offset among its values and shift the ones added below.
  Query tie = rest;
  auto rows = c.database().query(rest.sql(head, order, limit, 0), rest.binds);
  // Fewer rows than the limit means the list has ended, so only a full page can have cut through
  // trees of one time.
  if (static_cast<qint64>(rows.size()) == limit) {
    const QJsonObject& last = rows.back();
    // Fetches the rest of the last tree's time. With limit 2 and times 50, 40, 40, 40, the first
    // query gives 50 and one 40, and this one adds the other two. The page holds four trees, and
    // the next one, below 40, misses nothing. `head` must therefore select both the id and the
    // time column.
    tie.add(QStringLiteral("t.%1 = ?").arg(column), last.value(column));
    tie.add(QStringLiteral("t.id < ?"), last.value(QStringLiteral("id")));
    auto more = c.database().query(tie.sql(head, order, -1, 0), tie.binds);
    rows.insert(rows.end(), more.begin(), more.end());
  }
  page.insert(page.end(), rows.begin(), rows.end());
  return page;
}

// Pages count from 1: page 3 with a limit of 10 skips 20 rows. The cap on `page`, with limits of
// at most 100, keeps the product far inside qint64.
qint64 offsetOf(const Call& call, qint64 limit) {
  const qint64 page = number(call, "page", 1, 1, 1000000);
  return (page - 1) * limit;
}

// The message waits for the user's next fetch.
void keep(CommunityService& c, qint64 toUserId, const QJsonObject& body) {
  // The delivered flag is left to the column's default. The message route picks up rows where it
  // is 0 and sets it to 1 once they are handed over.
  c.database().insert("INSERT INTO messages(to_user_id, body) VALUES(?, ?)",
                      {toUserId, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))});
}

// Kept for the next fetch; a reply (types 1 to 3) is also pushed to the user's phone as kind 31 to 33, so the
// phone fetches at once.
void notify(CommunityService& c, qint64 toUserId, const QJsonObject& body) {
  keep(c, toUserId, body);
  const qint64 type = body.value(QStringLiteral("msg_to_type")).toInteger();
  // Other types are stored without a push. An accusation notice, type 100, thus waits until the
  // phone fetches by itself.
  if (type >= 1 && type <= 3) {
    c.pushToUser(toUserId, QJsonObject{{"t", 30 + type}});
  }
}

// A live row; one its author pulled up is gone (the service's code the phones read as such), one it never had
// is not found.
QJsonObject liveRow(const std::optional<QJsonObject>& row) {
  if (!row) {
    throw Refused{notFound()};
  }
  // The query behind `row` must bring the `deleted` column. Where it is absent the value reads as
  // 0, and a row that was pulled up would pass for live.
  if (row->value(QStringLiteral("deleted")).toInteger() != 0) {
    throw Refused{Reply::error(404, CommunityService::kRetGone, QStringLiteral("内容已被拔除"))};
  }
  return *row;
}

// For reading a tree, and for its author pulling it up. Pulling up the same tree twice therefore
// answers the 404 gone code the second time.
QJsonObject treeRow(CommunityService& c, qint64 id) {
  return liveRow(c.database().queryOne("SELECT * FROM trees WHERE id = ?", {id}));
}

QJsonObject budRow(CommunityService& c, qint64 id) {
  return liveRow(c.database().queryOne("SELECT * FROM buds WHERE id = ?", {id}));
}

// What is written onto a tree or bud its author pulled up is refused with the gone code and words a phone shows
// as they stand (403: a refusal, where reading it is 404).
QJsonObject writableRow(const std::optional<QJsonObject>& row, const QString& gone) {
  // Only a row that exists and is flagged gets the 403. A missing one falls through to liveRow(),
  // which answers not found, so here liveRow() refuses only for absence.
  if (row && row->value(QStringLiteral("deleted")).toInteger() != 0) {
    throw Refused{Reply::error(403, CommunityService::kRetGone, gone)};
  }
  return liveRow(row);
}

// A tree to write onto: a reply, a favourite.
QJsonObject writableTree(CommunityService& c, qint64 id) {
  return writableRow(c.database().queryOne("SELECT * FROM trees WHERE id = ?", {id}), QStringLiteral("该树已被拔除"));
}

// A bud to write on (a praise or its withdrawal, a sub-bud, pulling it or one of its sub-buds up): live, on a
// live tree; the buds of a tree pulled up are gone with it.
QJsonObject writableBud(CommunityService& c, qint64 id) {
  QJsonObject bud =
      writableRow(c.database().queryOne("SELECT * FROM buds WHERE id = ?", {id}), QStringLiteral("该芽已被拔除"));
  // Called for its refusal alone; the tree itself is not needed. The bud is checked first, so when
  // both are pulled up the caller reads the words about the bud.
  static_cast<void>(writableTree(c, bud.value(QStringLiteral("post_id")).toInteger()));
  return bud;
}

// Keeps the order of the rows, as the lists are already sorted by their queries. `viewer` is the
// asking user's id, passed on to treeJSON() for each tree.
QJsonArray trees(CommunityService& c, const std::vector<QJsonObject>& rows, qint64 viewer) {
  QJsonArray out;
  for (const auto& row : rows) {
    out.append(c.treeJSON(row, viewer));
  }
  return out;
}

// The tree a message is about, as messages carry it.
QJsonObject messagePost(const QJsonObject& tree, CommunityService& c) {
  const QJsonObject owner = c.userJSON(tree.value(QStringLiteral("user_id")).toInteger());
  return QJsonObject{{"id", tree.value(QStringLiteral("id"))},
                     {"title", tree.value(QStringLiteral("title"))},
                     {"owner_user_id", owner.value(QStringLiteral("id"))},
                     {"owner_lover_id", owner.value(QStringLiteral("tarno_lover_id"))}};
}

// The items travel whole, as the service's lists give them (a tree with its summary, a bud with its level,
// author and tree); the reply item carries its author, as a bud or sub-bud does: the phone shows who answered.
QJsonObject reply(CommunityService& c, int type, qint64 from, qint64 to, QJsonObject repliedTo,
                  QJsonObject detail, const QJsonObject& tree, const QJsonValue& level) {
  // Even one deleted since: the message still tells what it was about.
  const auto wholeTree = [&c, to](const QJsonObject& item) {
    // Callers pass only an id and a short text. The full item is read again by that id, without a
    // test of `deleted`, and built for the receiver `to` rather than for the sender. If there is
    // no such row, the short form is sent as it came.
    const auto row = c.database().queryOne("SELECT * FROM trees WHERE id = ?", {item.value(QStringLiteral("id"))});
    return row ? c.treeJSON(*row, to) : item;
  };
  const auto wholeBud = [&c, to](const QJsonObject& item) {
    const auto row = c.database().queryOne("SELECT * FROM buds WHERE id = ?", {item.value(QStringLiteral("id"))});
    return row ? c.budJSON(*row, to, false) : item;
  };
  // In type 1 a bud answers a tree. In types 2 and 3 a sub-bud answers something under a bud, so
  // the item replied to is that bud, and the detail stays the id and content the caller gave.
  if (type == 1) {
    repliedTo = wholeTree(repliedTo);
    detail = wholeBud(detail);
  } else {
    repliedTo = wholeBud(repliedTo);
  }
  const QJsonObject author = c.userJSON(from);
  // Must follow the step above, which replaces `detail` as a whole in type 1 and would drop an
  // author inserted earlier.
  detail.insert(QStringLiteral("user"), author);
  return QJsonObject{{"msg_to_type", type},
                     {"create_timestamp", CommunityService::nowSeconds()},
                     {"is_read", 0},
                     {"owner_user_id", from},
                     {"owner_lover_id", author.value(QStringLiteral("tarno_lover_id"))},
                     {"msg_to_user_id", to},
                     {"msg_level", level},
                     {"msg_to_content", repliedTo},
                     {"msg_content_detail", detail},
                     {"post", messagePost(tree, c)}};
}

// Credit in one grove: 5 a tree, 2 a bud, 1 a sub-bud, counted since `since`. A reply under a tree or bud that
// was pulled up went with it, so it no longer counts.
struct Credit {
  qint64 trees = 0;
  qint64 buds = 0;
  qint64 subs = 0;
  // For example, 2 trees, 3 buds and 4 sub-buds give 10 + 6 + 4 = 20. The rules page states the
  // same weights in words, so the two must change together.
  [[nodiscard]] qint64 total() const { return trees * 5 + buds * 2 + subs; }
};

// Counts afresh from the rows on each call, with no stored total, so pulling something up lowers
// the credit at once. A `since` of 0 stands for all time.
Credit creditOf(CommunityService& c, qint64 userId, qint64 groveId, qint64 since) {
  // All three statements get the same values in the same order: user, grove, since. A new one must
  // keep its placeholders in that order.
  const auto count = [&](const char* sql) {
    const auto row = c.database().queryOne(sql, {userId, groveId, since});
    return row ? row->value(QStringLiteral("n")).toInteger() : 0;
  };
  Credit credit;
  credit.trees = count(
      "SELECT count(*) AS n FROM trees WHERE user_id = ? AND block_id = ? AND deleted = 0 AND create_timestamp >= ?");
  // The grove is reached through the tree, as it is the tree's row that is asked for its block_id.
  // The join also lets the tree's own flag rule the bud out.
  credit.buds = count(
      "SELECT count(*) AS n FROM buds b JOIN trees t ON t.id = b.post_id WHERE b.user_id = ? AND t.block_id = ? "
      "AND b.deleted = 0 AND t.deleted = 0 AND b.create_timestamp >= ?");
  // A sub-bud counts only while it, its bud and its tree are all live, so three flags are tested
  // along the two joins.
  credit.subs = count(
      "SELECT count(*) AS n FROM subbuds s JOIN buds b ON b.id = s.comment_id JOIN trees t ON t.id = b.post_id "
      "WHERE s.user_id = ? AND t.block_id = ? AND s.deleted = 0 AND b.deleted = 0 AND t.deleted = 0 "
      "AND s.create_timestamp >= ?");
  return credit;
}

// A month here is a block of 30 days, 2592000 seconds, counted from the clock's zero and not a
// calendar month. At 5200000 the remainder is 16000, so the block began at 5184000. When a new
// block begins, monthly credit starts again from nothing.
qint64 monthStart() {
  const qint64 now = CommunityService::nowSeconds();
  return now - now % (30 * 86400);
}

// An `order` of 0 stands for a user without a place and is worded as not ranked; places count from
// 1. The name joins both nickname halves with a middle dot.
QJsonObject rankRow(CommunityService& c, qint64 userId, qint64 credit, qint64 order) {
  const QJsonObject user = c.userJSON(userId);
  const QJsonObject avatar = user.value(QStringLiteral("avatar")).toObject();
  return QJsonObject{{"user_id", userId},
                     {"full_username", QStringLiteral("%1·%2").arg(user.value(QStringLiteral("pre")).toString(),
                                                                   user.value(QStringLiteral("suf")).toString())},
                     {"gender", user.value(QStringLiteral("gender"))},
                     {"avatar_host", avatar.value(QStringLiteral("host"))},
                     {"avatar_path", avatar.value(QStringLiteral("path"))},
                     {"total_credit", credit},
                     {"order", order},
                     {"order_str", order > 0 ? QString::number(order) : QStringLiteral("未上榜")}};
}

void groveRoutes(CommunityService& c) {
  Service& s = c.service();
  s.addRoute("GET", "/api/v3/banner/homepage/", [&c](const Call& call) {
    // Called for its check alone, as the banners do not depend on who asks.
    static_cast<void>(c.authenticate(call));
    QJsonArray banners;
    for (const auto& row : c.database().query("SELECT * FROM banners ORDER BY id")) {
      // A page of the service itself is kept as its path and answered with the host and port of this run.
      const QString url = row.value(QStringLiteral("url")).toString();
      // A stored url that starts with a slash, such as the rules page's path, gets the scheme,
      // host and port put in front; one stored in full goes out unchanged.
      QJsonObject banner{{"image_host", row.value(QStringLiteral("image_host"))},
                         {"image_path", row.value(QStringLiteral("image_path"))},
                         {"url", url.startsWith(QLatin1Char('/')) ? QStringLiteral("http://%1%2").arg(c.hostAndPort(), url)
                                                                  : url}};
      // The `post` key is left out, not sent as null, when the banner is not tied to a tree.
      if (!row.value(QStringLiteral("post_id")).isNull()) {
        banner.insert(QStringLiteral("post"), QJsonObject{{"id", row.value(QStringLiteral("post_id"))}});
      }
      banners.append(banner);
    }
    return Reply::ok(QJsonObject{{"banners", banners}});
  });
  s.addRoute("GET", "/api/v3/block/", [&c](const Call& call) {
    const Caller me = c.authenticate(call);
    QJsonArray blocks;
    for (const auto& row : c.database().query("SELECT id FROM groves ORDER BY id")) {
      const qint64 id = row.value(QStringLiteral("id")).toInteger();
      QJsonObject grove = c.groveJSON(id);
      // A grove without a live tree is still listed, just without `latest_post`. The id decides
      // between trees planted in the same second.
      if (const auto latest = c.database().queryOne(
              "SELECT * FROM trees WHERE block_id = ? AND deleted = 0 ORDER BY create_timestamp DESC, id DESC LIMIT 1",
              {id})) {
        grove.insert(QStringLiteral("latest_post"), c.treeJSON(*latest, me.userId));
      }
      blocks.append(grove);
    }
    return Reply::ok(QJsonObject{{"blocks", blocks}});
  });
  s.addRoute("POST", "/api/v3/block/", [&c](const Call& call) {
    static_cast<void>(c.authenticate(call));
    // An authenticated caller is refused too: groves cannot be founded through this route.
    return forbidden();
  });
  s.addRoute("GET", R"(/api/v3/block/(\d+)/)", [&c](const Call& call) {
    const Caller me = c.authenticate(call);
    const qint64 id = pathId(call);
    const QJsonObject grove = c.groveJSON(id);
    // An empty object from groveJSON() is taken to mean that there is no such grove. The planting
    // and rank routes use the same test.
    if (grove.isEmpty()) {
      return notFound();
    }
    const auto top = c.database().query(
        "SELECT * FROM trees WHERE block_id = ? AND deleted = 0 AND top = 1 ORDER BY create_timestamp DESC LIMIT 3",
        {id});
    return Reply::ok(QJsonObject{{"block", grove}, {"top_posts", trees(c, top, me.userId)}});
  });
}

void treeRoutes(CommunityService& c) {
  Service& s = c.service();
  s.addRoute("POST", "/api/v3/post/", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    // The title is cut before its length is tested, so blanks cannot fill it up to the six units
    // it needs. The content is stored as typed.
    const QString title = call.param(QStringLiteral("title")).trimmed();
    const QString content = call.param(QStringLiteral("content"));
    if (title.size() < 6) {
      return bad(QStringLiteral("title"));
    }
    if (content.isEmpty() || content.size() > 10000) {
      return bad(QStringLiteral("content"));
    }
    const qint64 grove = requiredNumber(call, "owner_block_id");
    if (c.groveJSON(grove).isEmpty()) {
      return notFound();
    }
    const qint64 type = number(call, "post_resource_type", 0, 0, 2);
    const qint64 now = CommunityService::nowSeconds();
    // Both times start as the same `now`, so a tree without buds still has its place in the
    // default list, which sorts by the last reply. resourceText() runs before the insert and may
    // refuse, in which case no tree is stored.
    c.database().insert(
        "INSERT INTO trees(block_id, user_id, title, content, resource_type, resource, create_timestamp, "
        "last_reply_timestamp) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
        {grove, me, title, content, type, resourceText(call, type), now, now});
    return Reply::ok();
  });
  s.addRoute("GET", R"(/api/v3/post/(\d+)/)", [&c](const Call& call) {
    const Caller me = c.authenticate(call);
    return Reply::ok(c.treeJSON(treeRow(c, pathId(call)), me.userId));
  });
  s.addRoute("DELETE", R"(/api/v3/post/(\d+)/)", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    const QJsonObject tree = treeRow(c, pathId(call));
    if (tree.value(QStringLiteral("user_id")).toInteger() != me) {
      return forbidden();
    }
    // Only the tree's own flag is set and its buds are left as they are. Writing onto those buds
    // and counting their credit look at the tree's flag as well, so they need no update here.
    c.database().change("UPDATE trees SET deleted = 1 WHERE id = ?", {tree.value(QStringLiteral("id"))});
    return Reply::ok();
  });
  s.addRoute("GET", "/api/v3/post/", [&c](const Call& call) {
    const Caller me = c.authenticate(call);
    const qint64 limit = limitOf(call, 10);
    Query q;
    q.where.append(QStringLiteral("t.deleted = 0"));
    QString head = QStringLiteral("SELECT t.* FROM trees t");
    if (number(call, "only_collection", 0, 0, 1) == 1 ||
        call.param(QStringLiteral("only_collection")) == QLatin1String("true")) {
      head = QStringLiteral("SELECT t.* FROM trees t JOIN collections f ON f.post_id = t.id");
      // Narrows the list to the caller's own favourites. The joined statement keeps the alias `t`
      // for trees, so the conditions and sort orders below fit both forms of the head.
      q.add(QStringLiteral("f.user_id = ?"), me.userId);
    }
    if (!call.param(QStringLiteral("owner_block_id")).isEmpty()) {
      q.add(QStringLiteral("t.block_id = ?"), number(call, "owner_block_id", 0));
    }
    if (!call.param(QStringLiteral("owner_user_id")).isEmpty()) {
      q.add(QStringLiteral("t.user_id = ?"), number(call, "owner_user_id", 0));
    }
    const QString orderBy = call.param(QStringLiteral("order_by"));
    // The grove lists: each pages by its own time and nothing else.
    const auto byTime = [&](const char* column, bool pinnedFirst) {
      // The cursor is named after the column: last_reply_timestamp pages with
      // last_reply_timestamp_lt. An absent cursor leaves `below` empty, which timePage() takes as
      // the first page.
      const QString cursor = QLatin1String(column) + QLatin1String("_lt");
      std::optional<qint64> below;
      if (!call.param(cursor).isEmpty()) {
        // The Latin-1 copy is a temporary that lasts until the end of this statement, long enough
        // for number() to read the key through the pointer.
        below = number(call, cursor.toLatin1().constData(), 0);
      }
      return Reply::ok(QJsonObject{
          {"posts", trees(c, timePage(c, q, head, QLatin1String(column), below, pinnedFirst, limit), me.userId)}});
    };
    // The order a client gets without asking: by last reply, with the pinned trees leading the
    // first page.
    if (orderBy.isEmpty() || orderBy == QLatin1String("-last_reply_timestamp")) {
      return byTime("last_reply_timestamp", true);
    }
    if (orderBy == QLatin1String("-recommend_timestamp")) {
      // A time of 0 marks a tree that is not recommended, so such trees stay out of this list
      // altogether.
      q.where.append(QStringLiteral("t.recommend_timestamp > 0"));
      return byTime("recommend_timestamp", false);
    }
    // Only the three named orders are accepted. The parameter is compared and not copied into the
    // statement.
    if (orderBy != QLatin1String("-create_timestamp")) {
      return bad(QStringLiteral("order_by"));
    }
    // Cursors by name: only these columns ever reach the statement.
    const std::pair<const char*, const char*> cursors[] = {{"create_timestamp_lte", "t.create_timestamp <= ?"},
                                                           {"id_lt", "t.id < ?"}};
    for (const auto& [key, condition] : cursors) {
      if (!call.param(QLatin1String(key)).isEmpty()) {
        q.add(QLatin1String(condition), number(call, key, 0));
      }
    }
    // Unlike the two lists above, this one can be paged by number as well as by cursor. A pinned
    // tree gets no special place in it.
    const auto rows = c.database().query(
        q.sql(head, QStringLiteral("t.create_timestamp DESC, t.id DESC"), limit, offsetOf(call, limit)), q.binds);
    return Reply::ok(QJsonObject{{"posts", trees(c, rows, me.userId)}});
  });
  // Does not clash with the route for one tree, whose pattern takes only digits in this place.
  s.addRoute("GET", "/api/v3/post/recommend/", [&c](const Call& call) {
    const Caller me = c.authenticate(call);
    const qint64 limit = limitOf(call, 10);
    Query q;
    q.where = {QStringLiteral("deleted = 0"), QStringLiteral("recommend_timestamp > 0")};
    if (!call.param(QStringLiteral("recommend_timestamp_lt")).isEmpty()) {
      q.add(QStringLiteral("recommend_timestamp < ?"), number(call, "recommend_timestamp_lt", 0));
    }
    const auto rows = c.database().query(
        q.sql(QStringLiteral("SELECT * FROM trees"), QStringLiteral("recommend_timestamp DESC, id DESC"), limit, 0),
        q.binds);
    return Reply::ok(QJsonObject{{"posts", trees(c, rows, me.userId)}});
  });
  s.addRoute("POST", "/api/v3/post/search/", [&c](const Call& call) {
    const Caller me = c.authenticate(call);
    QString key = call.param(QStringLiteral("key")).trimmed();
    if (key.isEmpty()) {
      return missing(QStringLiteral("key"));
    }
    // The backslash must be doubled first; done last, it would also double the ones just put
    // before % and _. A key of 50%_a becomes 50\%\_a, so the signs match themselves and not any
    // text.
    key.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    const QString pattern = QLatin1Char('%') + key + QLatin1Char('%');
    Query q;
    q.where.append(QStringLiteral("deleted = 0"));
    // The brackets matter because the conditions are joined with AND, which binds tighter than OR.
    // Without them a deleted tree would be found by its content.
    q.where.append(QStringLiteral("(title LIKE ? ESCAPE '\\' OR content LIKE ? ESCAPE '\\')"));
    // One condition with two placeholders does not fit add(), so both values are set by hand. This
    // has to come before the add() calls below, whose values follow these two.
    q.binds = {pattern, pattern};
    if (!call.param(QStringLiteral("owner_block_id")).isEmpty()) {
      q.add(QStringLiteral("block_id = ?"), number(call, "owner_block_id", 0));
    }
    if (!call.param(QStringLiteral("id_lt")).isEmpty()) {
      q.add(QStringLiteral("id < ?"), number(call, "id_lt", 0));
    }
    const auto rows = c.database().query(
        q.sql(QStringLiteral("SELECT * FROM trees"), QStringLiteral("id DESC"), limitOf(call, 10), 0), q.binds);
    return Reply::ok(QJsonObject{{"posts", trees(c, rows, me.userId)}});
  });
  s.addRoute("POST", "/api/v2/collection/post/", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    const qint64 tree = writableTree(c, requiredNumber(call, "post_id")).value(QStringLiteral("id")).toInteger();
    // A repeat that clashes with the row already there is dropped without an error, so asking
    // twice gets the same answer and the first row keeps its time.
    c.database().change("INSERT OR IGNORE INTO collections(user_id, post_id, create_timestamp) VALUES(?, ?, ?)",
                        {me, tree, CommunityService::nowSeconds()});
    return Reply::ok(QJsonObject{{"in_collection", true}});
  });
  s.addRoute("DELETE", "/api/v2/collection/post/", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    // The tree is not looked up, so a favourite can be withdrawn even after its tree was pulled
    // up. Withdrawing one that is not there also answers false.
    c.database().change("DELETE FROM collections WHERE user_id = ? AND post_id = ?",
                        {me, requiredNumber(call, "post_id")});
    return Reply::ok(QJsonObject{{"in_collection", false}});
  });
}

void budRoutes(CommunityService& c) {
  Service& s = c.service();
  s.addRoute("POST", "/api/v3/comment/", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    const QJsonObject tree = writableTree(c, requiredNumber(call, "to_post_id"));
    const qint64 treeId = tree.value(QStringLiteral("id")).toInteger();
    const QString content = call.param(QStringLiteral("content"));
    const qint64 type = number(call, "comment_resource_type", 0, 0, 2);
    // Blank text is allowed only when the bud carries a picture.
    if (content.trimmed().isEmpty() && type == 0) {
      return missing(QStringLiteral("content"));
    }
    // Deleted buds are counted in on purpose, so a level is not given out twice: with levels 1 to
    // 3 and the third pulled up, the next bud gets 4. On a tree without buds max() gives null,
    // which reads as 0, and the first level is 1.
    const auto top = c.database().queryOne("SELECT max(level) AS n FROM buds WHERE post_id = ?", {treeId});
    const qint64 level = (top ? top->value(QStringLiteral("n")).toInteger() : 0) + 1;
    const qint64 now = CommunityService::nowSeconds();
    const qint64 id = c.database().insert(
        "INSERT INTO buds(post_id, user_id, content, resource_type, resource, level, at_lover, create_timestamp) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
        {treeId, me, content, type, resourceText(call, type), level, number(call, "at_lover", 0, 0, 1), now});
    // Moves the tree up in the list sorted by last reply. A sub-bud does not do this; only a new
    // bud does.
    c.database().change("UPDATE trees SET last_reply_timestamp = ? WHERE id = ?", {now, treeId});
    // Reads the row back instead of reusing the values above, so the answer also carries what the
    // database filled in.
    const QJsonObject bud = c.budJSON(budRow(c, id), me, true);
    const qint64 owner = tree.value(QStringLiteral("user_id")).toInteger();
    // Authors are not told about buds on their own trees.
    if (owner != me) {
      notify(c, owner,
             reply(c, 1, me, owner, QJsonObject{{"id", treeId}, {"content", tree.value(QStringLiteral("title"))}},
                   QJsonObject{{"id", id}, {"content", content}}, tree, level));
    }
    // Counts live buds only, so it can be lower than the new bud's level. In the example above the
    // new bud has level 4 and the count is 3.
    const auto count =
        c.database().queryOne("SELECT count(*) AS n FROM buds WHERE post_id = ? AND deleted = 0", {treeId});
    return Reply::ok(QJsonObject{{"comment", bud}, {"comments_count", count->value(QStringLiteral("n"))}});
  });
  s.addRoute("GET", R"(/api/v3/comment/(\d+)/)", [&c](const Call& call) {
    const Caller me = c.authenticate(call);
    return Reply::ok(c.budJSON(budRow(c, pathId(call)), me.userId, false));
  });
  s.addRoute("DELETE", R"(/api/v3/comment/(\d+)/)", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    // Refuses when the bud or its tree is already pulled up, so this runs before the test of who
    // wrote it.
    const QJsonObject bud = writableBud(c, pathId(call));
    if (bud.value(QStringLiteral("user_id")).toInteger() != me) {
      return forbidden();
    }
    c.database().change("UPDATE buds SET deleted = 1 WHERE id = ?", {bud.value(QStringLiteral("id"))});
    return Reply::ok();
  });
  s.addRoute("GET", "/api/v3/comment/", [&c](const Call& call) {
    const Caller me = c.authenticate(call);
    const qint64 treeId = requiredNumber(call, "to_post_id");
    // The buds of a tree pulled up are gone with it.
    static_cast<void>(treeRow(c, treeId));
    const qint64 limit = limitOf(call, 10);
    const bool withSubs = number(call, "with_sub", 0, 0, 1) == 1;
    Query q;
    q.add(QStringLiteral("post_id = ?"), treeId);
    q.where.append(QStringLiteral("deleted = 0"));
    if (!call.param(QStringLiteral("owner_user_id")).isEmpty()) {
      q.add(QStringLiteral("user_id = ?"), number(call, "owner_user_id", 0));
    }
    // Cursors work in both directions, forward from the last bud shown or back from the first.
    // Those that are sent apply together, and only these fixed texts enter the statement while the
    // numbers are bound.
    const std::pair<const char*, const char*> cursors[] = {{"create_timestamp_gte", "create_timestamp >= ?"},
                                                           {"id_gt", "id > ?"},
                                                           {"create_timestamp_lte", "create_timestamp <= ?"},
                                                           {"id_lt", "id < ?"}};
    for (const auto& [key, condition] : cursors) {
      if (!call.param(QLatin1String(key)).isEmpty()) {
        q.add(QLatin1String(condition), number(call, key, 0));
      }
    }
    const QString orderBy = call.param(QStringLiteral("order_by"));
    QString order;
    if (orderBy.isEmpty() || orderBy == QLatin1String("create_timestamp")) {
      order = QStringLiteral("create_timestamp, id");
    } else if (orderBy == QLatin1String("-create_timestamp")) {
      order = QStringLiteral("create_timestamp DESC, id DESC");
    } else {
      // `order` goes into the statement as text, so an unknown value is refused here instead of
      // being passed on.
      return bad(QStringLiteral("order_by"));
    }
    QJsonArray buds;
    for (const auto& row : c.database().query(
             q.sql(QStringLiteral("SELECT * FROM buds"), order, limit, offsetOf(call, limit)), q.binds)) {
      buds.append(c.budJSON(row, me.userId, withSubs));
    }
    QJsonObject data{{"comments", buds}};
    if (number(call, "with_top", 0, 0, 1) == 1) {
      // The hot group answers the same filter as the list: only the owner's buds when only the owner's are asked.
      const bool ownerOnly = !call.param(QStringLiteral("owner_user_id")).isEmpty();
      QJsonArray top;
      // Joining the praises leaves out buds nobody praised, so the group can hold fewer than three
      // or be empty. Binding 0 for the first test makes it true for every row and switches the
      // author filter off. The cursors and the page number do not apply to this group.
      for (const auto& row : c.database().query(
               "SELECT b.*, count(p.user_id) AS praises FROM buds b JOIN praises p ON p.comment_id = b.id "
               "WHERE b.post_id = ? AND b.deleted = 0 AND (? = 0 OR b.user_id = ?) GROUP BY b.id "
               "ORDER BY praises DESC, b.id LIMIT 3",
               {treeId, ownerOnly ? 1 : 0, number(call, "owner_user_id", 0)})) {
        top.append(c.budJSON(row, me.userId, withSubs));
      }
      data.insert(QStringLiteral("top_comments"), top);
    }
    return Reply::ok(data);
  });
  s.addRoute("GET", "/api/v3/all_comment/", [&c](const Call& call) {
    const Caller me = c.authenticate(call);
    // Without the parameter the caller's own replies are listed; with it, those of any user.
    const qint64 owner = number(call, "owner_user_id", me.userId);
    const qint64 limit = limitOf(call, 10);
    // The largest possible number stands for no upper bound, which lets one statement serve the
    // first page and the later ones.
    const qint64 before = number(call, "create_timestamp_lt", std::numeric_limits<qint64>::max());
    // Both halves must give the same columns in the same order, as UNION ALL matches them by
    // position. A null to_comment_id marks a bud and a filled one a sub-bud. Sorting and paging
    // apply to the merged rows, so the two kinds come mixed by time.
    const auto rows = c.database().query(
        "SELECT id, create_timestamp, content, resource_type, post_id AS tree_id, NULL AS to_comment_id FROM buds "
        "WHERE user_id = ? AND deleted = 0 AND create_timestamp < ? "
        "UNION ALL SELECT s.id, s.create_timestamp, s.content, 0, b.post_id, s.comment_id FROM subbuds s "
        "JOIN buds b ON b.id = s.comment_id WHERE s.user_id = ? AND s.deleted = 0 AND s.create_timestamp < ? "
        "ORDER BY create_timestamp DESC LIMIT ? OFFSET ?",
        {owner, before, owner, before, limit, offsetOf(call, limit)});
    QJsonArray out;
    for (const auto& row : rows) {
      const auto tree =
          c.database()
              .queryOne("SELECT title, block_id FROM trees WHERE id = ?", {row.value(QStringLiteral("tree_id"))})
              .value_or(QJsonObject());
      QJsonObject item{{"id", row.value(QStringLiteral("id"))},
                       {"create_timestamp", row.value(QStringLiteral("create_timestamp"))},
                       {"content", row.value(QStringLiteral("content"))},
                       {"resource_type", row.value(QStringLiteral("resource_type"))},
                       {"user", c.userJSON(owner)},
                       {"block_name",
                        c.groveJSON(tree.value(QStringLiteral("block_id")).toInteger()).value(QStringLiteral("name"))}};
      // The target is what was answered: the tree's title for a bud, the bud's text for a sub-bud.
      if (row.value(QStringLiteral("to_comment_id")).isNull()) {
        item.insert(QStringLiteral("target"), tree.value(QStringLiteral("title")));
      } else {
        // Looked up whether or not that bud is still live, so the entry can show its text even
        // after it was pulled up.
        const auto bud = c.database().queryOne("SELECT content FROM buds WHERE id = ?",
                                               {row.value(QStringLiteral("to_comment_id"))});
        item.insert(QStringLiteral("to_comment_id"), row.value(QStringLiteral("to_comment_id")));
        item.insert(QStringLiteral("target"), bud ? bud->value(QStringLiteral("content")) : QJsonValue(QString()));
      }
      out.append(item);
    }
    return Reply::ok(QJsonObject{{"comments", out}});
  });
  s.addRoute("POST", "/api/v2/praise/comment/", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    const qint64 bud = writableBud(c, requiredNumber(call, "comment_id")).value(QStringLiteral("id")).toInteger();
    // A second praise that clashes with the first is dropped without an error, so repeating the
    // call neither fails nor changes the answer.
    c.database().change("INSERT OR IGNORE INTO praises(user_id, comment_id) VALUES(?, ?)", {me, bud});
    return Reply::ok();
  });
  s.addRoute("DELETE", "/api/v2/praise/comment/", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    const qint64 bud = writableBud(c, requiredNumber(call, "comment_id")).value(QStringLiteral("id")).toInteger();
    c.database().change("DELETE FROM praises WHERE user_id = ? AND comment_id = ?", {me, bud});
    return Reply::ok();
  });
}

void subBudRoutes(CommunityService& c) {
  Service& s = c.service();
  s.addRoute("POST", "/api/v3/subcomment/", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    const QJsonObject bud = writableBud(c, requiredNumber(call, "to_comment_id"));
    const qint64 budId = bud.value(QStringLiteral("id")).toInteger();
    const QString content = call.param(QStringLiteral("content"));
    if (content.trimmed().isEmpty()) {
      return missing(QStringLiteral("content"));
    }
    // 0 or absent means the answer goes to the bud itself; otherwise this is the id of a sub-bud.
    const qint64 answered = number(call, "to_sub_comment_id", 0);
    std::optional<QJsonObject> answeredRow;
    if (answered > 0) {
      // The answered sub-bud must be live and belong to this very bud. An id from under another
      // bud is treated as not found.
      answeredRow = c.database().queryOne("SELECT * FROM subbuds WHERE id = ? AND comment_id = ? AND deleted = 0",
                                          {answered, budId});
      if (!answeredRow) {
        return notFound();
      }
    }
    const qint64 id = c.database().insert(
        "INSERT INTO subbuds(comment_id, user_id, content, to_sub_comment_id, create_timestamp) VALUES(?, ?, ?, ?, ?)",
        {budId, me, content, answered, CommunityService::nowSeconds()});
    const QJsonObject sub = c.subBudJSON(*c.database().queryOne("SELECT * FROM subbuds WHERE id = ?", {id}));
    const QJsonObject tree = treeRow(c, bud.value(QStringLiteral("post_id")).toInteger());
    // The answered one hears of it; either way the phone opens the bud that holds the answer.
    const QJsonObject& target = answeredRow ? *answeredRow : bud;
    // If Ann answers Ben's sub-bud under Cem's bud, Ben gets a message of type 3 and Cem none. If
    // she answers the bud itself, Cem gets one of type 2.
    const qint64 owner = target.value(QStringLiteral("user_id")).toInteger();
    if (owner != me) {
      notify(c, owner,
             reply(c, answeredRow ? 3 : 2, me, owner,
                   QJsonObject{{"id", budId}, {"content", bud.value(QStringLiteral("content"))}},
                   QJsonObject{{"id", id}, {"content", content}}, tree, bud.value(QStringLiteral("level"))));
    }
    return Reply::ok(QJsonObject{{"sub_comment", sub}});
  });
  s.addRoute("DELETE", R"(/api/v3/subcomment/(\d+)/)", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    const auto row = c.database().queryOne("SELECT * FROM subbuds WHERE id = ? AND deleted = 0", {pathId(call)});
    if (!row) {
      return notFound();
    }
    if (row->value(QStringLiteral("user_id")).toInteger() != me) {
      return forbidden();
    }
    // The sub-bud's own flag was tested by the query above; this refuses when the bud or the tree
    // over it was pulled up. It comes after the ownership test, so other users are told only that
    // they may not do this.
    static_cast<void>(writableBud(c, row->value(QStringLiteral("comment_id")).toInteger()));
    c.database().change("UPDATE subbuds SET deleted = 1 WHERE id = ?", {row->value(QStringLiteral("id"))});
    return Reply::ok();
  });
  s.addRoute("GET", "/api/v3/subcomment/", [&c](const Call& call) {
    static_cast<void>(c.authenticate(call));
    const qint64 limit = limitOf(call, 10);
    Query q;
    // Sub-buds are listed oldest first, so the cursors below lead only forward, to later times and
    // higher ids.
    q.add(QStringLiteral("comment_id = ?"), requiredNumber(call, "to_comment_id"));
    q.where.append(QStringLiteral("deleted = 0"));
    if (!call.param(QStringLiteral("create_timestamp_gte")).isEmpty()) {
      q.add(QStringLiteral("create_timestamp >= ?"), number(call, "create_timestamp_gte", 0));
    }
    if (!call.param(QStringLiteral("id_gt")).isEmpty()) {
      q.add(QStringLiteral("id > ?"), number(call, "id_gt", 0));
    }
    QJsonArray subs;
    for (const auto& row :
         c.database().query(q.sql(QStringLiteral("SELECT * FROM subbuds"), QStringLiteral("create_timestamp, id"),
                                  limit, offsetOf(call, limit)),
                            q.binds)) {
      subs.append(c.subBudJSON(row));
    }
    return Reply::ok(QJsonObject{{"sub_comments", subs}});
  });
}

void userRoutes(CommunityService& c) {
  Service& s = c.service();
  s.addRoute("POST", "/api/v3/user/", [&c](const Call& call) {
    const Caller me = c.authenticate(call);
    const QString prefix = nicknameHalf(call, "lover_mark_prefix");
    // Both halves are checked before the first write, so a bad one leaves the stored nickname
    // unchanged.
    const QString suffix = nicknameHalf(call, "lover_mark_postfix");
    qint64 id = me.userId;
    // One route serves both the first naming and a later renaming: a known user only gets the new
    // suffix, and a caller without a community user gets one created.
    if (id > 0) {
      c.database().change("UPDATE users SET suf = ? WHERE id = ?", {suffix, id});
    } else {
      id = c.seedUser(me.coupleUserId, me.loversId, me.gender, prefix, suffix);
    }
    // Both partners share the prefix.
    c.database().change("UPDATE users SET pre = ? WHERE lovers_id = ? AND couple_user_id IS NOT NULL",
                        {prefix, me.loversId});
    // Built after the update above, so the answer shows the new shared prefix.
    return Reply::ok(c.userJSON(id));
  });
  s.addRoute("GET", "/api/v3/user/profile/", [&c](const Call& call) {
    const Caller me = c.authenticate(call);
    // The same code as in writer(), but with 404, as this is a lookup and not a refused write.
    if (me.userId <= 0) {
      return Reply::error(404, CommunityService::kRetNoCommunityUser, QStringLiteral("社区用户不存在"));
    }
    // The whole `stats` object is left out here, rather than sent with zeros.
    if (c.profileStatsLeftOut()) {
      return Reply::ok(QJsonObject{{"user", c.userJSON(me.userId)}});
    }
    const auto count = [&](const char* sql) {
      // The result is used without a test because count(*) without grouping gives one row even
      // when nothing matches. Only the user's id is bound, so the statement must have a single
      // parameter.
      return c.database().queryOne(sql, {me.userId})->value(QStringLiteral("n"));
    };
    qint64 credit = 0;
    // Credit is kept apart by grove, so the total is the sum over all groves. Each grove costs
    // three count statements.
    for (const auto& grove : c.database().query("SELECT id FROM groves")) {
      credit += creditOf(c, me.userId, grove.value(QStringLiteral("id")).toInteger(), 0).total();
    }
    const QJsonObject stats{
        {"post_count", count("SELECT count(*) AS n FROM trees WHERE user_id = ? AND deleted = 0")},
        {"comment_count", c.database()
                              .queryOne("SELECT (SELECT count(*) FROM buds WHERE user_id = ?1 AND deleted = 0) + "
                                        "(SELECT count(*) FROM subbuds WHERE user_id = ?1 AND deleted = 0) AS n",
                                        {me.userId})
                              ->value(QStringLiteral("n"))},
        {"collection_count", count("SELECT count(*) AS n FROM collections WHERE user_id = ?")},
        {"credit", credit}};
    return Reply::ok(QJsonObject{{"user", c.userJSON(me.userId)}, {"stats", stats}});
  });
  s.addRoute("PUT", R"(/api/v3/user/(\d+)/)", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    if (pathId(call) != me) {
      return forbidden();
    }
    // One request changes either the picture or the nickname. When avatar_path is sent, any
    // nickname parameters are ignored; when it is not, both nickname halves are required.
    if (!call.param(QStringLiteral("avatar_path")).isEmpty()) {
      const QJsonObject avatar{{"host", call.param(QStringLiteral("avatar_host"))},
                               {"path", call.param(QStringLiteral("avatar_path"))},
                               {"width", number(call, "avatar_width", 0)},
                               {"height", number(call, "avatar_height", 0)}};
      c.database().change("UPDATE users SET avatar = ? WHERE id = ?",
                          {QString::fromUtf8(QJsonDocument(avatar).toJson(QJsonDocument::Compact)), me});
    } else {
      const QString prefix = nicknameHalf(call, "lover_mark_prefix");
      const QString suffix = nicknameHalf(call, "lover_mark_postfix");
      // writer() hands back only the user's id, so the pair's id is read here. The suffix belongs
      // to one user, while the prefix is written to both partners.
      const auto row = c.database().queryOne("SELECT lovers_id FROM users WHERE id = ?", {me});
      c.database().change("UPDATE users SET suf = ? WHERE id = ?", {suffix, me});
      c.database().change("UPDATE users SET pre = ? WHERE lovers_id = ? AND couple_user_id IS NOT NULL",
                          {prefix, row->value(QStringLiteral("lovers_id"))});
    }
    return Reply::ok(c.userJSON(me));
  });
}

void scoreRoutes(CommunityService& c) {
  Service& s = c.service();
  s.addRoute("GET", "/api/v2/credit/", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    QJsonArray list;
    for (const auto& grove : c.database().query("SELECT id FROM groves ORDER BY id")) {
      const qint64 id = grove.value(QStringLiteral("id")).toInteger();
      const Credit all = creditOf(c, me, id, 0);
      const Credit month = creditOf(c, me, id, monthStart());
      // The two parts add up to the month's total: 2 trees, 3 buds and 4 sub-buds give 10 for
      // trees and 6 + 4 = 10 for replies, 20 in all. The last four kinds are not counted and are
      // sent as 0.
      list.append(QJsonObject{{"block", c.groveJSON(id)},
                              {"all_credit", all.total()},
                              {"month_credit", month.total()},
                              {"month_post_credit", month.trees * 5},
                              {"month_comment_credit", month.buds * 2 + month.subs},
                              {"month_hot_credit", 0},
                              {"month_best_credit", 0},
                              {"month_top_credit", 0},
                              {"month_lover_credit", 0}});
    }
    return Reply::ok(QJsonObject{{"block_credit", list}});
  });
  s.addRoute("GET", "/api/v2/rank/credit/block/", [&c](const Call& call) {
    const Caller me = c.authenticate(call);
    const qint64 grove = requiredNumber(call, "block_id");
    if (c.groveJSON(grove).isEmpty()) {
      return notFound();
    }
    std::vector<std::pair<qint64, qint64>> ranked;  // credit, user
    for (const auto& user : c.database().query("SELECT id FROM users")) {
      const qint64 id = user.value(QStringLiteral("id")).toInteger();
      // Runs three count statements for each user in the table, so the cost of this route grows
      // with the number of users.
      const qint64 credit = creditOf(c, id, grove, monthStart()).total();
      if (credit > 0) {
        ranked.emplace_back(credit, id);
      }
    }
    // Equal credit goes to the lower id first. Places are thus the same from call to call, and two
    // users do not share one.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QJsonArray top;
    QJsonObject mine;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
      // A row is built for each ranked user and not just for the first 20, because the caller may
      // stand further down. Someone in place 35 appears in `user_rank` but not in the list.
      const QJsonObject row = rankRow(c, ranked[i].second, ranked[i].first, static_cast<qint64>(i) + 1);
      if (i < 20) {
        top.append(row);
      }
      if (ranked[i].second == me.userId) {
        mine = row;
      }
    }
    // A community user without credit this month gets a row with place 0, shown as not ranked. A
    // caller who has no community user gets an empty object.
    if (mine.isEmpty() && me.userId > 0) {
      mine = rankRow(c, me.userId, 0, 0);
    }
    return Reply::ok(QJsonObject{{"user_rank", mine}, {"top_rank_list", top}});
  });
}

void messageRoutes(CommunityService& c) {
  Service& s = c.service();
  s.addRoute("GET", "/api/v3/message/", [&c](const Call& call) {
    const Caller me = c.authenticate(call);
    // Replies and notices are handed over once; broadcasts newer than the newest the phone holds.
    QJsonArray messages;
    QJsonArray notices;
    for (const auto& row :
         c.database().query("SELECT * FROM messages WHERE to_user_id = ? AND delivered = 0 ORDER BY id", {me.userId})) {
      // The body was stored as JSON text by keep() and is parsed back here. Type 100, the
      // accusation notice, goes into `notices` and the rest into `messages`.
      const QJsonObject body = QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
      (body.value(QStringLiteral("msg_to_type")).toInteger() == 100 ? notices : messages).append(body);
    }
    // Keeps the next fetch from giving the same messages again. The rows stay in the table, which
    // is what lets redeliverMessages() bring them back.
    c.database().change("UPDATE messages SET delivered = 1 WHERE to_user_id = ?", {me.userId});
    QJsonArray broadcast;
    // Broadcasts belong to no single user and have no delivered flag, so the time the phone sends
    // decides which are new. Without it the bound is 0.
    for (const auto& row : c.database().query("SELECT * FROM broadcasts WHERE create_timestamp > ? ORDER BY id",
                                              {number(call, "timestamp", 0)})) {
      broadcast.append(QJsonObject{{"msg_to_type", 1000},
                                   {"create_timestamp", row.value(QStringLiteral("create_timestamp"))},
                                   {"is_read", 0},
                                   {"title", row.value(QStringLiteral("title"))},
                                   {"content", row.value(QStringLiteral("content"))},
                                   {"url", row.value(QStringLiteral("url"))}});
    }
    return Reply::ok(QJsonObject{{"messages", messages}, {"broadcast", broadcast}, {"notices", notices}});
  });
  s.addRoute("POST", "/api/v2/accusation/", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    // The fallback 0 lies outside the accepted range, so 0 here can only mean that the parameter
    // is absent. A 0 that was really sent is refused inside number().
    const qint64 type = number(call, "accused_type", 0, 1, 3);
    if (type == 0) {
      return missing(QStringLiteral("accused_type"));
    }
    const qint64 id = requiredNumber(call, "accused_obj_id");
    const QString reason = call.param(QStringLiteral("reason"));
    if (reason.isEmpty()) {
      return missing(QStringLiteral("reason"));
    }
    // A table name cannot be a bound value, so it is put into the text. It is one of three fixed
    // names: 1 for trees, 2 for buds, 3 for sub-buds.
    const char* table = type == 1 ? "trees" : type == 2 ? "buds" : "subbuds";
    const auto row = c.database().queryOne(
        QStringLiteral("SELECT user_id FROM %1 WHERE id = ? AND deleted = 0").arg(QLatin1String(table)).toStdString(),
        {id});
    if (!row) {
      return notFound();
    }
    // Inserted before the notice is written, because the new row's id goes into the appeal link
    // there.
    const qint64 accusation =
        c.database().insert("INSERT INTO accusations(user_id, accused_type, accused_obj_id, reason) VALUES(?, ?, ?, ?)",
                            {me, type, id, reason});
    // The author hears of it and may appeal.
    notify(c, row->value(QStringLiteral("user_id")).toInteger(),
           QJsonObject{{"msg_to_type", 100},
                       {"create_timestamp", CommunityService::nowSeconds()},
                       {"is_read", 0},
                       {"msg_detail", QJsonObject{{"title", QStringLiteral("举报通知")},
                                                  {"content", QStringLiteral("你发布的内容被举报：%1 {url:omeladao://appeal?accusation_id=%2,text:申诉}")
                                                                 .arg(reason)
                                                                 .arg(accusation)},
                                                  {"url", QString()}}}});
    return Reply::ok();
  });
  s.addRoute("POST", "/api/v2/appeal/", [&c](const Call& call) {
    const qint64 me = writer(c.authenticate(call));
    const QString reason = call.param(QStringLiteral("reason"));
    if (reason.trimmed().isEmpty()) {
      return missing(QStringLiteral("reason"));
    }
    // A copy of all parameters, from which the access token and the other named fields are taken
    // out before storing. The reason has its own column; whatever else the phone sent is kept as
    // JSON.
    QJsonObject rest = call.params;
    for (const char* key : {"access_token", "via", "udid", "udkey", "reason"}) {
      rest.remove(QLatin1String(key));
    }
    c.database().insert("INSERT INTO appeals(user_id, reason, params) VALUES(?, ?, ?)",
                        {me, reason, QString::fromUtf8(QJsonDocument(rest).toJson(QJsonDocument::Compact))});
    return Reply::ok();
  });
}

// The score rules page the profile's 积分规则 and a banner open, as the service's web host serves it; the rules
// are those the score and rank routes count by.
void pageRoutes(CommunityService& c) {
  // Needs no authentication and reads nothing from the database, so the page opens for anyone who
  // has the path.
  c.service().addRoute("GET", "/rank_rules.html", [](const Call&) {
    Reply reply;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = QStringLiteral(
                     "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                     "<meta name=\"viewport\" content=\"width=device-width\"><title>积分规则</title>"
                     "<style>body{margin:0;padding:16px;font-family:sans-serif;background:#f4fbef;color:#333;"
                     "line-height:1.6}h1{font-size:20px;color:#4caf50}h2{font-size:16px;margin-top:20px}</style>"
                     "</head><body><h1>青禾社区积分规则</h1>"
                     "<p>在每片林子里种树、发芽、回复都能得到积分，积分按林子分别计算。</p>"
                     "<h2>一、怎样得分</h2><p>种下一棵树：+5 分<br>发一个芽：+2 分<br>回复一条芽：+1 分</p>"
                     "<h2>二、排行</h2><p>每片林子按本月积分排名，本月没有积分的显示“未上榜”。</p>"
                     "<h2>三、其他</h2><p>被拔除的树、芽和回复不再计分。</p></body></html>")
                     .toUtf8();
    return reply;
  });
}

}  // namespace

// Fills grove 3 with a small past exchange and returns the new tree's id. The user's tree gets
// buds from the partner and from user 2, then the user's bud on a tree of user 1 gets an answer.
// The three answers are stored as messages for the user, without a push. All of it runs in one
// transaction, and the times lie before `now`, so the lists show it as history.
qint64 CommunityService::seedDemoConversation(qint64 userId, qint64 partnerId) {
  const qint64 now = nowSeconds();
  const auto bud = [this](qint64 tree, qint64 author, const QString& content, qint64 at) {
    // Numbers levels just as the comment route does, so buds added later through that route carry
    // on from these.
    const auto top = db_.queryOne("SELECT max(level) AS n FROM buds WHERE post_id = ?", {tree});
    const qint64 level = (top ? top->value(QStringLiteral("n")).toInteger() : 0) + 1;
    const qint64 id = db_.insert(
        "INSERT INTO buds(post_id, user_id, content, level, create_timestamp) VALUES(?, ?, ?, ?, ?)",
        {tree, author, content, level, at});
    // With two arguments max() picks the larger value, so a bud dated in the past cannot move a
    // tree's last reply back.
    db_.change("UPDATE trees SET last_reply_timestamp = max(last_reply_timestamp, ?) WHERE id = ?", {at, tree});
    return std::pair{id, level};
  };
  // Sent at the time the answer was written, as if the phone had been away meanwhile.
  const auto tell = [this](qint64 to, QJsonObject message, qint64 at) {
    // Replaces the current time that reply() put in; insert() overwrites a key that is already
    // there.
    message.insert(QStringLiteral("create_timestamp"), at);
    keep(*this, to, message);
  };
  qint64 tree = 0;
  db_.transaction([&] {
    tree = db_.insert(
        "INSERT INTO trees(block_id, user_id, title, content, create_timestamp, last_reply_timestamp) "
        "VALUES(3, ?, ?, ?, ?, ?)",
        {userId, QStringLiteral("周末一起去看海"), QStringLiteral("第一次看到这么蓝的海，下次还要一起来。"), now - 3600,
         now - 3600});
    const QJsonObject mine = treeRow(*this, tree);
    const QJsonObject about{{"id", tree}, {"content", mine.value(QStringLiteral("title"))}};
    // The ages are seconds before `now`. The tree dates from 3600 ago, the partner's bud from 2400
    // and the other from 1200, so they get levels 1 and 2 and the tree's last reply ends at now -
    // 1200.
    for (const auto& [author, text, age] :
         {std::tuple{partnerId, QStringLiteral("下次换我来给你拍照"), qint64(2400)},
          std::tuple{qint64(2), QStringLiteral("好美的海，求地点！"), qint64(1200)}}) {
      const auto [id, level] = bud(tree, author, text, now - age);
      tell(userId, reply(*this, 1, author, userId, about, QJsonObject{{"id", id}, {"content", text}}, mine, level),
           now - age);
    }
    // The user's bud on a seeded tree of the same grove, answered by that tree's owner (the seeded user 1).
    const auto other = db_.queryOne(
        "SELECT * FROM trees WHERE block_id = 3 AND user_id = 1 AND deleted = 0 ORDER BY id LIMIT 1");
    // Without a live tree of user 1 in grove 3 the second half is skipped. Returning true here
    // gives the same result as the normal end, so what was written above is treated alike.
    if (!other) return true;
    const QJsonObject seeded = *other;
    const qint64 seededId = seeded.value(QStringLiteral("id")).toInteger();
    const QString wish = QStringLiteral("祝福你们，要一直幸福下去");
    const auto [own, level] = bud(seededId, userId, wish, now - 5000);
    const QString thanks = QStringLiteral("谢谢你呀");
    const qint64 sub = db_.insert(
        "INSERT INTO subbuds(comment_id, user_id, content, create_timestamp) VALUES(?, 1, ?, ?)", {own, thanks, now - 600});
    // Type 2, as the sub-bud answers the bud itself. The level passed is that of the user's bud,
    // which the phone opens to show the answer.
    tell(userId,
         reply(*this, 2, 1, userId, QJsonObject{{"id", own}, {"content", wish}}, QJsonObject{{"id", sub}, {"content", thanks}},
               seeded, level),
         now - 600);
    return true;
  });
  return tree;
}

// Stores a type 1 message for each live bud that others left on the owner's live trees, in the
// order of the bud ids. Nothing here looks for messages already kept, so a second call stores them
// again.
void CommunityService::seedBudMessages(qint64 ownerUserId) {
  db_.transaction([&] {
    for (const auto& bud : db_.query(
             "SELECT buds.* FROM buds JOIN trees ON trees.id = buds.post_id WHERE trees.user_id = ? AND "
             "buds.user_id != ? AND buds.deleted = 0 AND trees.deleted = 0 ORDER BY buds.id",
             {ownerUserId, ownerUserId})) {
      const QJsonObject tree = treeRow(*this, bud.value(QStringLiteral("post_id")).toInteger());
      const qint64 at = bud.value(QStringLiteral("create_timestamp")).toInteger();
      QJsonObject message =
          reply(*this, 1, bud.value(QStringLiteral("user_id")).toInteger(), ownerUserId,
                QJsonObject{{"id", tree.value(QStringLiteral("id"))}, {"content", tree.value(QStringLiteral("title"))}},
                QJsonObject{{"id", bud.value(QStringLiteral("id"))}, {"content", bud.value(QStringLiteral("content"))}},
                tree, bud.value(QStringLiteral("level")));
      // Each message takes the time of its bud, not the time of this call, so the phone shows it
      // as having arrived back then.
      message.insert(QStringLiteral("create_timestamp"), at);
      keep(*this, ownerUserId, message);
    }
    return true;
  });
}

// Clears the delivered flag for all messages of both partners, so the next fetch of each brings
// everything kept for them, old messages included. No push is sent; the phones see it when they
// next ask.
void CommunityService::redeliverMessages(qint64 loversId) {
  db_.change("UPDATE messages SET delivered = 0 WHERE to_user_id IN (SELECT id FROM users WHERE lovers_id = ?)",
             {loversId});
}

// The one entry point to the handlers above. Except for the rules page, they hold a reference to
// `community`, which must therefore outlive its routes. No path fits two patterns of the same
// method, so the order of these calls does not matter; a new route should keep it that way.
void registerCommunityRoutes(CommunityService& community) {
  pageRoutes(community);
  groveRoutes(community);
  treeRoutes(community);
  budRoutes(community);
  subBudRoutes(community);
  userRoutes(community);
  scoreRoutes(community);
  messageRoutes(community);
}

}  // namespace standin
