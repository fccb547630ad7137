#pragma once

#include "Platform/Foundation/JsonNode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <climits>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace fnd {

class ModelObject;
using ObjectPtr = std::shared_ptr<ModelObject>;
using ObjectList = std::vector<ObjectPtr>;

// What a field gives when read by name: a JSON value (QJsonValue::Undefined is nil, a JSON null stays null),
// a nested object (empty pointer is nil), or a list of objects.
using FieldValue = std::variant<QJsonValue, ObjectPtr, ObjectList>;

[[nodiscard]] bool isNil(const FieldValue& value);

enum class FieldKind {
  Json,        // a JSON value kept exactly as it came (number, text, null, bool, array, object) or nil
  Bool,        // local flag, reads as the number 0 or 1
  Int,         // 32-bit local integer
  Object,      // nested model, deep-copied
  List,        // ordered list of nested models, each deep-copied
  WeakObject,  // back-reference: readable, never copied, archived or written to JSON
};

class ClassInfo;

// One declared field of one class. Accessors are plain function pointers made once per class, so objects carry
// no per-instance table.
struct FieldInfo {
  QLatin1StringView name;
  QLatin1StringView jsonKey;  // empty: not read from or written to JSON
  FieldKind kind = FieldKind::Json;
  FieldValue (*get)(const ModelObject&) = nullptr;
  // The stored value of a JSON field in place, without the copy `get` makes; null for the other kinds.
  const QJsonValue* (*json)(const ModelObject&) = nullptr;
  bool (*set)(ModelObject&, const FieldValue&) = nullptr;
  void (*copy)(ModelObject& to, const ModelObject& from) = nullptr;
  void (*readJson)(ModelObject&, const QJsonValue&) = nullptr;
  // The same from a node of a JsonTree, with the same result as readJson of that node's value.
  void (*readNode)(ModelObject&, const JsonNode&) = nullptr;
  // The declared class of a nested object or of a list's elements.
  const ClassInfo& (*elementClass)() = nullptr;
};

// The run-time description of a model class: its name, its base, and the fields it declares itself, in order.
class ClassInfo final {
 public:
  // Registers the class by name, for archives that name the class of a nested object.
  ClassInfo(QLatin1StringView name, const ClassInfo* super, std::vector<FieldInfo> fields, ObjectPtr (*maker)());
  ClassInfo(const ClassInfo&) = delete;
  ClassInfo& operator=(const ClassInfo&) = delete;

  // A class that has been used at least once, by name; nullptr when unknown.
  [[nodiscard]] static const ClassInfo* named(QStringView name);

  [[nodiscard]] QString name() const { return QString(name_); }
  [[nodiscard]] QLatin1StringView latin1Name() const { return name_; }
  [[nodiscard]] const ClassInfo* superclass() const { return super_; }
  [[nodiscard]] const std::vector<FieldInfo>& fields() const { return fields_; }
  // A fresh instance through the class's plain initialiser (its defaults included).
  [[nodiscard]] ObjectPtr make() const { return make_(); }

  [[nodiscard]] const FieldInfo* ownField(QStringView name) const;
  // Searches this class, then its bases.
  [[nodiscard]] const FieldInfo* field(QStringView name) const;
  [[nodiscard]] bool isKindOf(const ClassInfo& other) const;
  // True when no two JSON-read fields of this class and its bases share a key.
  [[nodiscard]] bool hasDistinctJsonKeys() const { return distinctJsonKeys_; }

 private:
  QLatin1StringView name_;
  const ClassInfo* super_;
  std::vector<FieldInfo> fields_;
  ObjectPtr (*make_)();
  bool distinctJsonKeys_ = true;
};

namespace detail {

template <typename>
struct MemberOf;
template <typename C, typename T>
struct MemberOf<T C::*> {
  using Class = C;
  using Type = T;
};

template <typename>
struct SharedOf;
template <typename T>
struct SharedOf<std::shared_ptr<T>> {
  using Type = T;
};
template <typename T>
struct SharedOf<std::vector<std::shared_ptr<T>>> {
  using Type = T;
};
template <typename T>
struct SharedOf<std::weak_ptr<T>> {
  using Type = T;
};

template <typename T>
std::shared_ptr<T> copyOf(const std::shared_ptr<T>& from);

// An object read from a JSON value: any non-object is read like nil.
template <typename T>
std::shared_ptr<T> fromJson(const QJsonValue& value) {
  return std::make_shared<T>(value);
}

// The same from a tree node: through the class's node constructor where it has one, else through its value.
template <typename T>
std::shared_ptr<T> fromNode(const JsonNode& node) {
  if constexpr (std::is_constructible_v<T, const JsonNode&>) {
    return std::make_shared<T>(node);
  } else {
    return std::make_shared<T>(node.toValue());
  }
}

}  // namespace detail

