#pragma once

#include "Classes/DB/KRStoreConstraint.h"

#include <QJsonValue>
#include <QString>

#include <cstdint>

// Every constraint that the program hands to the store, table by table, in its bound form. Ids and times
// may come from the service, links or the partner's phone: they are values, never text of the statement.
namespace KRStoreCatalogue {

// note
[[nodiscard]] KRStoreConstraint noteById(const QJsonValue& noteId);
[[nodiscard]] KRStoreConstraint memoryNotesOfDay(std::int64_t dayStart, std::int64_t nextDayStart, int limit = 50);
[[nodiscard]] KRStoreConstraint memoryNotesOfDayBefore(std::int64_t dayStart, std::int64_t lastShownTime,
                                                       int limit = 50);
[[nodiscard]] KRStoreConstraint memoryNoteCountOfDay(std::int64_t dayStart, std::int64_t nextDayStart);
// Notes whose text holds the search text as it stands ("%" and "_" are plain characters), in pages of 10, and
// the picture notes of the album: whatever their status, unlike the day lists.
[[nodiscard]] KRStoreConstraint memorySearch(const QString& text, int page);
[[nodiscard]] KRStoreConstraint albumNotes();
// A day's notes newest first, ties by id; with a cursor, only those after the last shown (time, id).
[[nodiscard]] KRStoreConstraint memoryDayPage(std::int64_t dayStart, std::int64_t nextDayStart, int limit);
[[nodiscard]] KRStoreConstraint memoryDayPageAfter(std::int64_t dayStart, std::int64_t lastTime, std::int64_t lastId,
                                                   int limit);
[[nodiscard]] KRStoreConstraint notesAfterId(std::int64_t lastId);
// Every note of a day window, whatever its status.
[[nodiscard]] KRStoreConstraint notesOfDay(std::int64_t dayStart, std::int64_t nextDayStart);
// The notes up to the given id, and none when that id is not stored: counted, the note's 1-based position.
[[nodiscard]] KRStoreConstraint notesUpToStoredId(std::int64_t noteId);

// favorite
[[nodiscard]] KRStoreConstraint favoriteOfDay(int day);
[[nodiscard]] KRStoreConstraint liveFavorites();
[[nodiscard]] KRStoreConstraint favoriteById(const QJsonValue& favoriteId);
[[nodiscard]] KRStoreConstraint favoritesOfDate(int day);

// message
[[nodiscard]] KRStoreConstraint unreadMessagesOfType(int type);
[[nodiscard]] KRStoreConstraint messagesOfType(int type);
[[nodiscard]] KRStoreConstraint liveMessagesOfType(int type, std::int64_t now);
[[nodiscard]] KRStoreConstraint newestMessageOfType(int type);
[[nodiscard]] KRStoreConstraint messagesOfTypeUnreadFirst(int type);
[[nodiscard]] KRStoreConstraint unreadMessagesOfTypes(int type, int otherType);
[[nodiscard]] KRStoreConstraint unreadLiveMessagesOfTypes(int type, int otherType, std::int64_t now);
[[nodiscard]] KRStoreConstraint messageOfTypeWithMessageId(int type, const QJsonValue& messageId);
[[nodiscard]] KRStoreConstraint messageWithMessageId(const QJsonValue& messageId);
[[nodiscard]] KRStoreConstraint markRepliesToNoteRead(const QJsonValue& noteId);
[[nodiscard]] KRStoreConstraint markReadByRecord(const QJsonValue& recordId, const QJsonValue& type);
[[nodiscard]] KRStoreConstraint markReadByMessageId(const QJsonValue& messageId, const QJsonValue& type);
[[nodiscard]] KRStoreConstraint markReadByTypeAndMessageId(const QJsonValue& type, const QJsonValue& messageId);
[[nodiscard]] KRStoreConstraint messagesOfTypeToDelete(int type);

// comment
[[nodiscard]] KRStoreConstraint commentsOfNote(const QJsonValue& noteId);
[[nodiscard]] KRStoreConstraint commentById(const QJsonValue& commentId);

// draft
[[nodiscard]] KRStoreConstraint draftsNewestFirst();
[[nodiscard]] KRStoreConstraint draftById(const QJsonValue& draftId);

// quote
[[nodiscard]] KRStoreConstraint quoteOfDay(int day);
[[nodiscard]] KRStoreConstraint quotesAfterDay(int day);

// plugin
[[nodiscard]] KRStoreConstraint pluginsWithoutBook();
[[nodiscard]] KRStoreConstraint bookPlugin();
[[nodiscard]] KRStoreConstraint clearBookNewMark();
[[nodiscard]] KRStoreConstraint newPlugins();

// bird: the three lists of community notifications
enum class KRBirdList { Buds, Replies, Notices };
[[nodiscard]] KRStoreConstraint unreadBirds(KRBirdList list, int limit = 40);
[[nodiscard]] KRStoreConstraint readBirdsBefore(KRBirdList list, const QJsonValue& lastShownTime, int limit = 40);
[[nodiscard]] KRStoreConstraint readBirds(KRBirdList list, int limit = 40);
[[nodiscard]] KRStoreConstraint unreadBirdsAll();
[[nodiscard]] KRStoreConstraint newestBirdOfType(int type);
[[nodiscard]] KRStoreConstraint birdById(const QJsonValue& birdId);
// The same notification fetched again: same type, time and content.
[[nodiscard]] KRStoreConstraint sameBird(const QJsonValue& type, const QJsonValue& time, const QJsonValue& content);
[[nodiscard]] KRStoreConstraint markBirdsRead(KRBirdList list);
[[nodiscard]] KRStoreConstraint markBirdRead(const QJsonValue& birdId);
[[nodiscard]] KRStoreConstraint markRepliesAboutTargetRead(const QJsonValue& targetId);
[[nodiscard]] KRStoreConstraint markAppealSent(const QJsonValue& birdId);

// info
[[nodiscard]] KRStoreConstraint infoRow();

// "%" + text + "%" with "\", "%" and "_" escaped for LIKE ... ESCAPE '\'.
[[nodiscard]] QString containsPattern(const QString& text);

}  // namespace KRStoreCatalogue
