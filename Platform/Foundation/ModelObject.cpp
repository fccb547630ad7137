/*
 * Carries out key-value access, JSON reading and writing, deep copying and keyed archiving by
 * walking lists of field descriptions, not through code written per class. A ClassInfo points to
 * its base's, so an operation follows that chain and calls the get, set, copy or read functions
 * held in the FieldInfo entries. Building a ClassInfo also enters it in a process-wide registry by
 * name. That registry and the undefined-key logger are the shared state, each behind its own
 * mutex. The two number conversions at the end stand apart from the reflection code.
 */
#include "Platform/Foundation/ModelObject.h"

#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace fnd {
namespace {

QMutex& registryMutex() {
  static QMutex m;
  return m;
}

// Callers hold registryMutex() while they use the map. Being a function-local static, it exists on
// first use, so a ClassInfo built during another source file's static initialisation can already
// register.
QHash<QString, const ClassInfo*>& registry() {
  static QHash<QString, const ClassInfo*> classes;
  return classes;
}

QMutex& loggerMutex() {
  static QMutex m;
  return m;
}

ModelObject::UndefinedKeyLogger& loggerStorage() {
  static ModelObject::UndefinedKeyLogger logger;
  return logger;
}

}  // namespace

// Undefined and an empty object pointer are nil. A JSON null is not, and neither is a list, even
// an empty one.
bool isNil(const FieldValue& value) {
  if (const auto* j = std::get_if<QJsonValue>(&value)) {
    return j->isUndefined();
  }
  if (const auto* p = std::get_if<ObjectPtr>(&value)) {
    return !*p;
  }
  return false;
}

// `super` must be fully built, because its fields are walked here; FND_DEFINE_MODEL ensures this
// by passing Super::staticClassInfo(). The registry keeps the bare address, so the object has to
// stay in place as long as names are looked up.
ClassInfo::ClassInfo(QLatin1StringView name, const ClassInfo* super, std::vector<FieldInfo> fields, ObjectPtr (*maker)())
    : name_(name), super_(super), fields_(std::move(fields)), make_(maker) {
  std::vector<QLatin1StringView> keys;
  for (const ClassInfo* c = this; c != nullptr; c = c->super_) {
    for (const FieldInfo& f : c->fields_) {
      if (f.readJson == nullptr || f.jsonKey.isEmpty()) {
        continue;
      }
      // The comparison spans the whole chain: a class that reuses "id" from its base clears the
      // flag, and readFields then gives up its early stop.
      if (std::find(keys.begin(), keys.end(), f.jsonKey) != keys.end()) {
        distinctJsonKeys_ = false;
      }
      keys.push_back(f.jsonKey);
    }
  }
  QMutexLocker lock(&registryMutex());
  // Inserting replaces, so of two classes with the same name the one built last is found.
  registry().insert(QString(name_), this);
}

// Registration happens in the constructor, so a class is found only once its staticClassInfo() has
// run; until then the answer is nullptr, as for an unknown name.
const ClassInfo* ClassInfo::named(QStringView name) {
  QMutexLocker lock(&registryMutex());
  return registry().value(name.toString(), nullptr);
}

const FieldInfo* ClassInfo::ownField(QStringView name) const {
  for (const FieldInfo& f : fields_) {
    if (f.name == name) {
      return &f;
    }
  }
  return nullptr;
}

// Searches from the most derived class upward, so a field redeclared in a subclass hides the
// base's field of that name.
const FieldInfo* ClassInfo::field(QStringView name) const {
  for (const ClassInfo* c = this; c != nullptr; c = c->super_) {
    if (const FieldInfo* f = c->ownField(name)) {
      return f;
    }
  }
  return nullptr;
}

// Compares addresses, not names, which relies on one static ClassInfo per class.
bool ClassInfo::isKindOf(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c != nullptr; c = c->super_) {
    if (c == &other) {
      return true;
    }
  }
  return false;
}

const ClassInfo& ModelObject::staticClassInfo() {
  static const ClassInfo info(QLatin1StringView("NSObject"), nullptr, {},
                              []() -> ObjectPtr { return std::make_shared<ModelObject>(); });
  return info;
}