template <auto Member>
FieldInfo jsonField(QLatin1StringView name, QLatin1StringView jsonKey) {
  using C = typename detail::MemberOf<decltype(Member)>::Class;
  static_assert(std::is_same_v<typename detail::MemberOf<decltype(Member)>::Type, QJsonValue>);
  FieldInfo f;
  f.name = name;
  f.jsonKey = jsonKey;
  f.kind = FieldKind::Json;
  f.get = [](const ModelObject& o) -> FieldValue { return static_cast<const C&>(o).*Member; };
  f.json = [](const ModelObject& o) -> const QJsonValue* { return &(static_cast<const C&>(o).*Member); };
  f.set = [](ModelObject& o, const FieldValue& v) {
    if (const auto* j = std::get_if<QJsonValue>(&v)) {
      static_cast<C&>(o).*Member = *j;
      return true;
    }
    if (isNil(v)) {
      static_cast<C&>(o).*Member = QJsonValue(QJsonValue::Undefined);
      return true;
    }
    return false;
  };
  f.copy = [](ModelObject& to, const ModelObject& from) {
    static_cast<C&>(to).*Member = static_cast<const C&>(from).*Member;
  };
  f.readJson = [](ModelObject& o, const QJsonValue& v) { static_cast<C&>(o).*Member = v; };
  f.readNode = [](ModelObject& o, const JsonNode& v) { static_cast<C&>(o).*Member = v.toValue(); };
  return f;
}

template <auto Member>
FieldInfo boolField(QLatin1StringView name) {
  using C = typename detail::MemberOf<decltype(Member)>::Class;
  static_assert(std::is_same_v<typename detail::MemberOf<decltype(Member)>::Type, bool>);
  FieldInfo f;
  f.name = name;
  f.kind = FieldKind::Bool;
  f.get = [](const ModelObject& o) -> FieldValue {
    return QJsonValue(qint64(static_cast<const C&>(o).*Member ? 1 : 0));
  };
  f.set = [](ModelObject& o, const FieldValue& v) {
    const auto* j = std::get_if<QJsonValue>(&v);
    if (j == nullptr || !(j->isDouble() || j->isBool())) {
      return false;
    }
    static_cast<C&>(o).*Member = j->isBool() ? j->toBool() : j->toDouble() != 0;
    return true;
  };
  f.copy = [](ModelObject& to, const ModelObject& from) {
    static_cast<C&>(to).*Member = static_cast<const C&>(from).*Member;
  };
  return f;
}

template <auto Member>
FieldInfo intField(QLatin1StringView name) {
  using C = typename detail::MemberOf<decltype(Member)>::Class;
  static_assert(std::is_same_v<typename detail::MemberOf<decltype(Member)>::Type, int>);
  FieldInfo f;
  f.name = name;
  f.kind = FieldKind::Int;
  f.get = [](const ModelObject& o) -> FieldValue { return QJsonValue(qint64(static_cast<const C&>(o).*Member)); };
  f.set = [](ModelObject& o, const FieldValue& v) {
    const auto* j = std::get_if<QJsonValue>(&v);
    if (j == nullptr || !j->isDouble()) {
      return false;
    }
    const qint64 n = j->toInteger(0);
    static_cast<C&>(o).*Member = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : int(n);
    return true;
  };
  f.copy = [](ModelObject& to, const ModelObject& from) {
    static_cast<C&>(to).*Member = static_cast<const C&>(from).*Member;
  };
  return f;
}

