#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/ModelClass.h"

#include <QByteArray>
#include <QCborMap>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>

namespace fnd {

class ModelObject;

// Reads what KeyedArchiver wrote. Decoding always builds new objects; a caller copies them into live state
// only once the whole archive has decoded, so a bad archive changes nothing. Nested objects are only built
// as the class the reader expects (or a registered subclass of it).
class KeyedUnarchiver final {
 public:
  [[nodiscard]] bool containsValueForKey(const QString& key) const;
  // The plain value under `key`; QJsonValue::Undefined when absent or when it holds an object.
  [[nodiscard]] QJsonValue decodeObjectForKey(const QString& key) const;
  [[nodiscard]] ObjectPtr decodeObjectOfClass(const ClassInfo& expected, const QString& key) const;
  [[nodiscard]] ObjectList decodeObjectsOfClass(const ClassInfo& expected, const QString& key) const;
  template <typename T>
  [[nodiscard]] std::shared_ptr<T> decodeObjectOfClass(const QString& key) const {
    return std::static_pointer_cast<T>(decodeObjectOfClass(T::staticClassInfo(), key));
  }
  [[nodiscard]] bool decodeBoolForKey(const QString& key) const;
  [[nodiscard]] qint64 decodeIntegerForKey(const QString& key) const;
  [[nodiscard]] double decodeDoubleForKey(const QString& key) const;

  // The root object of an archive, of class `expected` or a subclass; empty with `error` set when the data is
  // not a complete, intact archive of that class.
  [[nodiscard]] static ObjectPtr unarchiveObjectWithData(const ClassInfo& expected, const QByteArray& data,
                                                         std::optional<Error>* error = nullptr);
  [[nodiscard]] static ObjectPtr unarchiveObjectWithFile(const ClassInfo& expected, const QString& path,
                                                         std::optional<Error>* error = nullptr);
  template <typename T>
  [[nodiscard]] static std::shared_ptr<T> unarchiveObjectWithData(const QByteArray& data,
                                                                  std::optional<Error>* error = nullptr) {
    return std::static_pointer_cast<T>(unarchiveObjectWithData(T::staticClassInfo(), data, error));
  }
  template <typename T>
  [[nodiscard]] static std::shared_ptr<T> unarchiveObjectWithFile(const QString& path,
                                                                  std::optional<Error>* error = nullptr) {
    return std::static_pointer_cast<T>(unarchiveObjectWithFile(T::staticClassInfo(), path, error));
  }

 private:
  explicit KeyedUnarchiver(QCborMap values, int depth) : values_(std::move(values)), depth_(depth) {}
  [[nodiscard]] static ObjectPtr decodeNested(const ClassInfo& expected, const QCborValue& value, int depth);

  QCborMap values_;
  int depth_ = 0;
};

}  // namespace fnd
