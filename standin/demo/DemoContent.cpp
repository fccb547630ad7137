/*
 * Draws the demo's media into the cloud store and writes the rows of a couple and a community that
 * refer to it. putMedia stores the files under fixed keys; seedCouple and seedCommunity write the
 * same keys into the databases next to a host, so a row has a picture or clip to show only if both
 * halves have run. Times are reckoned back or ahead from the moment passed in, which keeps the
 * story recent. Since hosts are stored within the rows, moveHosts remembers the last ones used and
 * swaps them for new ones on a later run.
 */
#include "standin/demo/DemoContent.h"

#include "standin/cloudstore/CloudStore.h"
#include "standin/common/Database.h"
#include "standin/demo/DemoMedia.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace standin::demo_content {
namespace {

// The one-line JSON text used for the bodies, settings and resources stored here. A host in it
// stands between plain double quotes, which is the form moveHosts searches for.
QString compact(const QJsonObject& object) {
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Seconds since 1970 of a clock time on the day `days` from `today`, in the run's own time zone.
qint64 at(const QDate& today, int days, int hour, int minute = 0) {
  // Steps by calendar days, not by 86400 seconds, so the clock time holds across a change to or
  // from summer time: at(today, -40, 20) is 20:00 forty days ago.
  return QDateTime(today.addDays(days), QTime(hour, minute)).toSecsSinceEpoch();
}

// Host and key stay apart here, so a move to another host changes just the one value. The size is
// the one putMedia draws these keys at.
QJsonObject picture(const QString& host, const QString& key) {
  return QJsonObject{{QStringLiteral("host"), host},
                     {QStringLiteral("path"), key},
                     {QStringLiteral("width"), kPictureWidth},
                     {QStringLiteral("height"), kPictureHeight}};
}

// Points at string literals and owns nothing. The name is UTF-8, while the coordinate is plain
// ASCII and is read as Latin-1.
struct Place {
  // Latitude, a colon, then longitude, as text with six decimals.
  const char* coordinate;
  const char* name;
};

// A note in the service's shape: media under "resource", mood and place under "extra", and the place also at
// the top, where the synchronisation's readers look for it.
QJsonObject note(qint64 owner, qint64 when, int resourceType, const QJsonObject& resource, int mood,
                 const Place* place = nullptr) {
  // The mood is written twice, here and at the top of the body.
  QJsonObject extra{{QStringLiteral("emotion"), mood}};
  QJsonObject body{{QStringLiteral("resource_type"), resourceType},
                   {QStringLiteral("type"), 10},
                   {QStringLiteral("status"), 1},
                   {QStringLiteral("emotion"), mood},
                   {QStringLiteral("owner_user_id"), owner},
                   {QStringLiteral("event_happen_datetime"), when},
                   {QStringLiteral("resource"), resource}};
  if (place) {
    // Writes the same place into both objects while extra still stands alone.
    for (QJsonObject* target : {&extra, &body}) {
      target->insert(QStringLiteral("location"), QString::fromLatin1(place->coordinate));
      target->insert(QStringLiteral("location_name"), QString::fromUtf8(place->name));
    }
  }
  // insert() stores extra as it is at this moment, so this has to follow the loop: a place added
  // to extra afterwards would not reach the body.
  body.insert(QStringLiteral("extra"), extra);
  return body;
}

// Adds one row of any kind and returns its id, which the comments later use as their parent. A
// parent of 0 means the record hangs under nothing. The one time serves as both creation and last
// update, so the record looks never edited.
qint64 insertRecord(Database& db, const char* kind, const Ids& ids, qint64 owner, qint64 parent,
                    const QJsonObject& body, qint64 when) {
  return db.insert(
      "INSERT INTO records(kind, lovers_id, user_id, parent_id, body, create_timestamp, last_update_timestamp) "
      "VALUES(?, ?, ?, ?, ?, ?, ?)",
      {QString::fromLatin1(kind), ids.loversId, owner, parent, compact(body), when, when});
}

// The note's id goes into the row's parent column, while the comment being answered goes into the
// body, as text. A toComment of 0 is a comment on the note itself.
void comment(Database& db, const Ids& ids, qint64 owner, qint64 noteId, const QString& text, qint64 when,
             qint64 toComment = 0) {
  insertRecord(db, "comment", ids, owner, noteId,
               QJsonObject{{QStringLiteral("content"), text},
                           {QStringLiteral("comment_to_comment_id"), QString::number(toComment)}},
               when);
}

// Chat times are in milliseconds, unlike the seconds used for records, so callers multiply by
// 1000. User ids are written as text. The index makes the message id (3 gives demo-3) and so must
// differ from line to line.
QJsonObject chatLine(int index, qint64 from, qint64 to, qint64 whenMs, const QJsonObject& body) {
  return QJsonObject{{QStringLiteral("msgid"), QStringLiteral("demo-%1").arg(index)},
                     {QStringLiteral("timestamp"), whenMs},
                     {QStringLiteral("from"), QString::number(from)},
                     {QStringLiteral("to"), QString::number(to)},
                     {QStringLiteral("body"), body}};
}

}  // namespace

// Returns false when the voice or the video cannot be made, with the error pointer handed on to
// the maker. What was stored before that point stays in the store.
bool putMedia(CloudStore& store, QString* error) {
  for (int i = 0; i < kPictureKeys.size(); ++i) {
    store.putObject(CloudStore::kNoteBucket, kPictureKeys[i],
                    demo_media::jpeg(demo_media::picture(i, kPictureWidth, kPictureHeight)),
                    QStringLiteral("image/jpeg"));
  }
  for (int i = 0; i < kCommunityPictureKeys.size(); ++i) {
    // Banners are wide strips; the trees' pictures are the scenes again, in other lights.
    const bool banner = kCommunityPictureKeys[i].startsWith(QLatin1String("banner/"));
    // The scenes start two further on than in the note bucket, so the first key here gets the
    // scene of kPictureKeys[2]. Only a banner departs from the usual size, at 750 by 300.
    store.putObject(
        CloudStore::kCommunityBucket, kCommunityPictureKeys[i],
        demo_media::jpeg(demo_media::picture(i + 2, banner ? 750 : kPictureWidth, banner ? 300 : kPictureHeight)),
        QStringLiteral("image/jpeg"));
  }
  // Square pictures for the groves. The order counts: seedCommunity gives key i to the grove with
  // id i + 1.
  for (int i = 0; i < kGroveKeys.size(); ++i) {
    store.putObject(CloudStore::kCommunityBucket, kGroveKeys[i],
                    demo_media::jpeg(demo_media::picture(i + 3, kAvatarSide, kAvatarSide)), QStringLiteral("image/jpeg"));
  }
  // The flag is true for the women, at positions 1 and 2. The order must match the users array in
  // seedCommunity, which hands the keys out by position.
  for (int i = 0; i < kCommunityAvatarKeys.size(); ++i) {
    // Him, her, then the gardeners: a woman and a man.
    store.putObject(CloudStore::kCommunityBucket, kCommunityAvatarKeys[i],
                    demo_media::jpeg(demo_media::portrait(i + 1, kAvatarSide, i == 1 || i == 2)),
                    QStringLiteral("image/jpeg"));
  }
  // Key 0 is his and key 1 hers, as seedCouple assigns them. He gets portrait 1, the same number
  // as his community avatar, and she gets portrait 0.
  for (int i = 0; i < kAvatarKeys.size(); ++i) {
    store.putObject(CloudStore::kNoteBucket, kAvatarKeys[i],
                    demo_media::jpeg(demo_media::portrait(i == 0 ? 1 : 0, kAvatarSide, i == 1)),
                    QStringLiteral("image/jpeg"));
  }
  // Drawn with the same number, side and flag as the community avatar at position 2.
  store.putObject(CloudStore::kNoteBucket, kSocialHeadKey,
                  demo_media::jpeg(demo_media::portrait(3, kAvatarSide, true)), QStringLiteral("image/jpeg"));
  // seedCouple names this key in the couple's settings as the cover photo.
  store.putObject(CloudStore::kNoteBucket, kGroupPhotoKey,
                  demo_media::jpeg(demo_media::couple(2, kPictureWidth, kPictureHeight)), QStringLiteral("image/jpeg"));
  // The same kVoiceSeconds is written as the length in the voice note and the chat line, so the
  // clip and the length shown agree.
  const QByteArray voice = demo_media::voice(kVoiceSeconds, false, error);
  if (voice.isEmpty()) return false;
  // Served with the type the program declares when it uploads a voice clip, as the real store keeps it.
  store.putObject(CloudStore::kNoteBucket, kVoiceKey, voice, QStringLiteral("audio/m4a"));
  // Made last. A failure here leaves the pictures and the voice stored but still reports false.
  const QByteArray video = demo_media::video(1, kVideoSeconds, kVideoSide, error);
  if (video.isEmpty()) return false;
  store.putObject(CloudStore::kNoteBucket, kVideoKey, video, QStringLiteral("video/mp4"));
  return true;
}

void seedCouple(Database& db, const Ids& ids, const QString& host, const QDateTime& now) {
  const QDate today = now.date();
  const qint64 him = ids.maleId;
  const qint64 her = ids.femaleId;
  // The resource of a plain text note, resource type 1.
  const auto text = [](const char* content) {
    return QJsonObject{{QStringLiteral("content"), QString::fromUtf8(content)}};
  };
  // Takes the resource by value and returns the copy with its words added, so a fresh picture()
  // can be passed straight in.
  const auto described = [](QJsonObject resource, const char* description) {
    resource.insert(QStringLiteral("description"), QString::fromUtf8(description));
    return resource;
  };
  // The first weeks, oldest first.
  const QString mention = QStringLiteral("@<uid:%1,nick:小暖>").arg(her);
  // The id is kept for the comment and message further down. The mention is markup within the text
  // that carries her user id: with id 7 it reads @<uid:7,nick:小暖>.
  const qint64 firstFilm = insertRecord(
      db, "note", ids, him, 0,
      note(him, at(today, -40, 20), 1,
           QJsonObject{{QStringLiteral("content"),
                        QStringLiteral("第一次一起看电影[/微笑]，%1 笑得比电影还好看[/爱心]").arg(mention)}},
           1),
      at(today, -40, 20));
  // A single picture is itself the resource of a type 2 note, with the description beside its host
  // and path.
  insertRecord(
      db, "note", ids, her, 0,
      note(her, at(today, -35, 12, 30), 2, described(picture(host, kPictureKeys[0]), "他做的番茄炒蛋，咸了一点"), 2),
      at(today, -35, 12, 30));
  insertRecord(db, "note", ids, him, 0,
               note(him, at(today, -30, 22), 3,
                    QJsonObject{{QStringLiteral("host"), host},
                                {QStringLiteral("path"), kVoiceKey},
                                {QStringLiteral("length"), kVoiceSeconds},
                                {QStringLiteral("description"), QStringLiteral("给你哼的晚安曲")}},
                    1),
               at(today, -30, 22));
  QJsonArray nine;
  // Takes keys 1 to 9. Key 0 went to the note above, key 10 goes to the chat and key 11 to the
  // breakfast, so kPictureKeys needs at least twelve entries.
  for (int i = 1; i <= 9; ++i) nine.append(picture(host, kPictureKeys[i]));
  const Place seaside{"30.245800:120.155000", "西湖 · 断桥"};
  // Several pictures make a type 5 note, with the list under "images" and one description for them
  // all. The id is kept, as two comments hang on this note.
  const qint64 trip =
      insertRecord(db, "note", ids, her, 0,
                   note(her, at(today, -24, 16), 5,
                        QJsonObject{{QStringLiteral("images"), nine},
                                    {QStringLiteral("description"), QStringLiteral("周末去西湖，九张都舍不得删")}},
                        1, &seaside),
                   at(today, -24, 16));
  insertRecord(db, "note", ids, him, 0,
               note(him, at(today, -20, 18), 4,
                    QJsonObject{{QStringLiteral("host"), host},
                                {QStringLiteral("path"), kVideoKey},
                                {QStringLiteral("width"), kVideoSide},
                                {QStringLiteral("height"), kVideoSide},
                                {QStringLiteral("length"), kVideoSeconds},
                                {QStringLiteral("description"), QStringLiteral("湖边的风")}},
                    3),
               at(today, -20, 18));
  // The same point and name as the location line in the saved chat below.
  const Place cafe{"31.230400:121.473700", "街角的咖啡馆"};
  insertRecord(db, "note", ids, her, 0, note(her, at(today, -16, 15), 1, text("下雨天，等他下班。想去海边。"), 4, &cafe),
               at(today, -16, 15));
  // A stretch of chat saved as a note, every kind of line in it.
  const qint64 saved = at(today, -12, 21);
  // The lines run from 600 to 420 seconds before the note's own time, that is from 20:50 to 20:53
  // for a note saved at 21:00, so the chat lies wholly before the moment it was saved.
  QJsonArray lines;
  lines.append(chatLine(0, him, her, (saved - 600) * 1000,
                        {{QStringLiteral("type"), 1}, {QStringLiteral("msg"), QStringLiteral("明天见面吗？[/害羞]")}}));
  lines.append(chatLine(1, her, him, (saved - 560) * 1000,
                        {{QStringLiteral("type"), 1}, {QStringLiteral("msg"), QStringLiteral("好呀，老地方。")}}));
  // A chat line holds a full address where a note keeps host and key apart. This is why moveHosts
  // also looks for the host between slashes.
  lines.append(chatLine(2, her, him, (saved - 540) * 1000,
                        {{QStringLiteral("type"), 2},
                         {QStringLiteral("url"), QStringLiteral("http://%1/%2").arg(host, kPictureKeys[10])},
                         {QStringLiteral("width"), kPictureWidth},
                         {QStringLiteral("heigth"), kPictureHeight}}));
  lines.append(chatLine(3, him, her, (saved - 500) * 1000,
                        {{QStringLiteral("type"), 5},
                         {QStringLiteral("url"), QStringLiteral("http://%1/%2").arg(host, kVoiceKey)},
                         {QStringLiteral("length"), kVoiceSeconds}}));
  lines.append(chatLine(4, her, him, (saved - 460) * 1000,
                        {{QStringLiteral("type"), 4},
                         {QStringLiteral("addr"), QStringLiteral("街角的咖啡馆")},
                         {QStringLiteral("lat"), 31.2304},
                         {QStringLiteral("lng"), 121.4737}}));
  // The plan is for 15:00 on day -11, the day after the chat, which fits the "明天" in its first
  // line.
  lines.append(chatLine(5, him, her, (saved - 420) * 1000,
                        {{QStringLiteral("type"), 7},
                         {QStringLiteral("dating_theme"), QStringLiteral("1,3")},
                         {QStringLiteral("dating_time"), at(today, -11, 15)},
                         {QStringLiteral("dating_place"), QStringLiteral("街角的咖啡馆")},
                         {QStringLiteral("dating_remark"), QStringLiteral("带上相机")},
                         {QStringLiteral("dating_status"), 2}}));
  insertRecord(db, "note", ids, him, 0, note(him, saved, 6, QJsonObject{{QStringLiteral("messages"), lines}}, 0),
               saved);
  // The QR note he left on a card for her, saved into their notes.
  const QJsonObject qrText{{QStringLiteral("content"), QStringLiteral("扫到这里的你，今天也要开心。")}};
  // Built apart from the insert, because the code has to be in the body before the body is turned
  // into text.
  QJsonObject qrNote = note(him, at(today, -7, 9), 1, qrText, 1);
  qrNote.insert(QStringLiteral("code"), kQRNoteCode);
  insertRecord(db, "note", ids, him, 0, qrNote, at(today, -7, 9));
  // The same words are stored a second time under the code, so the code leads to them without the
  // note. A row that already has this code is kept as it is.
  db.change("INSERT OR IGNORE INTO qrnotes(code, body) VALUES(?, ?)",
            {kQRNoteCode, compact(QJsonObject{{QStringLiteral("content"), qrText.value(QStringLiteral("content"))},
                                              {QStringLiteral("resource_type"), 1},
                                              {QStringLiteral("user_id"), him},
                                              {QStringLiteral("code"), kQRNoteCode}})});
  // Ties the code to the couple and to him as its writer, with the note's own time as the time of
  // creation.
  db.change("INSERT OR IGNORE INTO qrnote_codes(code, lovers_id, user_id, level, created) VALUES(?, ?, ?, 0, ?)",
            {kQRNoteCode, ids.loversId, him, at(today, -7, 9)});
  insertRecord(db, "note", ids, her, 0, note(her, at(today, -3, 23), 1, text("吵架了，不想说话。"), 5),
               at(today, -3, 23));
  // Today's breakfast and its comment stay behind the run's start however early it is: a comment from the future
  // hides every later one, since a note's comments are asked for by what is newer than the last one shown.
  const auto beforeNow = [&](int hour, qint64 lead) {
    // Takes the planned hour or lead seconds before now, whichever is earlier, but never earlier
    // than midnight. With a lead of 120, a run at 10:00 gives 08:00 and a run at 07:00 gives
    // 06:58; a run at 00:01 would give 23:59 the day before and is lifted to 00:00.
    return std::max(at(today, 0, 0), std::min(at(today, 0, hour), now.toSecsSinceEpoch() - lead));
  };
  const qint64 breakfast = beforeNow(8, 120);
  // The later hour and the shorter lead keep the comment from coming before the breakfast it is
  // about. Just after midnight both may fall on 00:00.
  const qint64 breakfastComment = beforeNow(9, 60);
  const qint64 todayNote =
      insertRecord(db, "note", ids, her, 0,
                   note(her, breakfast, 2, described(picture(host, kPictureKeys[11]), "今天的早餐，和你一起"), 1),
                   breakfast);

  // Each comment also tells the note's owner in the notification centre, as the service does.
  const auto replied = [&](qint64 owner, qint64 noteId, const QString& words, qint64 when) {
    // The row's user is the one who is told, not the one who wrote. The note's id sits in the
    // body, as the row itself has no parent.
    insertRecord(db, "message", ids, owner, 0,
                 QJsonObject{{QStringLiteral("type"), 2}, {QStringLiteral("content"), words}, {QStringLiteral("note_id"), noteId}},
                 when);
  };
  // A comment and its message are separate rows, so each pair is given the same words and the same
  // time.
  comment(db, ids, her, firstFilm, QStringLiteral("下次换我请你看[/亲亲]"), at(today, -40, 22));
  replied(him, firstFilm, QStringLiteral("下次换我请你看[/亲亲]"), at(today, -40, 22));
  comment(db, ids, him, trip, QStringLiteral("第五张最好看"), at(today, -24, 20));
  replied(her, trip, QStringLiteral("第五张最好看"), at(today, -24, 20));
  // comment() returns no id, so the newest comment is looked up. This must stay directly behind
  // the comment it means: with another inserted in between, her answer would be tied to the wrong
  // one.
  const qint64 question =
      db.queryOne("SELECT MAX(id) AS id FROM records WHERE kind = 'comment'")->value(QStringLiteral("id")).toInteger();
  comment(db, ids, her, trip, QStringLiteral("那张我闭眼了！"), at(today, -24, 21), question);
  // This message goes to him although the note is hers, because her comment answers his.
  replied(him, trip, QStringLiteral("那张我闭眼了！"), at(today, -24, 21));
  comment(db, ids, him, todayNote, QStringLiteral("明天我来做"), breakfastComment);
  replied(her, todayNote, QStringLiteral("明天我来做"), breakfastComment);

  // Anniversaries: the first day, yearly, and the first date, every hundred days.
  const auto anniversary = [&](qint64 owner, int days, int type, const char* description) {
    // The record is dated noon of the anniversary day itself, so it seems to have been added on
    // that day.
    insertRecord(db, "favorite", ids, owner, 0,
                 QJsonObject{{QStringLiteral("date"), today.addDays(days).toString(QStringLiteral("yyyy-MM-dd"))},
                             {QStringLiteral("type"), type},
                             {QStringLiteral("description"), QString::fromUtf8(description)},
                             {QStringLiteral("status"), 1},
                             {QStringLiteral("owner_user_id"), owner}},
                 at(today, days, 12));
  };
  anniversary(him, -40, 53, "在一起");
  anniversary(her, -33, 52, "第一次约会");

  // Date plans: one ahead, one passed without its memory, one passed with words and pictures.
  const auto dating = [&](qint64 owner, int days, const char* theme, const char* address, const char* remark,
                          const char* content, const QJsonArray& images) {
    // The plan is made at 20:00 on the evening before the date, or yesterday for a date still
    // ahead: day -9 gives -10, and day 5 gives min(5, 0) - 1 = -1. No plan therefore has a
    // creation time in the future.
    insertRecord(db, "dating", ids, owner, 0,
                 QJsonObject{{QStringLiteral("theme"), QString::fromLatin1(theme)},
                             {QStringLiteral("dating_time"), at(today, days, 15)},
                             {QStringLiteral("address"), QString::fromUtf8(address)},
                             {QStringLiteral("remark"), QString::fromUtf8(remark)},
                             {QStringLiteral("content"), QString::fromUtf8(content)},
                             {QStringLiteral("images"), images}},
                 at(today, std::min(days, 0) - 1, 20));
  };
  dating(her, 5, "1,3", "新开的电影院", "记得买爆米花", "", {});
  dating(him, -9, "2", "街角的咖啡馆", "带上相机", "", {});
  // Falls on the day of the trip note and reuses two of its nine pictures.
  dating(her, -24, "4", "西湖", "穿舒服的鞋", "走了两万步，脚疼但很开心。",
         QJsonArray{picture(host, kPictureKeys[3]), picture(host, kPictureKeys[5])});

  // Replaces the settings as a whole. The cover photo is compacted on its own first and so becomes
  // a JSON text within the JSON, with its quotes escaped; a reader has to parse twice. The date
  // agrees with the "在一起" anniversary, 40 days back.
  db.change("UPDATE lovers SET fell_in_love_date = ?, settings = ? WHERE id = ?",
            {today.addDays(-40).toString(QStringLiteral("yyyy-MM-dd")),
             compact(QJsonObject{{QStringLiteral("group_photo"), compact(picture(host, kGroupPhotoKey))},
                                 {QStringLiteral("declaration"), QStringLiteral("一起看遍四季，慢慢变老")}}),
             ids.loversId});
  for (const auto& [user, key] : {std::pair{him, kAvatarKeys[0]}, std::pair{her, kAvatarKeys[1]}}) {
    // Avatars of the couple's users live in separate columns, not in JSON, so moveHosts can
    // compare the host directly.
    db.change("UPDATE users SET avatar_host = ?, avatar_path = ?, avatar_width = ?, avatar_height = ? WHERE id = ?",
              {host, key, kAvatarSide, kAvatarSide, user});
  }
  // Both birthdays ahead within the month, so the memories count down to them.
  db.change("UPDATE users SET birthday = ? WHERE id = ?",
            {QDate(1996, 1, 1).addDays(today.addDays(12).dayOfYear() - 1).toString(QStringLiteral("yyyy-MM-dd")), him});
  db.change("UPDATE users SET birthday = ? WHERE id = ?",
            {QDate(1997, 1, 1).addDays(today.addDays(26).dayOfYear() - 1).toString(QStringLiteral("yyyy-MM-dd")), her});
}

// Here host is the community bucket's and now is in seconds. Trees and buds are inserted afresh by
// each call, while the updates below fill only fields that are still empty.
void seedCommunity(Database& db, const Ids& ids, const QString& host, qint64 now) {
  const auto image = [&host](const QString& key) {
    return QJsonObject{{QStringLiteral("host"), host},
                       {QStringLiteral("path"), key},
                       {QStringLiteral("width"), kPictureWidth},
                       {QStringLiteral("height"), kPictureHeight}};
  };
  // In these tables type 1 is a bare picture and type 2 a list under "images". The notes above
  // number them differently, with 2 for one picture and 5 for several.
  const QString one = compact(image(kCommunityPictureKeys[0]));
  const QString two = compact(QJsonObject{
      {QStringLiteral("images"), QJsonArray{image(kCommunityPictureKeys[1]), image(kCommunityPictureKeys[2])}}});
  // The last reply, 1200 seconds ago, has to match the newest of the two buds below. The id is
  // kept because both buds point to it.
  const qint64 tree = db.insert(
      "INSERT INTO trees(block_id, user_id, title, content, resource_type, resource, create_timestamp, "
      "last_reply_timestamp, recommend_timestamp) VALUES(3, ?, ?, ?, 2, ?, ?, ?, ?)",
      {ids.communityWoman, QStringLiteral("在一起第四十天"),
       QStringLiteral("去了西湖，拍了好多照片，挑两张给大家看看。"), two, now - 5400, now - 1200, now - 5000});
  db.insert(
      "INSERT INTO buds(post_id, user_id, content, resource_type, resource, level, at_lover, create_timestamp) "
      "VALUES(?, ?, ?, 1, ?, 1, 1, ?)",
      {tree, ids.communityMan, QStringLiteral("补一张我拍的"), one, now - 1800});
  // Written by user 1, which must exist already, and without a picture. Its time is the one given
  // as the tree's last reply.
  db.insert("INSERT INTO buds(post_id, user_id, content, level, create_timestamp) VALUES(?, 1, ?, 2, ?)",
            {tree, QStringLiteral("好美，羡慕"), now - 1200});
  // Nobody has answered this tree, so its last reply is set to its own creation time.
  db.insert(
      "INSERT INTO trees(block_id, user_id, title, content, resource_type, resource, create_timestamp, "
      "last_reply_timestamp) VALUES(1, ?, ?, ?, 1, ?, ?, ?)",
      {ids.communityMan, QStringLiteral("第一次做饭给她吃"), QStringLiteral("番茄炒蛋咸了，她还是吃完了。"), one,
       now - 9000, now - 9000});
  // Fills only hosts that are still empty. A host filled by an earlier run is changed by
  // moveHosts, not here.
  db.change("UPDATE banners SET image_host = ? WHERE image_host = ''", {host});
  for (int i = 0; i < kGroveKeys.size(); ++i) {
    // Groves are numbered from 1 and the keys from 0. One that already has a picture keeps it.
    db.change("UPDATE groves SET head_pic_host = ?, head_pic_path = ? WHERE id = ? AND head_pic_path = ''",
              {host, kGroveKeys[i], i + 1});
  }
  // In the order of kCommunityAvatarKeys: him, her, then the two gardeners with ids 1 and 2. The
  // loop indexes this array by key, so a fifth key would need a fifth user here.
  const qint64 users[] = {ids.communityMan, ids.communityWoman, 1, 2};
  for (int i = 0; i < kCommunityAvatarKeys.size(); ++i) {
    // image() fills in the size of a full picture, and the next two lines overwrite it with the
    // side at which avatars are drawn.
    QJsonObject avatar = image(kCommunityAvatarKeys[i]);
    avatar.insert(QStringLiteral("width"), kAvatarSide);
    avatar.insert(QStringLiteral("height"), kAvatarSide);
    db.change("UPDATE users SET avatar = ? WHERE id = ? AND avatar = ''", {compact(avatar), users[i]});
  }
}

// Compares the hosts recorded by the last run with today's and rewrites the stored ones if they
// differ. The first run finds none recorded and rewrites nothing. The couple's rows are limited to
// loversId, while the community's tables are searched whole.
void moveHosts(Database& couple, Database& community, qint64 loversId, const QString& noteHost,
               const QString& communityHost) {
  couple.exec("CREATE TABLE IF NOT EXISTS demo_hosts(bucket TEXT PRIMARY KEY, host TEXT)");
  // No row and an empty host both come back as an empty string, which the checks below take as
  // nothing to move.
  const auto previous = [&couple](const QString& bucket) {
    const auto row = couple.queryOne("SELECT host FROM demo_hosts WHERE bucket = ?", {bucket});
    return row ? row->value(QStringLiteral("host")).toString() : QString();
  };
  const QString oldNote = previous(CloudStore::kNoteBucket);
  const QString oldCommunity = previous(CloudStore::kCommunityBucket);
  // Quoted, so one host's text inside another's never matches.
  const auto quoted = [](const QString& host) { return QStringLiteral("\"%1\"").arg(host); };
  // The slashes on both sides bound the host just as the quotes do: one ending in :80 is not found
  // within one ending in :8080.
  const auto inUrl = [](const QString& host) { return QStringLiteral("//%1/").arg(host); };
  if (!oldNote.isEmpty() && oldNote != noteHost) {
    // Two passes, since a body can hold the host as a JSON value, as in pictures, and inside an
    // address, as in chat lines.
    for (const auto& [from, to] :
         {std::pair{quoted(oldNote), quoted(noteHost)}, std::pair{inUrl(oldNote), inUrl(noteHost)}}) {
      // The instr() test leaves out records without the old host. Triggers log each change to this
      // table, so an update of all rows would send untouched records through the synchronisation
      // again.
      couple.change("UPDATE records SET body = replace(body, ?, ?) WHERE lovers_id = ? AND instr(body, ?) > 0",
                    {from, to, loversId, from});
    }
  }
  if (!oldNote.isEmpty() && oldNote != noteHost) {
    // The column holds the host alone, so a plain comparison is enough.
    couple.change("UPDATE users SET avatar_host = ? WHERE lovers_id = ? AND avatar_host = ?", {noteHost, loversId, oldNote});
    // The cover photo is a JSON text inside the couple's settings.
    if (const auto row = couple.queryOne("SELECT settings FROM lovers WHERE id = ?", {loversId})) {
      // The replacement used for records would miss this host, because the quotes around it are
      // escaped in the stored text. Both layers are parsed instead. Text that does not parse gives
      // an empty object, which fails the comparison below and leaves the row as it was.
      QJsonObject settings =
          QJsonDocument::fromJson(row->value(QStringLiteral("settings")).toString().toUtf8()).object();
      QJsonObject photo =
          QJsonDocument::fromJson(settings.value(QStringLiteral("group_photo")).toString().toUtf8()).object();
      // A cover photo on some other host is left alone.
      if (photo.value(QStringLiteral("host")).toString() == oldNote) {
        photo.insert(QStringLiteral("host"), noteHost);
        // The changed photo is put back as text, the form it was read in, and the other settings,
        // such as the declaration, are carried over.
        settings.insert(QStringLiteral("group_photo"), compact(photo));
        couple.change("UPDATE lovers SET settings = ? WHERE id = ?", {compact(settings), loversId});
      }
    }
  }
  if (!oldCommunity.isEmpty() && oldCommunity != communityHost) {
    // The quoted form is enough here, as the seeded resources keep the host as a value of its own
    // and hold no full addresses.
    community.change("UPDATE trees SET resource = replace(resource, ?, ?) WHERE instr(resource, ?) > 0",
                     {quoted(oldCommunity), quoted(communityHost), quoted(oldCommunity)});
    community.change("UPDATE buds SET resource = replace(resource, ?, ?) WHERE instr(resource, ?) > 0",
                     {quoted(oldCommunity), quoted(communityHost), quoted(oldCommunity)});
    // Banners and groves keep the host in a column of its own, so these are whole-value swaps.
    community.change("UPDATE banners SET image_host = ? WHERE image_host = ?", {communityHost, oldCommunity});
    community.change("UPDATE groves SET head_pic_host = ? WHERE head_pic_host = ?", {communityHost, oldCommunity});
    community.change("UPDATE users SET avatar = replace(avatar, ?, ?) WHERE instr(avatar, ?) > 0",
                     {quoted(oldCommunity), quoted(communityHost), quoted(oldCommunity)});
  }
  // Comes after the rewriting and runs even when nothing moved. Recorded any earlier, a run that
  // broke off halfway would leave old hosts behind that the next run no longer looks for.
  couple.change("INSERT OR REPLACE INTO demo_hosts(bucket, host) VALUES(?, ?), (?, ?)",
                {CloudStore::kNoteBucket, noteHost, CloudStore::kCommunityBucket, communityHost});
  // The service's printed codes of a clip and a voice answer with the demo's own.
  couple.change("UPDATE qrcode_targets SET href = ? WHERE code = 'demovideo'",
                {QStringLiteral("http://%1/%2").arg(noteHost, kVideoKey)});
  couple.change(
      "INSERT OR REPLACE INTO qrcode_targets(code, kind, res_type, href) VALUES('demovoice', 'resource', 3, ?)",
      {QStringLiteral("http://%1/%2").arg(noteHost, kVoiceKey)});
}

}  // namespace standin::demo_content
