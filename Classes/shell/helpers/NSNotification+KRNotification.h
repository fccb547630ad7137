#pragma once

#include "Platform/Foundation/Notification.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// Refresh notifications: a plain notification that also carries an operation (KRRefreshOperation) and a type
// (KRRefreshType), attached to the notification itself. Either may be absent.
namespace NSNotification_KRNotification {

[[nodiscard]] fnd::Notification notificationWithName(const QString& name, std::optional<int> operation,
                                                     std::optional<int> type, const QVariantMap& userInfo = {});

[[nodiscard]] std::optional<int> operation(const fnd::Notification& notification);
void setOperation(fnd::Notification& notification, std::optional<int> operation);
[[nodiscard]] std::optional<int> type(const fnd::Notification& notification);
void setType(fnd::Notification& notification, std::optional<int> type);

}  // namespace NSNotification_KRNotification