FieldValue ModelObject::valueForKey(QStringView key) const {
  if (const FieldInfo* f = classInfo().field(key)) {
    return f->get(*this);
  }
  return valueForUndefinedKey(key);
}

// Answers true only when a declared field accepted the value. For an unknown key the answer is
// false even if an override of the hook stores the value itself.
bool ModelObject::setValueForKey(const FieldValue& value, QStringView key) {
  if (const FieldInfo* f = classInfo().field(key)) {
    if (f->set(*this, value)) {
      return true;
    }
    logUndefinedKey(className(), key.toString() + QStringLiteral(" (value of another kind)"));
    return false;
  }
  setValueForUndefinedKey(value, key);
  return false;
}

FieldValue ModelObject::valueForUndefinedKey(QStringView key) const {
  logUndefinedKey(className(), key.toString());
  return QJsonValue(QJsonValue::Undefined);
}

void ModelObject::setValueForUndefinedKey(const FieldValue&, QStringView key) {
  logUndefinedKey(className(), key.toString());
}

// make() comes from the dynamic class, so a copy taken through a base pointer keeps its full type
// and passes the class check in copyFieldsFrom.
ObjectPtr ModelObject::copyWithZone() const {
  ObjectPtr fresh = classInfo().make();
  fresh->copyFieldsFrom(*this);
  return fresh;
}

void ModelObject::encodeWithCoder(KeyedArchiver&) const {}

void ModelObject::initWithCoder(KeyedUnarchiver&) {}

namespace {

constexpr int kMaxChain = 16;

// `leaf` and its bases up to `root`, leaf first; answers how many.
int classChain(const ClassInfo& leaf, const ClassInfo& root, const ClassInfo* (&chain)[kMaxChain]) {
  int depth = 0;
  // The depth test keeps writes inside the array, so at most 16 classes are taken, counted from
  // the leaf. If `root` is not an ancestor, the walk runs on to the topmost class.
  for (const ClassInfo* c = &leaf; c != nullptr && depth < kMaxChain; c = c->superclass()) {
    chain[depth++] = c;
    if (c == &root) {
      break;
    }
  }
  return depth;
}

}  // namespace

void ModelObject::readFields(const ClassInfo& leaf, const ClassInfo& root, const QJsonObject& dictionary) {
  // Counting down members is only right while each member feeds one field; with a shared key every field is
  // looked up.
  qsizetype remaining = leaf.hasDistinctJsonKeys() ? dictionary.size() : std::numeric_limits<qsizetype>::max();
  if (remaining == 0) {
    return;
  }
  const ClassInfo* chain[kMaxChain];
  int depth = classChain(leaf, root, chain);
  // The chain is stored leaf first; counting down sets base fields before those of subclasses.
  while (depth > 0) {
    for (const FieldInfo& f : chain[--depth]->fields()) {
      if (f.jsonKey.isEmpty() || f.readJson == nullptr) {
        continue;
      }
      const auto it = dictionary.constFind(f.jsonKey);
      if (it != dictionary.constEnd()) {
        f.readJson(*this, *it);
        // Only members that match a field count. With two members, both declared, the second hit
        // takes the count from 2 to 0 and ends the search; if one is undeclared, the count stops
        // at 1 and every field is looked up.
        if (--remaining == 0) {
          return;
        }
      }
    }
  }
}

void ModelObject::readFields(const ClassInfo& leaf, const ClassInfo& root, const JsonNode& dictionary) {
  if (!dictionary.isObject()) {
    return;
  }
  const ClassInfo* chain[kMaxChain];
  int depth = classChain(leaf, root, chain);
  // One walk over the members; keys are distinct (the tree refuses repeats), so each member feeds the fields
  // of its key, as the look-ups of the other form do. Declared keys are ASCII, so bytes compare exactly.
  dictionary.forEachMember([&](QByteArrayView key, const JsonNode& value) {
    // There is no exit after a match, since several fields may share the key and each must receive
    // the value.
    for (int c = depth - 1; c >= 0; --c) {
      for (const FieldInfo& f : chain[c]->fields()) {
        // Comparing sizes first keeps memcmp within both buffers and stops a key from matching a
        // mere prefix.
        if (f.readNode != nullptr && !f.jsonKey.isEmpty() && f.jsonKey.size() == key.size() &&
            std::memcmp(f.jsonKey.data(), key.data(), size_t(key.size())) == 0) {
          f.readNode(*this, value);
        }
      }
    }
  });
}

