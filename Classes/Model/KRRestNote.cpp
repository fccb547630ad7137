#include "Classes/Model/KRRestNote.h"

#include "Classes/DB/rows/KRDraft.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRRestVideo.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/NSArray+JSON.h"
#include "Classes/shell/helpers/NSDateFormatter+Category.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/JsonModels.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cmath>

FND_DEFINE_MODEL(KRRestNote, KRRestfulModel, KRRestNote_FIELDS)

namespace {

const QLatin1StringView kExtra("extra");
const QLatin1StringView kEmotion("emotion");
const QLatin1StringView kDescription("description");

// A number stays as it is, a text becomes its integer value, anything else is no mood.
QJsonValue moodOf(const QJsonValue& v) {
  if (v.isDouble()) {
    return v;
  }
  if (v.isString()) {
    return QJsonValue(fnd::integerValueOf(v));
  }
  return QJsonValue(0);
}

// Compact JSON text; nil when the array cannot be JSON.
QJsonValue compactJson(const QJsonArray& array) {
  const auto text = NSArray_JSON::toJSONString(array);
  return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Undefined);
}

// One resource of the kind that the resource type names, from one dictionary (a JSON value or a tree node);
// nothing for other kinds.
template <typename Dictionary>
std::shared_ptr<KRRestResource> singleResource(qint64 resourceType, const Dictionary& dictionary) {
  switch (resourceType) {
    case KRNoteResourceTypeText:
      return std::make_shared<KRRestText>(dictionary);
    case KRNoteResourceTypeAudio:
      return std::make_shared<KRRestAudio>(dictionary);
    case KRNoteResourceTypeVideo:
      return std::make_shared<KRRestVideo>(dictionary);
    case KRNoteResourceTypeImage:
      return std::make_shared<KRRestImage>(dictionary);
    default:
      return nullptr;
  }
}

// A JSON value seen through the tree node's reading interface.
class ValueNode {
 public:
  explicit ValueNode(QJsonValue value) : value_(std::move(value)) {}
  [[nodiscard]] ValueNode member(QLatin1StringView key) const { return ValueNode(value_.toObject().value(key)); }
  [[nodiscard]] bool isNull() const { return value_.isNull(); }
  [[nodiscard]] bool isObject() const { return value_.isObject(); }
  [[nodiscard]] const QJsonValue& toValue() const { return value_; }
  [[nodiscard]] qsizetype count() const { return value_.toArray().size(); }
  template <typename F>
  void forEachElement(F&& f) const {
    const QJsonArray array = value_.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
      f(ValueNode(array.at(i)));
    }
  }

 private:
  QJsonValue value_;
};

// What a model constructor takes from each kind of node.
const QJsonValue& source(const ValueNode& node) { return node.toValue(); }
const fnd::JsonNode& source(const fnd::JsonNode& node) { return node; }

void readNoteFields(KRRestNote& note, const ValueNode& dictionary) {
  note.readDeclaredFields(KRRestNote::staticClassInfo(), dictionary.toValue().toObject());
}
void readNoteFields(KRRestNote& note, const fnd::JsonNode& dictionary) {
  note.readDeclaredFields(KRRestNote::staticClassInfo(), dictionary);
}

// Resources of the elements of a row's JSON array; nothing when the type has no list form there.
template <typename Node>
std::optional<std::vector<std::shared_ptr<KRRestResource>>> resourcesFromRowElements(qint64 resourceType,
                                                                                     const Node& array,
                                                                                     const Node& missing,
                                                                                     bool chatRecordsAllowed) {
  std::vector<Node> elements;
  array.forEachElement([&elements](const Node& e) { elements.push_back(e); });
  std::vector<std::shared_ptr<KRRestResource>> list;
  if (auto single = singleResource(resourceType, source(elements.empty() ? missing : elements.front()))) {
    list.push_back(std::move(single));
    return list;
  }
  if (resourceType == KRNoteResourceTypeMultiImage) {
    for (const Node& e : elements) {
      list.push_back(std::make_shared<KRRestImage>(source(e)));
    }
    return list;
  }
  if (resourceType == KRNoteResourceTypeChatRecord && chatRecordsAllowed) {
    for (const Node& e : elements) {
      list.push_back(std::make_shared<KRRestChatMessage>(source(e)));
    }
    return list;
  }
  return std::nullopt;
}

