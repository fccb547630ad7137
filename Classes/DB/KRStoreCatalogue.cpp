#include "Classes/DB/KRStoreCatalogue.h"

namespace KRStoreCatalogue {
namespace {

KRStoreConstraint make(const char* text, fnd::SqlitePositionalParameters values = {}) {
  return {QString::fromUtf8(text), std::move(values)};
}

QString birdTypes(KRBirdList list) {
  switch (list) {
    case KRBirdList::Buds:
      return QStringLiteral("type = 1");
    case KRBirdList::Replies:
      return QStringLiteral("(type = 2 or type = 3)");
    case KRBirdList::Notices:
      return QStringLiteral("(type = 100 or type = 1000)");
  }
  return QStringLiteral("type = 1");
}

// The book plug-in under both of its titles.
const QString kBook = QStringLiteral("晴川手札");
const QString kBookAlt = QStringLiteral("晴川手札书");

}  // namespace

QString containsPattern(const QString& text) {
  QString escaped;
  escaped.reserve(text.size() + 2);
  for (const QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) {
      escaped += QLatin1Char('\\');
    }
    escaped += c;
  }
  return QLatin1Char('%') + escaped + QLatin1Char('%');
}

KRStoreConstraint noteById(const QJsonValue& noteId) { return make("where id = ?", {noteId}); }

KRStoreConstraint memoryNotesOfDay(std::int64_t dayStart, std::int64_t nextDayStart, int limit) {
  return make(
      "where (status<20 or status>=30) and event_happen_datetime>=? and event_happen_datetime<? order by "
      "event_happen_datetime desc limit ?",
      {static_cast<long long>(dayStart), static_cast<long long>(nextDayStart), limit});
}

KRStoreConstraint memoryNotesOfDayBefore(std::int64_t dayStart, std::int64_t lastShownTime, int limit) {
  return make(
      "where (status<20 or status>=30) and event_happen_datetime>? and event_happen_datetime<? order by "
      "event_happen_datetime desc limit ?",
      {static_cast<long long>(dayStart), static_cast<long long>(lastShownTime), limit});
}

KRStoreConstraint memoryNoteCountOfDay(std::int64_t dayStart, std::int64_t nextDayStart) {
  return make("where (status<20 or status>=30) and event_happen_datetime>=? and event_happen_datetime<?",
              {static_cast<long long>(dayStart), static_cast<long long>(nextDayStart)});
}

// Ties in time go by id, so that pages of the search neither repeat nor skip a note.
KRStoreConstraint memorySearch(const QString& text, int page) {
  return make("where content LIKE ? ESCAPE '\\' order by event_happen_datetime desc, id desc limit ?,?",
              {containsPattern(text), page * 10, 10});
}

KRStoreConstraint albumNotes() {
  return make("where resource_type = 2 or resource_type = 5 order by event_happen_datetime desc, id desc");
}

KRStoreConstraint memoryDayPage(std::int64_t dayStart, std::int64_t nextDayStart, int limit) {
  return make(
      "where (status<20 or status>=30) and event_happen_datetime>=? and event_happen_datetime<? order by "
      "event_happen_datetime desc, id desc limit ?",
      {static_cast<long long>(dayStart), static_cast<long long>(nextDayStart), limit});
}

KRStoreConstraint memoryDayPageAfter(std::int64_t dayStart, std::int64_t lastTime, std::int64_t lastId, int limit) {
  return make(
      "where (status<20 or status>=30) and event_happen_datetime>=?1 and (event_happen_datetime<?2 or "
      "(event_happen_datetime=?2 and id<?3)) order by event_happen_datetime desc, id desc limit ?4",
      {static_cast<long long>(dayStart), static_cast<long long>(lastTime), static_cast<long long>(lastId), limit});
}

KRStoreConstraint notesAfterId(std::int64_t lastId) {
  return make("where id > ? order by id asc limit 1000", {static_cast<long long>(lastId)});
}

KRStoreConstraint notesOfDay(std::int64_t dayStart, std::int64_t nextDayStart) {
  return make("where event_happen_datetime >= ? and event_happen_datetime < ?",
              {static_cast<long long>(dayStart), static_cast<long long>(nextDayStart)});
}

KRStoreConstraint notesUpToStoredId(std::int64_t noteId) {
  return make("where id <= ?1 and exists (select 1 from note where id = ?1)", {static_cast<long long>(noteId)});
}

KRStoreConstraint favoriteOfDay(int day) { return make("where (status<20 or status>=30) and date = ?", {day}); }
KRStoreConstraint liveFavorites() { return make("where (status<20 or status>=30)"); }
KRStoreConstraint favoriteById(const QJsonValue& favoriteId) { return make("where id = ?", {favoriteId}); }
KRStoreConstraint favoritesOfDate(int day) { return make("where date = ?", {day}); }

