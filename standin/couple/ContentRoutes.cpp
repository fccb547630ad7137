// The couple's own data: profile, couple record, notes with comments, anniversaries, dates, messages, cloud
// settings and locations (the activity feed and comment lists are in FeedRoutes).
#include "standin/couple/CoupleService.h"
#include "standin/couple/RouteHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace standin {

using namespace couple_routes;

namespace {

// The message list puts this type under "notices"; another type, or none at all, goes under
// "messages".
constexpr int kMessageNotice = 0;
constexpr int kMessageReply = 2;
// Push kinds: the partner posted a note, commented, added an anniversary.
constexpr int kPushNote = 1;
// This push carries two ids, the comment's as "id" and the note's as "nid", while the note push
// carries only "id".
constexpr int kPushComment = 2;
// Sent without an id, and not only for a new anniversary: deleting a record through
// addSingleRoutes sends it too, whatever the record's kind.
constexpr int kPushFavorite = 3;

// Ids in push payloads are decimal texts, as the phone's note detail expects them.
QString idText(const QJsonObject& record) { return QString::number(record.value(QStringLiteral("id")).toInteger()); }

// Flattens a stored row into one object: the keys of the JSON body first, then the columns over
// them, so a column wins over a body key of the same name. A body {"content":"hi","user_id":9} in
// a row whose user_id is 4 comes out with user_id 4. A body that does not parse gives an empty
// object, leaving just the columns.
QJsonObject recordJSON(const QJsonObject& row) {
  QJsonObject out = QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
  out.insert(QStringLiteral("id"), row.value(QStringLiteral("id")));
  out.insert(QStringLiteral("user_id"), row.value(QStringLiteral("user_id")));
  out.insert(QStringLiteral("lovers_id"), row.value(QStringLiteral("lovers_id")));
  out.insert(QStringLiteral("create_timestamp"), row.value(QStringLiteral("create_timestamp")));
  out.insert(QStringLiteral("last_update_timestamp"), row.value(QStringLiteral("last_update_timestamp")));
  // A comment keeps its note in the parent_id column, so note_id is derived here. A message has
  // note_id inside its body instead and passes through unchanged.
  if (row.value(QStringLiteral("kind")).toString() == QLatin1String("comment")) {
    out.insert(QStringLiteral("note_id"), row.value(QStringLiteral("parent_id")));
  }
  return out;
}

// Keeps records of all kinds in one table: the columns hold what queries filter and sort by, the
// body holds the rest as JSON. Callers get a row from owned() first, which checks the couple, and
// then pass it to update() or remove(), which do no such check themselves.
class Records {
 public:
  // Holds references only, so the service has to outlive this object and the route handlers that
  // share it.
  explicit Records(CoupleService& couple) : couple_(couple), db_(couple.database()) {}

  // Stores the body without any "id" the caller sent, since the database assigns the real one,
  // then reads the row back so that the answer has the same shape as a later GET. A parent of 0
  // means the record hangs under no other.
  QJsonObject create(const QString& kind, qint64 lovers, qint64 user, qint64 parent, QJsonObject body) {
    body.remove(QStringLiteral("id"));
    // Read once, so a new record starts with equal creation and update times.
    const qint64 now = CoupleService::nowSeconds();
    const qint64 id = db_.insert(
        "INSERT INTO records(kind, lovers_id, user_id, parent_id, body, create_timestamp, last_update_timestamp) "
        "VALUES(?, ?, ?, ?, ?, ?, ?)",
        {kind, lovers, user, parent, body, now, now});
    return recordJSON(present(find(kind, id)));
  }

  // The kind is part of the match because all kinds share one id sequence: the id of a comment
  // must not open as a note. Deleted rows count as absent.
  std::optional<QJsonObject> find(const QString& kind, qint64 id) {
    return db_.queryOne("SELECT * FROM records WHERE kind = ? AND id = ? AND deleted = 0", {kind, id});
  }