// The same from the JSON text of a row's resources. Plain text is read as a tree and the resources take their
// fields from its nodes; other text goes through Qt's reader, where anything but an array reads as empty.
std::optional<std::vector<std::shared_ptr<KRRestResource>>> resourcesFromRowText(qint64 resourceType,
                                                                                 const QJsonValue& text,
                                                                                 bool chatRecordsAllowed) {
  const QByteArray utf8 = text.isString() ? text.toString().toUtf8() : QByteArray();
  if (const auto tree = fnd::JsonTree::parse(utf8)) {
    return resourcesFromRowElements(resourceType, tree->root(), fnd::JsonNode(), chatRecordsAllowed);
  }
  return resourcesFromRowElements(resourceType, ValueNode(QJsonDocument::fromJson(utf8).array()),
                                  ValueNode(QJsonValue(QJsonValue::Undefined)), chatRecordsAllowed);
}

QJsonArray storedResources(const std::vector<std::shared_ptr<KRRestResource>>& resources) {
  QJsonArray array;
  for (const auto& r : resources) {
    array.append(r->toDictionary());
  }
  return array;
}

void appendHex4(QString& out, char16_t unit) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += QLatin1StringView("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += QLatin1Char(kDigits[(unit >> shift) & 0xf]);
  }
}

// A text as Qt's JSON writer quotes it: the two-letter escapes where JSON has them, \u00xx for other controls,
// \uxxxx for a surrogate without its partner, everything else as it is.
void appendQuoted(QString& out, QStringView text) {
  out += QLatin1Char('"');
  const char16_t* const begin = text.utf16();
  const char16_t* const end = begin + text.size();
  const char16_t* plain = begin;
  for (const char16_t* p = begin; p != end; ++p) {
    const char16_t c = *p;
    if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c)) {
      continue;
    }
    if (QChar::isHighSurrogate(c) && p + 1 != end && QChar::isLowSurrogate(p[1])) {
      ++p;
      continue;
    }
    out.append(QStringView(plain, p));
    plain = p + 1;
    switch (c) {
      case u'"':
        out += QLatin1StringView("\\\"");
        break;
      case u'\\':
        out += QLatin1StringView("\\\\");
        break;
      case u'\b':
        out += QLatin1StringView("\\b");
        break;
      case u'\f':
        out += QLatin1StringView("\\f");
        break;
      case u'\n':
        out += QLatin1StringView("\\n");
        break;
      case u'\r':
        out += QLatin1StringView("\\r");
        break;
      case u'\t':
        out += QLatin1StringView("\\t");
        break;
      default:
        appendHex4(out, c);
        break;
    }
  }
  out.append(QStringView(plain, end));
  out += QLatin1Char('"');
}

// Compact JSON text of a value, character for character what Qt's writer gives, without its document and UTF-8
// round trip: the stored resources are written for every synchronised note. False for a value Qt cannot write
// (a number that is not finite); `out` is then unusable.
bool appendCompact(QString& out, const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
      out += QLatin1StringView("null");
      return true;
    case QJsonValue::Bool:
      out += value.toBool() ? QLatin1StringView("true") : QLatin1StringView("false");
      return true;
    case QJsonValue::Double: {
      // Qt keeps whole numbers as integers and writes them in full; other numbers in their shortest form.
      const QCborValue number = QCborValue::fromJsonValue(value);
      if (number.isInteger()) {
        out += QLatin1StringView(QByteArray::number(number.toInteger()));
        return true;
      }
      const double d = number.toDouble();
      if (!std::isfinite(d)) {
        return false;
      }
      out += QLatin1StringView(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
      return true;
    }
    case QJsonValue::String:
      appendQuoted(out, value.toString());
      return true;
    case QJsonValue::Array: {
      out += QLatin1Char('[');
      bool first = true;
      for (const QJsonValue& element : value.toArray()) {
        if (!first) {
          out += QLatin1Char(',');
        }
        first = false;
        if (!appendCompact(out, element)) {
          return false;
        }
      }
      out += QLatin1Char(']');
      return true;
    }
    case QJsonValue::Object: {
      const QJsonObject object = value.toObject();
      out += QLatin1Char('{');
      for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it != object.constBegin()) {
          out += QLatin1Char(',');
        }
        appendQuoted(out, it.key());
        out += QLatin1Char(':');
        if (!appendCompact(out, it.value())) {
          return false;
        }
      }
      out += QLatin1Char('}');
      return true;
    }
    case QJsonValue::Undefined:
      return false;
  }
  return false;
}

