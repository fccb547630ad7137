#pragma once

#include "Platform/Foundation/ModelClass.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace fnd {

class KeyedArchiver;
class KeyedUnarchiver;

// Root of every reflected object: the stand-in for the run-time's property list and key-value coding.
// Each class declares its own fields once (see the macros below); that one declaration drives reading from
// JSON, writing back to JSON, get and set by name, deep copy, archiving and store columns.
class ModelObject : public std::enable_shared_from_this<ModelObject> {
 public:
  ModelObject() = default;
  ModelObject(const ModelObject&) = delete;
  ModelObject& operator=(const ModelObject&) = delete;
  virtual ~ModelObject() = default;

  [[nodiscard]] static const ClassInfo& staticClassInfo();
  [[nodiscard]] virtual const ClassInfo& classInfo() const { return staticClassInfo(); }
  [[nodiscard]] QString className() const { return classInfo().name(); }
  [[nodiscard]] bool isKindOfClass(const ClassInfo& cls) const { return classInfo().isKindOf(cls); }

  // Key-value coding: the field of that name in this class or a base. An unknown key goes to the
  // undefined-key hooks, which log it; nothing is raised.
  [[nodiscard]] FieldValue valueForKey(QStringView key) const;
  bool setValueForKey(const FieldValue& value, QStringView key);
  [[nodiscard]] virtual FieldValue valueForUndefinedKey(QStringView key) const;
  virtual void setValueForUndefinedKey(const FieldValue& value, QStringView key);

  // Copy with copy-with-zone semantics: a fresh instance through the class's plain initialiser, then every
  // field of the class and its bases copied deeply (nested models one by one); weak back-references are not
  // carried over.
  [[nodiscard]] virtual ObjectPtr copyWithZone() const;

  // Keyed coding. The base writes and reads nothing.
  virtual void encodeWithCoder(KeyedArchiver& coder) const;
  virtual void initWithCoder(KeyedUnarchiver& coder);

  // --- the kernel's generic operations over the declared fields ---

  // Reads the fields that `cls` declares itself from a JSON object, each value unchanged (null stays null,
  // a missing key leaves the field as it is, a text stays a text); nested objects are built from their value.
  void readDeclaredFields(const ClassInfo& cls, const QJsonObject& dictionary) { readFields(cls, cls, dictionary); }
  // The same for `leaf` and its bases down from `root` (base first). Stops once every member of the dictionary
  // has been taken: key look-ups are the cost of reading.
  void readFields(const ClassInfo& leaf, const ClassInfo& root, const QJsonObject& dictionary);
  // The same from a node of a JsonTree, with the same result as from that node's value; nothing unless an object.
  void readDeclaredFields(const ClassInfo& cls, const JsonNode& dictionary) { readFields(cls, cls, dictionary); }
  void readFields(const ClassInfo& leaf, const ClassInfo& root, const JsonNode& dictionary);
  // Every field with a JSON key of the class and its bases, base first; nil fields are left out.
  [[nodiscard]] QJsonObject writeJsonFields() const;
  // Copies every field of the class chain from `other`, which must be of the same class or a subclass.
  void copyFieldsFrom(const ModelObject& other);
  // Archives the fields `cls` declares, under their names (nil fields are not written); `only`, when not
  // empty, limits them to those names.
  void encodeDeclaredFields(KeyedArchiver& coder, const ClassInfo& cls, const QStringList& only = {}) const;
  void decodeDeclaredFields(KeyedUnarchiver& coder, const ClassInfo& cls, const QStringList& only = {});

  // Where undefined keys are reported; the default writes one line to stderr.
  using UndefinedKeyLogger = std::function<void(const QString& className, const QString& key)>;
  static void setUndefinedKeyLogger(UndefinedKeyLogger logger);
  static void logUndefinedKey(const QString& className, const QString& key);

  template <typename T>
  [[nodiscard]] std::shared_ptr<T> sharedAs() {
    return std::dynamic_pointer_cast<T>(shared_from_this());
  }
};

// Reads a number or a text the way the platform's integerValue does: a number is truncated, a text gives its
// leading decimal integer (blanks skipped, sign allowed, 0 when none), true gives 1; anything else 0.
[[nodiscard]] qint64 integerValueOf(const QJsonValue& value);
[[nodiscard]] double doubleValueOf(const QJsonValue& value);
[[nodiscard]] inline bool isNilValue(const QJsonValue& value) { return value.isUndefined(); }

namespace detail {

template <typename T>
std::shared_ptr<T> copyOf(const std::shared_ptr<T>& from) {
  if (!from) {
    return nullptr;
  }
  return std::static_pointer_cast<T>(from->copyWithZone());
}

}  // namespace detail

}  // namespace fnd

// ---- Field declaration ----
// A class lists its fields once in a macro, e.g.
//   #define KRRestComment_FIELDS(F) F(JSON, QJsonValue, id, setId, "id") F(OBJECT, KRRestAvatar, avatar, ...)
// with kinds JSON (QJsonValue), VJSON (the same with a virtual getter), BOOL, INT, OBJECT (shared model), LIST (vector
// of shared models) and WEAK; the last argument is the JSON key ("" for none). In the class body: FND_MODEL(Class,
// Class_FIELDS); in the source: FND_DEFINE_MODEL(Class, Base, Class_FIELDS).