  // The record when it belongs to the caller's couple; else the refusal.
  std::optional<QJsonObject> owned(const QString& kind, qint64 id, qint64 me, Reply& refusal) {
    // The two refusals are kept apart: an id that is absent, deleted or of another kind is not
    // found, one of another couple is forbidden. The refusal is written only when nothing is
    // returned, so callers read it only then.
    auto row = find(kind, id);
    if (!row) {
      refusal = notFound();
      return std::nullopt;
    }
    // Compares the couple and not the user, so either partner may read, change and delete what the
    // other wrote.
    if (row->value(QStringLiteral("lovers_id")).toInteger() != couple_.loversOf(me)) {
      refusal = forbidden();
      return std::nullopt;
    }
    return row;
  }

  // Merges the changes into the stored body key by key at the top level. With
  // {"content":"a","mood":1} stored, a change of {"content":"b"} gives {"content":"b","mood":1}. A
  // nested object is replaced whole, and a key that is not sent stays as it was, so leaving a key
  // out does not remove it.
  QJsonObject update(const QJsonObject& row, const QJsonObject& changes) {
    QJsonObject body = QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
      if (it.key() != QLatin1String("id")) {
        body.insert(it.key(), it.value());
      }
    }
    // The row was read earlier, so the count is checked: if the record has been deleted since, no
    // row matches and the caller gets not found instead of an answer for a write that never
    // happened.
    if (db_.change("UPDATE records SET body = ?, last_update_timestamp = ? WHERE id = ? AND deleted = 0",
                   {body, CoupleService::nowSeconds(), row.value(QStringLiteral("id"))}) != 1) {
      throw Refused{notFound()};
    }
    // Reads the row again, because the one passed in still has the old body and update time.
    return recordJSON(
        present(find(row.value(QStringLiteral("kind")).toString(), row.value(QStringLiteral("id")).toInteger())));
  }

  // Deletion only sets a flag and moves the update time, so the row stays in the table and can
  // still be found by its last change. Each query for live records therefore needs "deleted = 0".
  // Records that point to this one, such as the comments of a note, are not touched.
  void remove(const QJsonObject& row) {
    if (db_.change("UPDATE records SET deleted = 1, last_update_timestamp = ? WHERE id = ? AND deleted = 0",
                   {CoupleService::nowSeconds(), row.value(QStringLiteral("id"))}) != 1) {
      throw Refused{notFound()};
    }
  }

 private:
  CoupleService& couple_;
  Database& db_;
};

// Keeps the order of the rows, so sorting is up to the query.
QJsonArray recordsJSON(const std::vector<QJsonObject>& rows) {
  QJsonArray out;
  for (const auto& row : rows) {
    out.append(recordJSON(row));
  }
  return out;
}

// The single-record road of notes, anniversaries and dates: GET, PUT and DELETE by id.
void addSingleRoutes(CoupleService& couple, const std::shared_ptr<Records>& records, const std::string& pattern,
                     const QString& kind) {
  // Each handler copies the shared pointer and the kind, because it runs long after this function
  // has returned and its arguments are gone.
  auto& s = couple.service();
  s.addRoute("GET", pattern, withUser(couple, [records, kind](const Call& call, qint64 me) {
               Reply refusal;
               const auto row = records->owned(kind, pathId(call, 0), me, refusal);
               return row ? Reply::ok(recordJSON(*row)) : refusal;
             }));
  // Changes are merged by Records::update, so the phone may send only the fields it edited. Unlike
  // DELETE below, this sends no push.
  s.addRoute("PUT", pattern, withUser(couple, [records, kind](const Call& call, qint64 me) {
               Reply refusal;
               const auto row = records->owned(kind, pathId(call, 0), me, refusal);
               return row ? Reply::ok(records->update(*row, payload(call))) : refusal;
             }));
  s.addRoute("DELETE", pattern, withUser(couple, [&couple, records, kind](const Call& call, qint64 me) {
               Reply refusal;
               const auto row = records->owned(kind, pathId(call, 0), me, refusal);
               if (!row) {
                 return refusal;
               }
               records->remove(*row);
               // The partner may have the record on screen: the new-activity push has her phone synchronise.
               couple.pushToPartnerOf(me, {{QStringLiteral("t"), kPushFavorite}});
               // The row was read before the removal, so its id is still at hand for the answer.
               return Reply::ok(QJsonObject{{QStringLiteral("id"), row->value(QStringLiteral("id"))}});
             }));
}

