#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <initializer_list>
#include <memory>
#include <vector>

namespace fnd {

// A JSON object that is written with its members in insertion order. Qt's objects always come out sorted by
// key; some stored formats are read by code that expects a given member first (the chat's message
// extension must have "type" before "status").
class JsonOrderedObject final {
 public:
  JsonOrderedObject() = default;
  JsonOrderedObject(std::initializer_list<std::pair<QString, QJsonValue>> members);

  // A key seen before keeps its place and takes the new value.
  JsonOrderedObject& insert(const QString& key, const QJsonValue& value);
  JsonOrderedObject& insert(const QString& key, const JsonOrderedObject& object);
  bool remove(const QString& key);

  [[nodiscard]] bool contains(const QString& key) const;
  [[nodiscard]] std::size_t size() const { return members_.size(); }
  [[nodiscard]] bool isEmpty() const { return members_.empty(); }
  [[nodiscard]] QStringList keys() const;

  // Compact UTF-8 with no blanks, members in insertion order (also inside nested ordered objects).
  [[nodiscard]] QByteArray toJson() const;
  // The same members in an ordinary (sorted) object.
  [[nodiscard]] QJsonObject toObject() const;

 private:
  struct Member {
    QString key;
    QJsonValue value;
    std::shared_ptr<const JsonOrderedObject> object;  // set for nested ordered objects
  };
  Member* find(const QString& key);
  JsonOrderedObject& put(Member member);

  std::vector<Member> members_;
};

}  // namespace fnd
