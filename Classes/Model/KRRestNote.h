#pragma once

#include "Classes/Model/KRRestResource.h"
#include "Platform/Foundation/Error.h"

#include <QByteArrayView>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KRRestFeed;
class KRRestUser;
class KRNote;
class KRDraft;

// Which kind of resource a note's list holds.
enum KRNoteResourceType {
  KRNoteResourceTypeText = 1,
  KRNoteResourceTypeImage = 2,
  KRNoteResourceTypeAudio = 3,
  KRNoteResourceTypeVideo = 4,
  KRNoteResourceTypeMultiImage = 5,
  KRNoteResourceTypeChatRecord = 6,
};

// Where the event time of a note comes from.
enum KRNoteType {
  KRNoteTypeSavingTime = 10,  // the moment the composer saves the note
  KRNoteTypeUserPicked = 20,  // picked with the composer's time picker
};

enum KRNoteMood {
  KRNoteMoodNone = 0,
  KRNoteMoodSmile = 1,
  KRNoteMoodHorny = 2,
  KRNoteMoodSad = 3,
  KRNoteMoodCry = 4,
  KRNoteMoodAngry = 5,
};

#define KRRestNote_FIELDS(F)                                                                    \
  F(JSON, QJsonValue, id, setId, "id")                                                          \
  F(JSON, QJsonValue, comments_count, setComments_count, "comments_count")                      \
  F(JSON, QJsonValue, event_happen_datetime, setEvent_happen_datetime, "event_happen_datetime") \
  F(JSON, QJsonValue, last_update_timestamp, setLast_update_timestamp, "last_update_timestamp") \
  F(JSON, QJsonValue, type, setType, "type")                                                    \
  F(JSON, QJsonValue, resource_type, setResource_type, "resource_type")                         \
  F(JSON, QJsonValue, status, setStatus, "status")                                              \
  F(JSON, QJsonValue, owner_user_id, setOwner_user_id, "owner_user_id")                         \
  F(LIST, KRRestResource, resource, setResource, "")                                            \
  F(JSON, QJsonValue, mood, setMood, "emotion")                                                 \
  F(JSON, QJsonValue, location, setLocation, "")                                                \
  F(JSON, QJsonValue, location_name, setLocation_name, "")                                      \
  F(JSON, QJsonValue, draft_id, setDraft_id, "")                                                \
  F(BOOL, bool, isDraft, setIsDraft, "")                                                        \
  F(WEAK, KRRestFeed, feed, setFeed, "")                                                        \
  F(BOOL, bool, isLocal, setIsLocal, "")                                                        \
  F(JSON, QJsonValue, qrCode, setQrCode, "code")

// One note of the couple, on every road it travels: the service's JSON, the note and draft rows, the
// parameters of a new post, and the composer.
class KRRestNote final : public KRRestfulModel {
  FND_MODEL(KRRestNote, KRRestNote_FIELDS)

  // A new note made on this device: event time at saving, a text note, local status 10, no mood.
  KRRestNote();
  // From the service's JSON (the defaults of a new note do not apply).
  explicit KRRestNote(const QJsonValue& dictionary);
  // The same from a node of a JSON tree.
  explicit KRRestNote(const fnd::JsonNode& dictionary);
  // From a note row. A row whose resource is null reads as an empty text note with status 25.
  explicit KRRestNote(const KRNote& row);
  // From a draft row; nothing for a draft whose resource type is not 1 to 5.
  [[nodiscard]] static std::shared_ptr<KRRestNote> initWithDraft(const KRDraft& row);

  // One note per element of the JSON text of an array of the service's notes, as the constructor above builds
  // each; nothing (and the error) when the text is not such an array.
  [[nodiscard]] static std::optional<std::vector<std::shared_ptr<KRRestNote>>> notesWithJSONText(
      QByteArrayView utf8, fnd::Error* error = nullptr);

  [[nodiscard]] std::shared_ptr<KRNote> toDBModel() const;
  // The same into a given row.
  void writeTo(KRNote& row) const;
  [[nodiscard]] std::shared_ptr<KRDraft> toDraft() const;
  // Parameters of a new post; nothing while a media file has no path (not uploaded yet).
  [[nodiscard]] std::optional<QJsonObject> toApiParam() const;

  // The note's text: a text note's content (nil without resource), else the first resource's description or "".
  [[nodiscard]] QJsonValue text() const;
  [[nodiscard]] QString typeName() const;
  // The author's gender: mine when the author is me, else my partner's.
  [[nodiscard]] int gender(const std::shared_ptr<KRRestUser>& me, const std::shared_ptr<KRRestUser>& other) const;
  // The same with the signed-in couple's records.
  [[nodiscard]] int gender() const;
  // The event's clock time ("HH:mm", local); nothing for an event time below 1.
  [[nodiscard]] std::optional<QString> happened_time() const;
  [[nodiscard]] bool hasImageResource() const;
  [[nodiscard]] bool hasVisibleResource() const;

 private:
  void makeEmptyTextNote();
  // The service's dictionary read through the node interface, so one reading serves JSON values and tree nodes.
  template <typename Node>
  void readServiceDictionary(const Node& dictionary);
};