namespace {

// Undefined tells collectJson to leave the field out. Nested models are written recursively, so a
// reference back to a parent must be a WEAK field, or the recursion would not end.
QJsonValue jsonOf(const FieldInfo& f, const ModelObject& o) {
  const FieldValue v = f.get(o);
  switch (f.kind) {
    case FieldKind::Json:
    case FieldKind::Bool:
    case FieldKind::Int:
      return std::get<QJsonValue>(v);
    case FieldKind::Object: {
      const ObjectPtr& p = std::get<ObjectPtr>(v);
      return p ? QJsonValue(p->writeJsonFields()) : QJsonValue(QJsonValue::Undefined);
    }
    case FieldKind::List: {
      QJsonArray array;
      for (const ObjectPtr& p : std::get<ObjectList>(v)) {
        // An empty entry becomes null, not a gap, so the later elements keep their index.
        array.append(p ? QJsonValue(p->writeJsonFields()) : QJsonValue(QJsonValue::Null));
      }
      return array;
    }
    case FieldKind::WeakObject:
      break;
  }
  return QJsonValue(QJsonValue::Undefined);
}

void collectJson(const ClassInfo* cls, const ModelObject& o, QJsonObject& out) {
  if (cls == nullptr) {
    return;
  }
  // The base goes first and insert replaces, so on a shared key the subclass's value wins, unless
  // it is Undefined and the base's stays.
  collectJson(cls->superclass(), o, out);
  for (const FieldInfo& f : cls->fields()) {
    if (f.jsonKey.isEmpty() || f.kind == FieldKind::WeakObject) {
      continue;
    }
    const QJsonValue v = jsonOf(f, o);
    if (!v.isUndefined()) {
      out.insert(f.jsonKey, v);
    }
  }
}

}  // namespace

QJsonObject ModelObject::writeJsonFields() const {
  QJsonObject out;
  collectJson(&classInfo(), *this, out);
  return out;
}

// The check is one-way: a base instance can take its fields from a subclass instance, but the
// reverse leaves the receiver unchanged.
void ModelObject::copyFieldsFrom(const ModelObject& other) {
  if (!other.classInfo().isKindOf(classInfo())) {
    return;
  }
  for (const ClassInfo* c = &classInfo(); c != nullptr; c = c->superclass()) {
    for (const FieldInfo& f : c->fields()) {
      f.copy(*this, other);
    }
  }
}

// Covers `cls` alone, not its bases, so an encodeWithCoder override has to see to the inherited
// fields as well.
void ModelObject::encodeDeclaredFields(KeyedArchiver& coder, const ClassInfo& cls, const QStringList& only) const {
  for (const FieldInfo& f : cls.fields()) {
    const QString name(f.name);
    if (!only.isEmpty() && !only.contains(name)) {
      continue;
    }
    const FieldValue v = f.get(*this);
    switch (f.kind) {
      case FieldKind::Json:
        coder.encodeObject(std::get<QJsonValue>(v), name);
        break;
      case FieldKind::Bool:
        coder.encodeBool(std::get<QJsonValue>(v).toInteger() != 0, name);
        break;
      case FieldKind::Int:
        coder.encodeInteger(std::get<QJsonValue>(v).toInteger(), name);
        break;
      case FieldKind::Object:
        coder.encodeObject(std::get<ObjectPtr>(v), name);
        break;
      case FieldKind::List:
        coder.encodeObjects(std::get<ObjectList>(v), name);
        break;
      case FieldKind::WeakObject:
        break;
    }
  }
}

