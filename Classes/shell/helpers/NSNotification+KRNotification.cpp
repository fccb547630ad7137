#include "Classes/shell/helpers/NSNotification+KRNotification.h"

namespace NSNotification_KRNotification {
namespace {

const QString kOperationKey = QStringLiteral("operation");
const QString kTypeKey = QStringLiteral("type");

std::optional<int> read(const fnd::Notification& notification, const QString& key) {
  const QVariant value = notification.attachedValue(key);
  if (!value.isValid()) {
    return std::nullopt;
  }
  return value.toInt();
}

void write(fnd::Notification& notification, const QString& key, std::optional<int> value) {
  notification.setAttachedValue(key, value ? QVariant(*value) : QVariant());
}

}  // namespace

fnd::Notification notificationWithName(const QString& name, std::optional<int> operation, std::optional<int> type,
                                       const QVariantMap& userInfo) {
  fnd::Notification notification(name, {}, userInfo);
  write(notification, kOperationKey, operation);
  write(notification, kTypeKey, type);
  return notification;
}

std::optional<int> operation(const fnd::Notification& notification) { return read(notification, kOperationKey); }

void setOperation(fnd::Notification& notification, std::optional<int> operation) {
  write(notification, kOperationKey, operation);
}

std::optional<int> type(const fnd::Notification& notification) { return read(notification, kTypeKey); }

void setType(fnd::Notification& notification, std::optional<int> type) { write(notification, kTypeKey, type); }

}  // namespace NSNotification_KRNotification