template <auto Member>
FieldInfo objectField(QLatin1StringView name, QLatin1StringView jsonKey) {
  using C = typename detail::MemberOf<decltype(Member)>::Class;
  using T = typename detail::SharedOf<typename detail::MemberOf<decltype(Member)>::Type>::Type;
  FieldInfo f;
  f.name = name;
  f.jsonKey = jsonKey;
  f.kind = FieldKind::Object;
  f.elementClass = &T::staticClassInfo;
  f.get = [](const ModelObject& o) -> FieldValue { return ObjectPtr(static_cast<const C&>(o).*Member); };
  f.set = [](ModelObject& o, const FieldValue& v) {
    if (isNil(v)) {
      (static_cast<C&>(o).*Member).reset();
      return true;
    }
    const auto* p = std::get_if<ObjectPtr>(&v);
    if (p == nullptr) {
      return false;
    }
    auto typed = std::dynamic_pointer_cast<T>(*p);
    if (!typed) {
      return false;
    }
    static_cast<C&>(o).*Member = std::move(typed);
    return true;
  };
  f.copy = [](ModelObject& to, const ModelObject& from) {
    static_cast<C&>(to).*Member = detail::copyOf(static_cast<const C&>(from).*Member);
  };
  f.readJson = [](ModelObject& o, const QJsonValue& v) { static_cast<C&>(o).*Member = detail::fromJson<T>(v); };
  f.readNode = [](ModelObject& o, const JsonNode& v) { static_cast<C&>(o).*Member = detail::fromNode<T>(v); };
  return f;
}

template <auto Member>
FieldInfo listField(QLatin1StringView name, QLatin1StringView jsonKey) {
  using C = typename detail::MemberOf<decltype(Member)>::Class;
  using T = typename detail::SharedOf<typename detail::MemberOf<decltype(Member)>::Type>::Type;
  FieldInfo f;
  f.name = name;
  f.jsonKey = jsonKey;
  f.kind = FieldKind::List;
  f.elementClass = &T::staticClassInfo;
  f.get = [](const ModelObject& o) -> FieldValue {
    const auto& list = static_cast<const C&>(o).*Member;
    return ObjectList(list.begin(), list.end());
  };
  f.set = [](ModelObject& o, const FieldValue& v) {
    auto& list = static_cast<C&>(o).*Member;
    if (isNil(v)) {
      list.clear();
      return true;
    }
    const auto* l = std::get_if<ObjectList>(&v);
    if (l == nullptr) {
      return false;
    }
    std::vector<std::shared_ptr<T>> typed;
    typed.reserve(l->size());
    for (const auto& p : *l) {
      auto t = std::dynamic_pointer_cast<T>(p);
      if (!t) {
        return false;
      }
      typed.push_back(std::move(t));
    }
    list = std::move(typed);
    return true;
  };
  f.copy = [](ModelObject& to, const ModelObject& from) {
    const auto& source = static_cast<const C&>(from).*Member;
    auto& target = static_cast<C&>(to).*Member;
    target.clear();
    target.reserve(source.size());
    for (const auto& p : source) {
      target.push_back(detail::copyOf(p));
    }
  };
  // Elements that are not JSON objects are skipped: a model needs a dictionary.
  f.readJson = [](ModelObject& o, const QJsonValue& v) {
    auto& list = static_cast<C&>(o).*Member;
    list.clear();
    if (!v.isArray()) {
      return;
    }
    const QJsonArray array = v.toArray();
    list.reserve(size_t(array.size()));
    // Indexing: the range form of QJsonArray builds each value the slow way.
    for (qsizetype i = 0; i < array.size(); ++i) {
      if (const QJsonValue e = array.at(i); e.isObject()) {
        list.push_back(detail::fromJson<T>(e));
      }
    }
  };
  f.readNode = [](ModelObject& o, const JsonNode& v) {
    auto& list = static_cast<C&>(o).*Member;
    list.clear();
    list.reserve(v.count());
    v.forEachElement([&list](const JsonNode& e) {
      if (e.isObject()) {
        list.push_back(detail::fromNode<T>(e));
      }
    });
  };
  return f;
}

template <auto Member>
FieldInfo weakField(QLatin1StringView name) {
  using C = typename detail::MemberOf<decltype(Member)>::Class;
  using T = typename detail::SharedOf<typename detail::MemberOf<decltype(Member)>::Type>::Type;
  FieldInfo f;
  f.name = name;
  f.kind = FieldKind::WeakObject;
  f.get = [](const ModelObject& o) -> FieldValue { return ObjectPtr((static_cast<const C&>(o).*Member).lock()); };
  f.set = [](ModelObject& o, const FieldValue& v) {
    if (isNil(v)) {
      (static_cast<C&>(o).*Member).reset();
      return true;
    }
    const auto* p = std::get_if<ObjectPtr>(&v);
    auto typed = p != nullptr ? std::dynamic_pointer_cast<T>(*p) : nullptr;
    if (!typed) {
      return false;
    }
    static_cast<C&>(o).*Member = typed;
    return true;
  };
  f.copy = [](ModelObject&, const ModelObject&) {};
  return f;
}

}  // namespace fnd