// The members of an object in the order Qt keeps them, by key; nil ones are left out, as inserting them would.
bool appendMembers(QString& out, KRRestResource::StoredMembers& members) {
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out += QLatin1Char('{');
  bool first = true;
  for (const auto& [key, value] : members) {
    if (value.isUndefined()) {
      continue;
    }
    if (!first) {
      out += QLatin1Char(',');
    }
    first = false;
    // The keys are this program's own names, plain letters that need no escape.
    out += QLatin1Char('"');
    out += key;
    out += QLatin1StringView("\":");
    if (!appendCompact(out, value)) {
      return false;
    }
  }
  out += QLatin1Char('}');
  return true;
}

// The resources as the note and draft rows keep them: the compact JSON text of their dictionaries; nil when that
// cannot be JSON. Written once into a buffer of the thread's and copied out at its size: growing the text piece
// by piece cost more than writing it.
QJsonValue storedResourcesText(const std::vector<std::shared_ptr<KRRestResource>>& resources) {
  thread_local QString text;
  thread_local KRRestResource::StoredMembers members;
  text.resize(0);
  text += QLatin1Char('[');
  bool written = true;
  for (size_t i = 0; i < resources.size() && written; ++i) {
    if (i > 0) {
      text += QLatin1Char(',');
    }
    members.clear();
    written = resources[i]->storedMembers(members) ? appendMembers(text, members)
                                                   : appendCompact(text, QJsonValue(resources[i]->toDictionary()));
  }
  // The members hold the resources' values only while they are written.
  members.clear();
  text += QLatin1Char(']');
  QJsonValue stored = written ? QJsonValue(QString(text.constData(), text.size())) : QJsonValue();
  // A long saved chat is not kept for the thread's life.
  constexpr qsizetype kKeptCapacity = 64 * 1024;
  if (text.capacity() > kKeptCapacity) {
    text = QString();
  }
  return written ? stored : compactJson(storedResources(resources));
}

}  // namespace

KRRestNote::KRRestNote() {
  setType(KRNoteTypeSavingTime);
  setResource_type(KRNoteResourceTypeText);
  setStatus(10);
  setIsDraft(false);
  setMood(KRNoteMoodNone);
  setIsLocal(true);
}

KRRestNote::KRRestNote(const QJsonValue& dictionary) { readServiceDictionary(ValueNode(dictionary)); }

KRRestNote::KRRestNote(const fnd::JsonNode& dictionary) { readServiceDictionary(dictionary); }

template <typename Node>
void KRRestNote::readServiceDictionary(const Node& dictionary) {
  readNoteFields(*this, dictionary);
  setIsLocal(false);

  // "emotion" was read with the declared fields; absent, it may stand inside "extra".
  const Node extra = dictionary.member(kExtra);
  setMood(moodOf(mood().isUndefined() ? extra.member(kEmotion).toValue() : mood()));
  setLocation(extra.member(QLatin1StringView("location")).toValue());
  setLocation_name(extra.member(QLatin1StringView("location_name")).toValue());

  const Node resource = dictionary.member(QLatin1StringView("resource"));
  if (resource.isNull()) {
    makeEmptyTextNote();
    setQrCode(QJsonValue(QJsonValue::Undefined));
    return;
  }
  if (!resource.isObject()) {
    return;
  }
  const qint64 kind = fnd::integerValueOf(resource_type());
  if (auto single = singleResource(kind, source(resource))) {
    resource_.push_back(std::move(single));
  } else if (kind == KRNoteResourceTypeMultiImage) {
    const QJsonValue description = resource.member(kDescription).toValue();
    const Node images = resource.member(QLatin1StringView("images"));
    resource_.reserve(std::size_t(images.count()));
    images.forEachElement([&](const Node& e) {
      if (!e.isObject()) {
        return;
      }
      // Same as reading a copy of the picture with the note's description put in, without copying it.
      auto picture = std::make_shared<KRRestImage>(source(e));
      if (!description.isUndefined()) {
        picture->setDesc(description);
      }
      resource_.push_back(std::move(picture));
    });
  } else if (kind == KRNoteResourceTypeChatRecord) {
    const Node messages = resource.member(QLatin1StringView("messages"));
    resource_.reserve(std::size_t(messages.count()));
    messages.forEachElement([&](const Node& e) {
      if (e.isObject()) {
        resource_.push_back(std::make_shared<KRRestChatMessage>(source(e)));
      }
    });
  }
}

std::optional<std::vector<std::shared_ptr<KRRestNote>>> KRRestNote::notesWithJSONText(QByteArrayView utf8,
                                                                                      fnd::Error* error) {
  return fnd::JsonModels::arrayOf<KRRestNote>(utf8, error);
}