KRStoreConstraint unreadMessagesOfType(int type) {
  return make("where message_type = ? and is_read = 0 order by create_timestamp desc", {type});
}
KRStoreConstraint messagesOfType(int type) { return make("where message_type = ? ", {type}); }
KRStoreConstraint liveMessagesOfType(int type, std::int64_t now) {
  return make("where message_type = ? and expires > ? order by create_timestamp desc",
              {type, static_cast<long long>(now)});
}
KRStoreConstraint newestMessageOfType(int type) {
  return make("where message_type = ? order by create_timestamp desc limit 1", {type});
}
KRStoreConstraint messagesOfTypeUnreadFirst(int type) {
  return make("where message_type = ? order by is_read asc ,create_timestamp desc", {type});
}
KRStoreConstraint unreadMessagesOfTypes(int type, int otherType) {
  return make("where (message_type = ? or message_type = ?) and is_read = 0", {type, otherType});
}
KRStoreConstraint unreadLiveMessagesOfTypes(int type, int otherType, std::int64_t now) {
  return make("where (message_type = ? or message_type = ?) and expires > ? and is_read = 0",
              {type, otherType, static_cast<long long>(now)});
}
KRStoreConstraint messageOfTypeWithMessageId(int type, const QJsonValue& messageId) {
  return make("where message_type = ? and message_id=?", {type, messageId});
}
KRStoreConstraint messageWithMessageId(const QJsonValue& messageId) {
  return make("where message_id = ?", {messageId});
}
KRStoreConstraint markRepliesToNoteRead(const QJsonValue& noteId) {
  return make("set is_read=1 where msg_to_content_id=?", {noteId});
}
KRStoreConstraint markReadByRecord(const QJsonValue& recordId, const QJsonValue& type) {
  return make("set is_read=1 where msg_to_content_id=? and message_type=?", {recordId, type});
}
KRStoreConstraint markReadByMessageId(const QJsonValue& messageId, const QJsonValue& type) {
  return make("set is_read=1 where message_id=? and message_type=?", {messageId, type});
}
KRStoreConstraint markReadByTypeAndMessageId(const QJsonValue& type, const QJsonValue& messageId) {
  return make("set is_read=1 where message_type=? and message_id=?", {type, messageId});
}
KRStoreConstraint messagesOfTypeToDelete(int type) { return make("where message_type = ?", {type}); }

KRStoreConstraint commentsOfNote(const QJsonValue& noteId) {
  return make("where comment_to_note_id = ? order by id asc", {noteId});
}
KRStoreConstraint commentById(const QJsonValue& commentId) { return make("where id = ?", {commentId}); }

KRStoreConstraint draftsNewestFirst() { return make("order by create_timestamp desc"); }
KRStoreConstraint draftById(const QJsonValue& draftId) { return make("where id = ?", {draftId}); }

KRStoreConstraint quoteOfDay(int day) { return make("where date = ?", {day}); }
KRStoreConstraint quotesAfterDay(int day) { return make("where date > ?", {day}); }

KRStoreConstraint pluginsWithoutBook() { return make("where title <> ? and title <> ?", {kBookAlt, kBook}); }
KRStoreConstraint bookPlugin() { return make("where title == ? or title == ?", {kBook, kBookAlt}); }
KRStoreConstraint clearBookNewMark() {
  return make("set is_new = 0 where title == ? or title == ?", {kBook, kBookAlt});
}
KRStoreConstraint newPlugins() { return make("where is_new = 1"); }

KRStoreConstraint unreadBirds(KRBirdList list, int limit) {
  return {QStringLiteral("where is_read = 0 and %1 order by create_timestamp desc limit ?").arg(birdTypes(list)),
          {limit}};
}
KRStoreConstraint readBirdsBefore(KRBirdList list, const QJsonValue& lastShownTime, int limit) {
  return {QStringLiteral("where (is_read = 1 and %1 and create_timestamp < ?) order by create_timestamp desc limit ?")
              .arg(birdTypes(list)),
          {lastShownTime, limit}};
}
KRStoreConstraint readBirds(KRBirdList list, int limit) {
  return {QStringLiteral("where (is_read = 1 and %1) order by create_timestamp desc limit ?").arg(birdTypes(list)),
          {limit}};
}
KRStoreConstraint unreadBirdsAll() { return make("where is_read = 0"); }
KRStoreConstraint newestBirdOfType(int type) {
  return make("where type = ? order by create_timestamp desc limit 1", {type});
}
KRStoreConstraint birdById(const QJsonValue& birdId) { return make("where id = ?", {birdId}); }
KRStoreConstraint sameBird(const QJsonValue& type, const QJsonValue& time, const QJsonValue& content) {
  return make("where type = ? and create_timestamp = ? and content = ?", {type, time, content});
}
KRStoreConstraint markBirdsRead(KRBirdList list) {
  return {QStringLiteral("set is_read = 1 where %1").arg(birdTypes(list)), {}};
}
KRStoreConstraint markBirdRead(const QJsonValue& birdId) { return make("set is_read = 1 where id = ?", {birdId}); }
KRStoreConstraint markRepliesAboutTargetRead(const QJsonValue& targetId) {
  return make("set is_read = 1 where (type = 2 or type = 3) and msg_to_id = ?", {targetId});
}
KRStoreConstraint markAppealSent(const QJsonValue& birdId) {
  return make("set msg_content_id = 1 where id = ?", {birdId});
}

KRStoreConstraint infoRow() { return make("where id = ?", {1}); }

}  // namespace KRStoreCatalogue