// Settings travel as the JSON text the phone wrote; settings never written are "".
QString settingsText(const QJsonObject& row) {
  // The column defaults to the text "{}", which is how unwritten settings are recognised. The
  // comparison is on exact text, so a phone that saved just {} also gets "" here, while the
  // settings route returns the column as it stands.
  const QString text = row.value(QStringLiteral("settings")).toString();
  return text == QLatin1String("{}") ? QString(QLatin1String("")) : text;
}

}  // namespace

// Registers handlers that keep references to the service and its database. The patterns' captures
// are read by position, so adding a group to a pattern shifts the index that pathId has to be
// given.
void registerContentRoutes(CoupleService& couple) {
  auto& s = couple.service();
  auto& db = couple.database();
  auto records = std::make_shared<Records>(couple);

  // Tests that the id in the path is the caller's own. The user comes from the access token, so
  // the path can only confirm it, not choose another.
  const auto mine = [](const Call& call, qint64 me) { return pathId(call, 0) == me; };
  // The same test for paths that name a couple; once it passes, the path id can be used directly
  // as lovers_id in a query.
  const auto ourCouple = [&couple](const Call& call, qint64 me) {
    return pathId(call, 0) == couple.loversOf(me);
  };

  // Profile of the signed-in user: both partners, the couple record, settings and the chat account.
  s.addRoute(
      "GET", "/api/v2/user/(\\d+)/profile/", withUser(couple, [&couple, &db, mine](const Call& call, qint64 me) {
        if (!mine(call, me)) {
          return forbidden();
        }
        const auto lovers = present(db.queryOne("SELECT * FROM lovers WHERE id = ?", {couple.loversOf(me)}));
        // A missing row becomes an empty object, so later lookups yield undefined values instead
        // of needing a check each.
        const auto meRow = couple.userRow(me).value_or(QJsonObject());
        const qint64 maleId = lovers.value(QStringLiteral("male_id")).toInteger();
        const qint64 femaleId = lovers.value(QStringLiteral("female_id")).toInteger();
        // The couple row names its two users by column, so the partner is whichever one the caller
        // is not: with male 5 and female 6, user 6 gets 5.
        const qint64 partner = me == maleId ? femaleId : maleId;
        const auto partnerRow = couple.userRow(partner).value_or(QJsonObject());
        // `status` 0 marks an activated e-mail address; both partners share the couple's. An account without
        // one (made from a social account) has nothing to activate.
        const bool noAddress = lovers.value(QStringLiteral("email")).toString().isEmpty();
        // The condition groups as (no address or activated) ? 0 : 1. An address with activated 0
        // gives 1, the same address with activated 1 gives 0, and a couple without an address
        // gives 0 either way.
        const int status = noAddress || lovers.value(QStringLiteral("activated")).toInt() != 0 ? 0 : 1;
        // Adds the shared status to both partners, since userJSON only knows the columns of the
        // user's own row.
        const auto user = [&couple, status](qint64 id) {
          QJsonObject json = couple.userJSON(id);
          json.insert(QStringLiteral("status"), status);
          return json;
        };
        // "user" and "lover" read the same for both partners, while the user settings, chat
        // account and partner's place depend on who asks. The chat name is the decimal user id
        // that createChatAccount registers. "pwd" is im_pwd as stored, whereas the account is made
        // with the digest from chatLoginPassword, so the two must not be mixed up.
        return Reply::ok(QJsonObject{
            {QStringLiteral("user"), QJsonObject{{QStringLiteral("male"), user(maleId)},
                                                 {QStringLiteral("female"), user(femaleId)}}},
            {QStringLiteral("lover"),
             QJsonObject{{QStringLiteral("id"), lovers.value(QStringLiteral("id"))},
                         {QStringLiteral("male_user_id"), maleId},
                         {QStringLiteral("female_user_id"), femaleId},
                         {QStringLiteral("fell_in_love_date"), lovers.value(QStringLiteral("fell_in_love_date"))}}},
            {QStringLiteral("user_settings"), settingsText(meRow)},
            {QStringLiteral("lover_settings"), settingsText(lovers)},
            {QStringLiteral("im"), QJsonObject{{QStringLiteral("username"), QString::number(me)},
                                               {QStringLiteral("pwd"), meRow.value(QStringLiteral("im_pwd"))}}},
            {QStringLiteral("lover_location"), partnerRow.value(QStringLiteral("location"))},
            {QStringLiteral("lover_city"), partnerRow.value(QStringLiteral("city"))}});
      }));

  // Open to both partners, so the test compares couples and not ids.
  s.addRoute("GET", "/api/v2/user/(\\d+)/", withUser(couple, [&couple](const Call& call, qint64 me) {
               const qint64 id = pathId(call, 0);
               if (couple.loversOf(id) != couple.loversOf(me)) {
                 return forbidden();
               }
               return Reply::ok(couple.userJSON(id));
             }));
  // Either partner edits both records: the couple shares one account.
  s.addRoute("PUT", "/api/v2/user/(\\d+)/", withUser(couple, [&couple, &db](const Call& call, qint64 me) {
               const qint64 id = pathId(call, 0);
               const qint64 lovers = couple.loversOf(me);
               // Editing one's own record needs no couple. For another id the couple must be above
               // 0, because loversOf gives 0 both for an unknown user and for one without a
               // couple, and two zeros would otherwise count as a match.
               if (id != me && (lovers <= 0 || couple.loversOf(id) != lovers)) {
                 return forbidden();
               }
               // Column names cannot be bound as SQL values, so they are joined into the statement
               // and have to come from this fixed list, never from the request. A field that is
               // not sent keeps its value; one sent empty is cleared.
               for (const char* key : {"nickname", "birthday", "avatar_host", "avatar_path"}) {
                 if (call.params.contains(QLatin1String(key))) {
                   db.change(std::string("UPDATE users SET ") + key + " = ? WHERE id = ?",
                             {call.param(QLatin1String(key)), id});
                 }
               }
               // Kept apart from the texts above because these two columns are integers and are
               // bound as numbers.
               for (const char* key : {"avatar_width", "avatar_height"}) {
                 if (call.params.contains(QLatin1String(key))) {
                   db.change(std::string("UPDATE users SET ") + key + " = ? WHERE id = ?",
                             {number(call, key, 0), id});
                 }
               }
               // Built after the updates, so the phone gets the record as it now stands.
               return Reply::ok(couple.userJSON(id));
             }));

  s.addRoute("GET", "/api/v2/user/(\\d+)/stats/", withUser(couple, [&couple, &db, mine](const Call& call, qint64 me) {
               if (!mine(call, me)) {
                 return forbidden();
               }
               // The path names a user, but the figures cover the whole couple: both partners see
               // the same counts.
               const qint64 lovers = couple.loversOf(me);
               // COUNT(*) yields one row even when nothing matches, which is why the result is
               // used without a check for an empty optional.
               const auto count = [&](const char* kind) {
                 return db
                     .queryOne("SELECT COUNT(*) AS n FROM records WHERE kind = ? AND lovers_id = ? AND deleted = 0",
                               {QLatin1String(kind), lovers})
                     ->value(QStringLiteral("n"));
               };
               // The media inside the notes: a picture note's one, a picture set's each, a clip, a voice.
               qint64 images = 0;
               qint64 videos = 0;
               qint64 voices = 0;
               // The media are described only inside the JSON body, so the notes are read one by
               // one instead of being counted in SQL.
               for (const auto& row : db.query("SELECT body FROM records WHERE kind = 'note' AND lovers_id = ? AND "
                                               "deleted = 0",
                                               {lovers})) {
                 const QJsonObject body =
                     QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
                 const QJsonObject resource = body.value(QStringLiteral("resource")).toObject();
                 // Two picture notes, a set of three pictures and one voice give images 5 and
                 // voices 1. A note without a resource_type reads as 0 and adds nothing.
                 switch (body.value(QStringLiteral("resource_type")).toInt()) {
                   case 2: images += 1; break;
                   case 3: voices += 1; break;
                   case 4: videos += 1; break;
                   // A set without an "images" list yields an empty array and so adds 0.
                   case 5: images += resource.value(QStringLiteral("images")).toArray().size(); break;
                   default: break;
                 }
               }
               // talk_count is a constant here, not a count of stored records.
               return Reply::ok(QJsonObject{{QStringLiteral("note_count"), count("note")},
                                            {QStringLiteral("favorite_count"), count("favorite")},
                                            {QStringLiteral("dating_count"), count("dating")},
                                            {QStringLiteral("comment_count"), count("comment")},
                                            {QStringLiteral("image_count"), images},
                                            {QStringLiteral("video_count"), videos},
                                            {QStringLiteral("audio_count"), voices},
                                            {QStringLiteral("talk_count"), 0}});
             }));

  s.addRoute("GET", "/api/v2/lover/(\\d+)/", withUser(couple, [&db, ourCouple](const Call& call, qint64 me) {
               if (!ourCouple(call, me)) {
                 return forbidden();
               }
               // Names its columns instead of using *, which keeps the couple's password, address
               // and settings out of the answer.
               auto row = db.queryOne("SELECT id, fell_in_love_date, male_id, female_id FROM lovers WHERE id = ?",
                                      {pathId(call, 0)});
               return Reply::ok(present(row));
             }));
  s.addRoute("PUT", "/api/v2/lover/(\\d+)/", withUser(couple, [&db, ourCouple](const Call& call, qint64 me) {
               if (!ourCouple(call, me)) {
                 return forbidden();
               }
               const QString date = call.param(QStringLiteral("fell_in_love_date"));
               // An empty date is refused like an absent one, so this route can change the date
               // but not clear it.
               if (date.isEmpty()) {
                 return missing("fell_in_love_date");
               }
               const qint64 id = pathId(call, 0);
               db.change("UPDATE lovers SET fell_in_love_date = ? WHERE id = ?", {date, id});
               return Reply::ok(present(db.queryOne("SELECT id, fell_in_love_date FROM lovers WHERE id = ?", {id})));
             }));

  // Notes.
  s.addRoute("POST", "/api/v2/user/(\\d+)/note/",
             withUser(couple, [&couple, records, mine](const Call& call, qint64 me) {
               if (!mine(call, me)) {
                 return forbidden();
               }
               // The 0 says that a note has no parent. create() answers in the flattened shape of
               // recordJSON, while contentJSON is given a stored row, so the note is read once
               // more for the reply below.
               const QJsonObject note = records->create(QStringLiteral("note"), couple.loversOf(me), me, 0,
                                                        keptNote(payload(call), me, CoupleService::nowSeconds()));
               // Called while the route's transaction is still open; the push is queued and goes
               // out only if the note is really kept.
               couple.pushToPartnerOf(me, {{QStringLiteral("t"), kPushNote}, {QStringLiteral("id"), idText(note)}});
               // The phone puts the answer at the top of its feed: the note as the feed reads it.
               return Reply::ok(contentJSON(present(records->find(QStringLiteral("note"), note.value(QStringLiteral("id")).toInteger()))));
             }));
  addSingleRoutes(couple, records, "/api/v2/note/(\\d+)/", QStringLiteral("note"));
  s.addRoute("GET", "/api/v2/lover/(\\d+)/note/", withUser(couple, [&db, ourCouple](const Call& call, qint64 me) {
               if (!ourCouple(call, me)) {
                 return forbidden();
               }
               const Window w = window(call);
               // Newest first, with the offset counted from the newest: limit 20 and offset 40
               // give the 41st to the 60th. A note posted between two calls moves the later ones
               // down by one place.
               return Reply::ok(recordsJSON(db.query("SELECT * FROM records WHERE kind = 'note' AND lovers_id = ? AND "
                                                     "deleted = 0 ORDER BY id DESC LIMIT ? OFFSET ?",
                                                     {pathId(call, 0), w.limit, w.offset})));
             }));

  // Comments; a comment on the partner's note leaves the partner a message.
  s.addRoute("POST", "/api/v2/note/(\\d+)/comment/", withUser(couple, [&couple, records](const Call& call, qint64 me) {
               Reply refusal;
               // A note written onto a QR code takes comments as a note does.
               const qint64 noteId = pathId(call, 0);
               // Looks for a note first, and only when there is none tries the id as a "qrnote". A
               // live note of another couple thus ends as forbidden and not as an unsuccessful
               // search for the other kind.
               const auto note = records->find(QStringLiteral("note"), noteId)
                                     ? records->owned(QStringLiteral("note"), noteId, me, refusal)
                                     : records->owned(QStringLiteral("qrnote"), noteId, me, refusal);
               if (!note) {
                 return refusal;
               }
               if (call.param(QStringLiteral("content")).isEmpty()) {
                 return missing("content");
               }
               const qint64 lovers = couple.loversOf(me);
               QJsonObject posted = payload(call);
               // Gives each comment created here the key, as the text "0" when the phone sent
               // none.
               if (!posted.contains(QStringLiteral("comment_to_comment_id"))) {
                 posted.insert(QStringLiteral("comment_to_comment_id"), QStringLiteral("0"));
               }
               // The note's id goes into parent_id, which recordJSON gives back as note_id and
               // commentOf checks against the path.
               const QJsonObject comment = records->create(QStringLiteral("comment"), lovers, me,
                                                           note->value(QStringLiteral("id")).toInteger(), posted);
               const qint64 author = note->value(QStringLiteral("user_id")).toInteger();
               // The message is filed under the note's author, because the message list selects by
               // user_id. When user 5 comments on note 40 of partner 6, the comment has user_id 5
               // and parent 40, and the message has user_id 6 and note_id 40 in its body. A
               // comment on one's own note leaves no message.
               if (author != me) {
                 records->create(QStringLiteral("message"), lovers, author, 0,
                                 QJsonObject{{QStringLiteral("type"), kMessageReply},
                                             {QStringLiteral("note_id"), note->value(QStringLiteral("id"))},
                                             {QStringLiteral("content"), call.param(QStringLiteral("content"))}});
               }
               // Sent whoever wrote the note, so the partner's phone also hears of comments people
               // add to their own notes.
               couple.pushToPartnerOf(me, {{QStringLiteral("t"), kPushComment},
                                           {QStringLiteral("id"), idText(comment)},
                                           {QStringLiteral("nid"), idText(*note)}});
               return Reply::ok(comment);
             }));
  // Finds the comment by the second id in the path and then requires that it belongs to the first.
  // Comment 12 of note 7 asked for as /note/8/comment/12/ is not found, even though the couple
  // owns both.
  const auto commentOf = [records](const Call& call, qint64 me, Reply& refusal) -> std::optional<QJsonObject> {
    auto row = records->owned(QStringLiteral("comment"), pathId(call, 1), me, refusal);
    if (row && row->value(QStringLiteral("parent_id")).toInteger() != pathId(call, 0)) {
      refusal = notFound();
      return std::nullopt;
    }
    return row;
  };
  s.addRoute("GET", "/api/v2/note/(\\d+)/comment/(\\d+)/", withUser(couple, [commentOf](const Call& call, qint64 me) {
               Reply refusal;
               const auto row = commentOf(call, me, refusal);
               return row ? Reply::ok(recordJSON(*row)) : refusal;
             }));
  s.addRoute("PUT", "/api/v2/note/(\\d+)/comment/(\\d+)/",
             withUser(couple, [commentOf, records](const Call& call, qint64 me) {
               Reply refusal;
               const auto row = commentOf(call, me, refusal);
               return row ? Reply::ok(records->update(*row, payload(call))) : refusal;
             }));
  s.addRoute("DELETE", "/api/v2/note/(\\d+)/comment/(\\d+)/",
             withUser(couple, [commentOf, records](const Call& call, qint64 me) {
               Reply refusal;
               const auto row = commentOf(call, me, refusal);
               if (!row) {
                 return refusal;
               }
               // Removes the comment alone; a message it left for the note's author stays, and no
               // push is sent.
               records->remove(*row);
               return Reply::ok(QJsonObject{{QStringLiteral("id"), row->value(QStringLiteral("id"))}});
             }));

  // Anniversaries.
  s.addRoute("POST", "/api/v2/user/(\\d+)/favorite/",
             withUser(couple, [&couple, records, mine](const Call& call, qint64 me) {
               if (!mine(call, me)) {
                 return forbidden();
               }
               // Only creation insists on a date; a later PUT merges whatever fields it is sent.
               if (call.param(QStringLiteral("date")).isEmpty()) {
                 return missing("date");
               }
               const QJsonObject favorite =
                   records->create(QStringLiteral("favorite"), couple.loversOf(me), me, 0, payload(call));
               couple.pushToPartnerOf(me, {{QStringLiteral("t"), kPushFavorite}});
               return Reply::ok(favorite);
             }));
  addSingleRoutes(couple, records, "/api/v2/favorite/(\\d+)/", QStringLiteral("favorite"));
  s.addRoute("GET", "/api/v2/lover/(\\d+)/favorite/", withUser(couple, [&db, ourCouple](const Call& call, qint64 me) {
               if (!ourCouple(call, me)) {
                 return forbidden();
               }
               QJsonArray list;
               // Oldest first and without a window, so the phone gets the complete list in one
               // answer.
               for (const auto& row : db.query("SELECT * FROM records WHERE kind = 'favorite' AND lovers_id = ? AND "
                                               "deleted = 0 ORDER BY id",
                                               {pathId(call, 0)})) {
                 list.append(recordJSON(row));
               }
               return Reply::ok(list);
             }));

  // Messages of the signed-in user: newer than `timestamp`, or the newest `count`.
  s.addRoute("GET", "/api/v3/user/(\\d+)/message/", withUser(couple, [&db, mine](const Call& call, qint64 me) {
               if (!mine(call, me)) {
                 return forbidden();
               }
               const qint64 since = number(call, "timestamp", 0);
               const qint64 count = number(call, "count", 10, 1);
               // In SQLite a LIMIT of -1 means no limit. With a timestamp of 1700000000 and count
               // 10 the phone gets every later message, however many there are; without a
               // timestamp it gets the 10 newest. The comparison is strict, so a message from
               // exactly that second is left out.
               const auto rows = db.query(
                   "SELECT * FROM records WHERE kind = 'message' AND user_id = ? AND deleted = 0 AND "
                   "create_timestamp > ? ORDER BY id DESC LIMIT ?",
                   {me, since, since > 0 ? -1 : count});
               // Each message lands in one of two lists by its type. A missing type reads as -1
               // and not as 0, so such a message goes to the replies instead of passing for a
               // notice.
               QJsonArray list;
               QJsonArray notices;
               for (const auto& row : rows) {
                 QJsonObject item = recordJSON(row);
                 item.insert(QStringLiteral("timestamp"), row.value(QStringLiteral("create_timestamp")));
                 // Only messages that name a note get msg_to_content; the others go out without
                 // it.
                 if (item.contains(QStringLiteral("note_id"))) {
                   // The replied note whole, in the shape the feed reads: the centre shows its kind and text.
                   const auto note = db.queryOne(
                       "SELECT * FROM records WHERE kind = 'note' AND id = ? AND lovers_id = ? AND deleted = 0",
                       {item.value(QStringLiteral("note_id")).toInteger(), row.value(QStringLiteral("lovers_id"))});
                   // The search above finds live notes of kind "note" only. When the note has been
                   // deleted, or the comment was on a "qrnote", the phone gets an object with just
                   // the id.
                   item.insert(QStringLiteral("msg_to_content"),
                               note ? contentJSON(*note)
                                    : QJsonObject{{QStringLiteral("id"), item.value(QStringLiteral("note_id"))}});
                 }
                 (item.value(QStringLiteral("type")).toInt(-1) == kMessageNotice ? notices : list).append(item);
               }
               // The service's shape: replies under "messages", the system's notices under "notices".
               return Reply::ok(QJsonObject{{QStringLiteral("messages"), list}, {QStringLiteral("notices"), notices}});
             }));

  // Cloud settings of a user or of the couple, kept as JSON text.
  s.addRoute("GET", "/api/v2/(user|lover)/(\\d+)/settings/",
             withUser(couple, [&couple, &db](const Call& call, qint64 me) {
               // The first capture is the word from the path and the second the id, hence pathId
               // index 1 here where the other routes use 0.
               const bool user = call.captures.value(0) == QLatin1String("user");
               const qint64 id = pathId(call, 1);
               if (id != (user ? me : couple.loversOf(me))) {
                 return forbidden();
               }
               // Returns the column unchanged, so settings never written come back as "{}" here,
               // not as the "" of the profile.
               const auto row = db.queryOne(
                   user ? "SELECT settings FROM users WHERE id = ?" : "SELECT settings FROM lovers WHERE id = ?", {id});
               return Reply::ok(
                   QJsonObject{{QStringLiteral("settings"), present(row).value(QStringLiteral("settings"))}});
             }));
  s.addRoute(
      "PUT", "/api/v2/(user|lover)/(\\d+)/settings/", withUser(couple, [&couple, &db](const Call& call, qint64 me) {
        const bool user = call.captures.value(0) == QLatin1String("user");
        const qint64 id = pathId(call, 1);
        if (id != (user ? me : couple.loversOf(me))) {
          return forbidden();
        }
        const QString settings = call.param(QStringLiteral("settings"));
        // Only a JSON object is accepted: "[]", "3" and an empty text all get the 400 reply, and
        // nothing is written.
        if (!QJsonDocument::fromJson(settings.toUtf8()).isObject()) {
          return Reply::error(400, CoupleService::kRetBadParameter, QStringLiteral("settings 格式错误"));
        }
        // Replaces the whole text without merging, and keeps it exactly as sent, spacing included.
        // The phone has to send all its settings each time.
        db.change(user ? "UPDATE users SET settings = ? WHERE id = ?" : "UPDATE lovers SET settings = ? WHERE id = ?",
                  {settings, id});
        return Reply::ok(QJsonObject{{QStringLiteral("settings"), settings}});
      }));

  // My position for the partner, and the partner's for me.
  s.addRoute("POST", "/api/v2/location/loverloc/", withUser(couple, [&db](const Call& call, qint64 me) {
               // The path carries no user id; the row is chosen by the access token alone, so
               // callers can set only their own position.
               db.change("UPDATE users SET location = ?, city = ? WHERE id = ?",
                         {call.param(QStringLiteral("location")), call.param(QStringLiteral("city")), me});
               return Reply::ok();
             }));
  s.addRoute("GET", "/api/v2/location/loverloc/", withUser(couple, [&couple, &db](const Call&, qint64 me) {
               const auto lovers =
                   present(db.queryOne("SELECT male_id, female_id FROM lovers WHERE id = ?", {couple.loversOf(me)}));
               const qint64 male = lovers.value(QStringLiteral("male_id")).toInteger();
               const qint64 partner = me == male ? lovers.value(QStringLiteral("female_id")).toInteger() : male;
               // If the partner's row is missing, both values are undefined and the keys are
               // simply absent from the answer.
               const auto row = couple.userRow(partner).value_or(QJsonObject());
               return Reply::ok(QJsonObject{{QStringLiteral("location"), row.value(QStringLiteral("location"))},
                                            {QStringLiteral("city"), row.value(QStringLiteral("city"))}});
             }));
}

}  // namespace standin
