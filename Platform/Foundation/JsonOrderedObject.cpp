/*
 * Keeps members in a vector, in the order in which their keys were first inserted, and finds them
 * by linear search. Both insert forms end in put(), which replaces or appends, so a key occurs at
 * most once. A member carries either a plain value or a pointer to a nested ordered object, and
 * both output methods look at the pointer first.
 */
#include "Platform/Foundation/JsonOrderedObject.h"

#include "Platform/Foundation/Json.h"

#include <QStringList>

#include <algorithm>

namespace fnd {

JsonOrderedObject::JsonOrderedObject(std::initializer_list<std::pair<QString, QJsonValue>> members) {
  for (const auto& [key, value] : members) {
    insert(key, value);
  }
}

JsonOrderedObject::Member* JsonOrderedObject::find(const QString& key) {
  auto it = std::find_if(members_.begin(), members_.end(), [&key](const Member& m) { return m.key == key; });
  return it == members_.end() ? nullptr : &*it;
}

JsonOrderedObject& JsonOrderedObject::put(Member member) {
  // The whole member is replaced, so a plain value put over a nested object also clears the old
  // pointer.
  if (Member* existing = find(member.key)) {
    *existing = std::move(member);
  } else {
    members_.push_back(std::move(member));
  }
  return *this;
}

JsonOrderedObject& JsonOrderedObject::insert(const QString& key, const QJsonValue& value) {
  // Undefined becomes null and the key stays, whereas QJsonObject::insert would remove the key.
  return put(Member{key, value.isUndefined() ? QJsonValue(QJsonValue::Null) : value, nullptr});
}

JsonOrderedObject& JsonOrderedObject::insert(const QString& key, const JsonOrderedObject& object) {
  // The nested object is copied here, so later changes to the caller's object do not show in this
  // one, and inserting an object into itself makes no cycle.
  return put(Member{key, QJsonValue(), std::make_shared<const JsonOrderedObject>(object)});
}

bool JsonOrderedObject::remove(const QString& key) {
  const auto before = members_.size();
  std::erase_if(members_, [&key](const Member& m) { return m.key == key; });
  return members_.size() != before;
}

bool JsonOrderedObject::contains(const QString& key) const {
  return std::any_of(members_.begin(), members_.end(), [&key](const Member& m) { return m.key == key; });
}

QStringList JsonOrderedObject::keys() const {
  QStringList out;
  for (const Member& m : members_) out.append(m.key);
  return out;
}

QByteArray JsonOrderedObject::toJson() const {
  QByteArray out("{");
  bool first = true;
  for (const Member& m : members_) {
    if (!first) out.append(',');
    first = false;
    out.append(Json::write(QJsonValue(m.key)));
    out.append(':');
    out.append(m.object ? m.object->toJson() : Json::write(m.value));
  }
  out.append('}');
  return out;
}

QJsonObject JsonOrderedObject::toObject() const {
  QJsonObject out;
  for (const Member& m : members_) {
    out.insert(m.key, m.object ? QJsonValue(m.object->toObject()) : m.value);
  }
  return out;
}

}  // namespace fnd