KRRestNote::KRRestNote(const KRNote& row) {
  setId(row.id());
  setEvent_happen_datetime(row.event_happen_datetime());
  setLast_update_timestamp(row.last_update_timestamp());
  setType(row.type());
  setResource_type(row.resource_type());
  setStatus(row.status());
  setOwner_user_id(row.owner_user_id());
  setComments_count(row.comments_count());
  setIsLocal(false);
  if (row.mood().isDouble()) {
    setMood(row.mood());
  }
  if (row.location().isString()) {
    setLocation(row.location());
  }
  if (row.location_name().isString()) {
    setLocation_name(row.location_name());
  }

  // The store drops such a row as it reads it; the note still shows, as an empty text.
  if (row.resource().isNull()) {
    makeEmptyTextNote();
    return;
  }
  if (row.resource_type().isNull()) {
    setResource_type(KRNoteResourceTypeText);
  }
  if (auto list = resourcesFromRowText(fnd::integerValueOf(resource_type()), row.resource(), true)) {
    resource_ = std::move(*list);
  }
}

std::shared_ptr<KRRestNote> KRRestNote::initWithDraft(const KRDraft& row) {
  auto note = std::make_shared<KRRestNote>(QJsonValue(QJsonValue::Undefined));
  note->setIsLocal(false);
  note->setMood(QJsonValue(QJsonValue::Undefined));
  if (row.note_id().isDouble() && fnd::integerValueOf(row.note_id()) != 0) {
    note->setId(row.note_id());
  }
  note->setIsDraft(true);
  note->setDraft_id(row.id());
  note->setEvent_happen_datetime(row.event_happen_datetime());
  note->setType(row.type());
  note->setResource_type(row.resource_type());
  // The draft row keeps the mood and the place too, so a note that could not be posted keeps them.
  note->setMood(row.mood());
  note->setLocation(row.location());
  note->setLocation_name(row.location_name());
  auto list = resourcesFromRowText(fnd::integerValueOf(row.resource_type()), row.resource(), false);
  if (!list) {
    return nullptr;
  }
  note->resource_ = std::move(*list);
  return note;
}

void KRRestNote::makeEmptyTextNote() {
  setStatus(25);
  setResource_type(KRNoteResourceTypeText);
  auto empty = std::make_shared<KRRestText>();
  empty->setId(0);
  empty->setContent(QString());
  resource_ = {empty};
}

std::shared_ptr<KRNote> KRRestNote::toDBModel() const {
  auto row = std::make_shared<KRNote>();
  writeTo(*row);
  return row;
}

void KRRestNote::writeTo(KRNote& row) const {
  row.setId(id());
  row.setComments_count(comments_count());
  row.setEvent_happen_datetime(event_happen_datetime());
  row.setType(type());
  row.setStatus(status());
  row.setLast_update_timestamp(last_update_timestamp());
  row.setOwner_user_id(owner_user_id());
  row.setResource_type(resource_type());
  row.setMood(mood());
  row.setLocation(location());
  row.setLocation_name(location_name());
  row.setContent(text());
  row.setResource(storedResourcesText(resource_));
}

std::shared_ptr<KRDraft> KRRestNote::toDraft() const {
  auto row = std::make_shared<KRDraft>();
  row->setId(draft_id());
  row->setCreate_timestamp(QJsonValue(qint64(std::floor(fnd::Clock::now()))));
  row->setNote_id(id());
  row->setEvent_happen_datetime(event_happen_datetime());
  row->setType(type());
  row->setResource_type(resource_type());
  row->setResource(storedResourcesText(resource_));
  row->setMood(mood());
  row->setLocation(location());
  row->setLocation_name(location_name());
  return row;
}

