#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace fnd {

// A posted notification, as a value: a name, the posting object (may be empty), user info, and values that
// other code attaches to the notification itself (not to its user info), read back by every observer.
class Notification final {
 public:
  Notification() = default;
  explicit Notification(QString name, std::shared_ptr<void> object = {}, QVariantMap userInfo = {})
      : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo)) {}

  [[nodiscard]] const QString& name() const { return name_; }
  [[nodiscard]] const std::shared_ptr<void>& object() const { return object_; }
  [[nodiscard]] const QVariantMap& userInfo() const { return userInfo_; }

  // An invalid (null) value stands for "not attached".
  [[nodiscard]] QVariant attachedValue(const QString& key) const { return attached_.value(key); }
  void setAttachedValue(const QString& key, const QVariant& value) {
    if (value.isValid()) {
      attached_.insert(key, value);
    } else {
      attached_.remove(key);
    }
  }

 private:
  QString name_;
  std::shared_ptr<void> object_;
  QVariantMap userInfo_;
  QVariantMap attached_;
};

}  // namespace fnd