void ModelObject::decodeDeclaredFields(KeyedUnarchiver& coder, const ClassInfo& cls, const QStringList& only) {
  for (const FieldInfo& f : cls.fields()) {
    const QString name(f.name);
    // Without the presence test, a key absent from the archive would overwrite the field with the
    // decoder's answer for a missing value.
    if ((!only.isEmpty() && !only.contains(name)) || !coder.containsValueForKey(name)) {
      continue;
    }
    switch (f.kind) {
      case FieldKind::Json:
        f.set(*this, coder.decodeObjectForKey(name));
        break;
      case FieldKind::Bool:
        f.set(*this, QJsonValue(coder.decodeBoolForKey(name)));
        break;
      case FieldKind::Int:
        f.set(*this, QJsonValue(coder.decodeIntegerForKey(name)));
        break;
      case FieldKind::Object:
        f.set(*this, coder.decodeObjectOfClass(f.elementClass(), name));
        break;
      case FieldKind::List:
        f.set(*this, coder.decodeObjectsOfClass(f.elementClass(), name));
        break;
      // Weak references are not archived, so whoever restores the owner has to link them again.
      case FieldKind::WeakObject:
        break;
    }
  }
}

void ModelObject::setUndefinedKeyLogger(UndefinedKeyLogger logger) {
  QMutexLocker lock(&loggerMutex());
  loggerStorage() = std::move(logger);
}

void ModelObject::logUndefinedKey(const QString& className, const QString& key) {
  UndefinedKeyLogger logger;
  {
    // The logger is copied out and called after unlocking. QMutex is not recursive, so a logger
    // that reports a key or installs another logger would otherwise deadlock.
    QMutexLocker lock(&loggerMutex());
    logger = loggerStorage();
  }
  if (logger) {
    logger(className, key);
    return;
  }
  std::fprintf(stderr, "%s: %s not found\n", qUtf8Printable(className), qUtf8Printable(key));
}

qint64 integerValueOf(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Bool:
      return value.toBool() ? 1 : 0;
    case QJsonValue::Double: {
      // The minimum serves as the "not an exact integer" answer; the comparison with the double
      // tells a genuine minimum from that.
      const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
      if (exact != std::numeric_limits<qint64>::min() || value.toDouble() == -9223372036854775808.0) {
        return exact;
      }
      const double d = value.toDouble();
      if (std::isnan(d)) {
        return 0;
      }
      // As a double this literal rounds up to 2^63, the first value that does not fit. Clamping
      // matters because casting NaN or an out-of-range double is undefined behaviour.
      if (d >= 9223372036854775807.0) {
        return std::numeric_limits<qint64>::max();
      }
      if (d <= -9223372036854775808.0) {
        return std::numeric_limits<qint64>::min();
      }
      // Truncates toward zero: 2.75 gives 2 and -2.75 gives -2.
      return static_cast<qint64>(d);
    }
    case QJsonValue::String: {
      const QString s = value.toString();
      qsizetype i = 0;
      // Parsing stops at the first character that is not a digit, so "  -42abc" gives -42 and
      // "abc" gives 0.
      while (i < s.size() && s.at(i).isSpace()) {
        ++i;
      }
      bool negative = false;
      if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
      }
      // Accumulate toward the sign so the most negative value still fits; clamp on overflow.
      qint64 n = 0;
      for (; i < s.size() && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9'); ++i) {
        const int digit = s.at(i).unicode() - '0';
        if (negative) {
          // Tests before multiplying, so nothing overflows. With n at -922337203685477580, digit 8
          // passes and yields exactly the minimum; digit 9 makes the bound -922337203685477579 and
          // clamps.
          if (n < (std::numeric_limits<qint64>::min() + digit) / 10) {
            return std::numeric_limits<qint64>::min();
          }
          n = n * 10 - digit;
        } else {
          if (n > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return std::numeric_limits<qint64>::max();
          }
          n = n * 10 + digit;
        }
      }
      return n;
    }
    default:
      return 0;
  }
}

double doubleValueOf(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Bool:
      return value.toBool() ? 1 : 0;
    case QJsonValue::Double:
      return value.toDouble();
    case QJsonValue::String: {
      bool ok = false;
      // The whole trimmed text must parse, so " 2.5 " gives 2.5, while "3.5kg" falls back to its
      // leading integer, 3.
      const double d = value.toString().trimmed().toDouble(&ok);
      return ok ? d : double(integerValueOf(value));
    }
    default:
      return 0;
  }
}

}  // namespace fnd