std::optional<QJsonObject> KRRestNote::toApiParam() const {
  QJsonObject p;
  const auto put = [&p](const char* key, const QJsonValue& v) {
    if (!v.isUndefined()) {
      p.insert(QLatin1StringView(key), v);
    }
  };
  put("note_type", type());
  put("event_happen_datetime", event_happen_datetime());
  put("resource_type", resource_type());
  put("emotion", mood());
  put("location", location());
  put("location_name", location_name());

  const auto first = resource_.empty() ? nullptr : resource_.front();
  const auto putMedia = [&](const KRRestResource& r) {
    put("host", r.host());
    put("path", r.path());
  };
  switch (fnd::integerValueOf(resource_type())) {
    case KRNoteResourceTypeText:
      if (const auto text = std::dynamic_pointer_cast<KRRestText>(first)) {
        put("content", text->content());
      }
      break;
    case KRNoteResourceTypeAudio: {
      const auto audio = std::dynamic_pointer_cast<KRRestAudio>(first);
      if (!audio || audio->path().isUndefined()) {
        return std::nullopt;
      }
      putMedia(*audio);
      put("length", audio->length());
      put("description", audio->desc());
      break;
    }
    case KRNoteResourceTypeVideo: {
      const auto video = std::dynamic_pointer_cast<KRRestVideo>(first);
      if (!video || video->path().isUndefined()) {
        return std::nullopt;
      }
      putMedia(*video);
      put("width", video->width());
      put("height", video->height());
      put("length", video->length());
      put("description", video->desc());
      break;
    }
    case KRNoteResourceTypeImage: {
      const auto image = std::dynamic_pointer_cast<KRRestImage>(first);
      if (!image || image->path().isUndefined()) {
        return std::nullopt;
      }
      putMedia(*image);
      put("width", image->width());
      put("height", image->height());
      put("description", image->desc());
      break;
    }
    case KRNoteResourceTypeMultiImage: {
      QJsonArray hosts;
      QJsonArray paths;
      QJsonArray widths;
      QJsonArray heights;
      const auto orNull = [](const QJsonValue& v) { return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v; };
      for (const auto& r : resource_) {
        const auto image = std::dynamic_pointer_cast<KRRestVisibleMedia>(r);
        if (!image || image->path().isUndefined()) {
          return std::nullopt;
        }
        hosts.append(orNull(image->host()));
        paths.append(image->path());
        widths.append(orNull(image->width()));
        heights.append(orNull(image->height()));
      }
      put("hosts", compactJson(hosts));
      put("paths", compactJson(paths));
      put("widths", compactJson(widths));
      put("heights", compactJson(heights));
      if (first) {
        put("description", first->desc());
      }
      break;
    }
    case KRNoteResourceTypeChatRecord:
      put("content", compactJson(storedResources(resource_)));
      break;
    default:
      break;
  }
  return p;
}

QJsonValue KRRestNote::text() const {
  const auto first = resource_.empty() ? nullptr : resource_.front();
  if (fnd::integerValueOf(resource_type()) == KRNoteResourceTypeText) {
    if (!first) {
      return QJsonValue(QJsonValue::Undefined);
    }
    if (const auto t = std::dynamic_pointer_cast<KRRestText>(first)) {
      return t->content();
    }
    return first->desc();
  }
  if (!first || first->desc().isUndefined()) {
    return QString();
  }
  return first->desc();
}

QString KRRestNote::typeName() const {
  switch (fnd::integerValueOf(resource_type())) {
    case KRNoteResourceTypeText:
      return QStringLiteral("文字");
    case KRNoteResourceTypeImage:
      return QStringLiteral("单图");
    case KRNoteResourceTypeAudio:
      return QStringLiteral("声音");
    case KRNoteResourceTypeVideo:
      return QStringLiteral("视频");
    case KRNoteResourceTypeMultiImage:
      return QStringLiteral("多图");
    case KRNoteResourceTypeChatRecord:
      return QStringLiteral("聊天记录");
    default:
      return QString();
  }
}

int KRRestNote::gender() const {
  const auto info = KRUserInfo::shareInfo();
  return gender(info->me(), info->other());
}

int KRRestNote::gender(const std::shared_ptr<KRRestUser>& me, const std::shared_ptr<KRRestUser>& other) const {
  const bool mine = me && fnd::integerValueOf(owner_user_id()) == fnd::integerValueOf(me->id());
  const auto& who = mine ? me : other;
  return who ? int(fnd::integerValueOf(who->gender())) : 0;
}

std::optional<QString> KRRestNote::happened_time() const {
  const qint64 t = fnd::integerValueOf(event_happen_datetime());
  if (t < 1) {
    return std::nullopt;
  }
  return NSDateFormatter_Category::dateFormatterWithFormat(QStringLiteral("HH:mm"))
      ->stringFromDate(fnd::Date(double(t)));
}

bool KRRestNote::hasImageResource() const {
  const qint64 kind = fnd::integerValueOf(resource_type());
  return kind == KRNoteResourceTypeImage || kind == KRNoteResourceTypeMultiImage;
}

bool KRRestNote::hasVisibleResource() const {
  return hasImageResource() || fnd::integerValueOf(resource_type()) == KRNoteResourceTypeVideo;
}
