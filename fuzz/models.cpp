// Every entry point that turns outside JSON into models, and what callers then do with the models.
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRRestComment.h"
#include "Classes/Model/KRRestDating.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestFestival.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestMessage.h"
#include "Classes/Model/KRRestMovie.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestPlugin.h"
#include "Classes/Model/KRRestQRResult.h"
#include "Classes/Model/KRRestQuote.h"
#include "Classes/Model/KRRestShowOff.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRRestWeather.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonModelsCheck.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Expects a non-null model; the callers pass what make_shared returned. Results are dropped, so
// this finds crashes and not wrong values.
void exercise(const std::shared_ptr<KRRestfulModel>& model) {
  (void)model->toDictionary();
  (void)model->toJSONObject();
  (void)model->description();
  (void)model->getBriefDictionary();
  (void)model->copyWithZone();
}

void fromValue(const QJsonValue& value) {
  auto note = std::make_shared<KRRestNote>(value);
  exercise(note);
  (void)note->toApiParam();
  (void)note->text();
  (void)note->happened_time();
  // The note goes through its database row and its draft and back into a note, so the constructors
  // that read those forms also meet fields that came from outside JSON.
  const auto row = note->toDBModel();
  (void)KRRestNote(*row);
  (void)KRRestNote::initWithDraft(*note->toDraft());

  auto feed = std::make_shared<KRRestFeed>(value);
  exercise(feed);
  // The cast gives null when there is no content or the content is another model, and the
  // countdown is then skipped.
  if (auto favorite = std::dynamic_pointer_cast<KRRestFavorite>(feed->content())) {
    (void)favorite->fireDateCountDown();
  }

  // The chat message is rebuilt from its own dictionary before it is converted, so the output of
  // toDictionary() is tried as constructor input as well.
  auto chat = std::make_shared<KRRestChatMessage>(value);
  exercise(chat);
  (void)KRRestChatMessage(chat->toDictionary()).toIMMessage();

  auto user = std::make_shared<KRRestUser>(value);
  exercise(user);
  (void)user->birthday_date();
  (void)user->dateIsBirthday(fnd::Date::now());
  auto weather = std::make_shared<KRRestWeather>(value);
  exercise(weather);
  (void)fnd::KeyedUnarchiver::unarchiveObjectWithData<KRRestWeather>(
      fnd::KeyedArchiver::archivedDataWithRootObject(*weather));
  (void)fnd::KeyedUnarchiver::unarchiveObjectWithData<KRRestUser>(
      fnd::KeyedArchiver::archivedDataWithRootObject(*user));

  // Built straight from the value too, so the countdown runs even when the value does not read as
  // a feed with a favorite inside.
  auto favorite = std::make_shared<KRRestFavorite>(value);
  exercise(favorite);
  (void)favorite->fireDateCountDown();
  auto dating = std::make_shared<KRRestDating>(value);
  exercise(dating);
  (void)dating->translateTheme();
  exercise(std::make_shared<KRRestMessage>(value));
  exercise(std::make_shared<KRRestComment>(value));
  exercise(std::make_shared<KRRestLover>(value));
  exercise(std::make_shared<KRRestShowOff>(value));
  exercise(std::make_shared<KRRestPlugin>(value));
  exercise(std::make_shared<KRRestQRResult>(value));
  exercise(std::make_shared<KRRestQuote>(value));
  exercise(std::make_shared<KRRestFestival>(value));
  exercise(std::make_shared<KRRestMovie>(value));
}

// The text road to notes (a JSON tree, Qt only where the tree is unsure) must give exactly what Qt's road gives:
// the same acceptance, the same error and the same notes, field by field.
void compareNoteRoads(const QByteArray& bytes) {
  fnd::Error treeError;
  const auto viaText = KRRestNote::notesWithJSONText(bytes, &treeError);
  fnd::Error qtError;
  const auto array = fnd::Json::parseArray(bytes, &qtError);
  // Presence and error text are compared before anything is unpacked: if one road took a text that
  // the other refused, or both refused it in different words, the run aborts.
  if (viaText.has_value() != array.has_value() || treeError.localizedDescription() != qtError.localizedDescription()) {
    std::abort();
  }
  // The roads agree on acceptance by now, so testing array answers for viaText as well, and both
  // can be dereferenced below.
  if (!array) {
    return;
  }
  // Equal sizes make the shared index in the loop valid for both. Elements that are not objects
  // count too: [1,{}] has to give two notes.
  if (viaText->size() != size_t(array->size())) {
    std::abort();
  }
  for (qsizetype i = 0; i < array->size(); ++i) {
    const KRRestNote reference(array->at(i));
    if (fnd::JsonModelsCheck::describe(*(*viaText)[size_t(i)]) != fnd::JsonModelsCheck::describe(reference)) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("korrin.json.warning=false"));
    return true;
  }();
  (void)quiet;
  if (!fnd::JsonModelsCheck::fuzzOne(data, size)) {
    std::abort();
  }
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  // Gets bytes that are not JSON as well, because the two roads must also agree on refusals; hence
  // the call comes before the document is sorted by kind.
  compareNoteRoads(bytes);
  const QJsonDocument document = QJsonDocument::fromJson(bytes);
  if (document.isObject()) {
    fromValue(document.object());
  } else if (document.isArray()) {
    // Elements go in singly, so scalars, null and nested arrays also reach the constructors; an
    // empty array builds nothing here.
    for (const QJsonValue& v : document.array()) {
      fromValue(v);
    }
  }
  // The archive reader sees the raw bytes too.
  (void)fnd::KeyedUnarchiver::unarchiveObjectWithData<KRRestUser>(bytes);
  return 0;
}