#define FND_ACCESSORS_JSON(Type, name, Setter)                     \
 public:                                                           \
  [[nodiscard]] const QJsonValue& name() const { return name##_; } \
  void Setter(const QJsonValue& value) { name##_ = value; }
// A JSON field whose getter a subclass may answer differently.
#define FND_ACCESSORS_VJSON(Type, name, Setter)                     \
 public:                                                            \
  [[nodiscard]] virtual QJsonValue name() const { return name##_; } \
  void Setter(const QJsonValue& value) { name##_ = value; }
#define FND_ACCESSORS_BOOL(Type, name, Setter)        \
 public:                                              \
  [[nodiscard]] bool name() const { return name##_; } \
  void Setter(bool value) { name##_ = value; }
#define FND_ACCESSORS_INT(Type, name, Setter)        \
 public:                                             \
  [[nodiscard]] int name() const { return name##_; } \
  void Setter(int value) { name##_ = value; }
#define FND_ACCESSORS_OBJECT(Type, name, Setter)                              \
 public:                                                                      \
  [[nodiscard]] const std::shared_ptr<Type>& name() const { return name##_; } \
  void Setter(std::shared_ptr<Type> value) { name##_ = std::move(value); }
#define FND_ACCESSORS_LIST(Type, name, Setter)                                             \
 public:                                                                                   \
  [[nodiscard]] const std::vector<std::shared_ptr<Type>>& name() const { return name##_; } \
  void Setter(std::vector<std::shared_ptr<Type>> value) { name##_ = std::move(value); }
#define FND_ACCESSORS_WEAK(Type, name, Setter)                                \
 public:                                                                      \
  [[nodiscard]] std::shared_ptr<Type> name() const { return name##_.lock(); } \
  void Setter(const std::shared_ptr<Type>& value) { name##_ = value; }

#define FND_MEMBER_JSON(Type, name) QJsonValue name##_{QJsonValue::Undefined};
#define FND_MEMBER_VJSON(Type, name) QJsonValue name##_{QJsonValue::Undefined};
#define FND_MEMBER_BOOL(Type, name) bool name##_ = false;
#define FND_MEMBER_INT(Type, name) int name##_ = 0;
#define FND_MEMBER_OBJECT(Type, name) std::shared_ptr<Type> name##_;
#define FND_MEMBER_LIST(Type, name) std::vector<std::shared_ptr<Type>> name##_;
#define FND_MEMBER_WEAK(Type, name) std::weak_ptr<Type> name##_;

#define FND_FIELD_ACCESSORS(Kind, Type, name, Setter, key) FND_ACCESSORS_##Kind(Type, name, Setter)
#define FND_FIELD_MEMBER(Kind, Type, name, Setter, key) FND_MEMBER_##Kind(Type, name)

#define FND_INFO_JSON(name, key) ::fnd::jsonField<&ThisClass::name##_>(QLatin1StringView(#name), QLatin1StringView(key))
#define FND_INFO_VJSON(name, key) FND_INFO_JSON(name, key)
#define FND_INFO_BOOL(name, key) ::fnd::boolField<&ThisClass::name##_>(QLatin1StringView(#name))
#define FND_INFO_INT(name, key) ::fnd::intField<&ThisClass::name##_>(QLatin1StringView(#name))
#define FND_INFO_OBJECT(name, key) \
  ::fnd::objectField<&ThisClass::name##_>(QLatin1StringView(#name), QLatin1StringView(key))
#define FND_INFO_LIST(name, key) ::fnd::listField<&ThisClass::name##_>(QLatin1StringView(#name), QLatin1StringView(key))
#define FND_INFO_WEAK(name, key) ::fnd::weakField<&ThisClass::name##_>(QLatin1StringView(#name))
#define FND_FIELD_INFO(Kind, Type, name, Setter, key) FND_INFO_##Kind(name, key),

// Declares the class's run-time description, its accessors and its storage.
#define FND_MODEL(Class, FIELDS)                                                                                \
 public:                                                                                                        \
  [[nodiscard]] static const ::fnd::ClassInfo& staticClassInfo();                                               \
  [[nodiscard]] const ::fnd::ClassInfo& classInfo() const override { return staticClassInfo(); }                \
  [[nodiscard]] std::shared_ptr<Class> copy() const { return std::static_pointer_cast<Class>(copyWithZone()); } \
  FIELDS(FND_FIELD_ACCESSORS)                                                                                   \
 private:                                                                                                       \
  FIELDS(FND_FIELD_MEMBER)                                                                                      \
 public:

#define FND_NO_FIELDS(F)

#define FND_DEFINE_MODEL(Class, Super, FIELDS)                                                          \
  const ::fnd::ClassInfo& Class::staticClassInfo() {                                                    \
    using ThisClass [[maybe_unused]] = Class;                                                           \
    static const ::fnd::ClassInfo info(QLatin1StringView(#Class), &Super::staticClassInfo(),            \
                                       std::vector<::fnd::FieldInfo>{FIELDS(FND_FIELD_INFO)},           \
                                       []() -> ::fnd::ObjectPtr { return std::make_shared<Class>(); }); \
    return info;                                                                                        \
  }
