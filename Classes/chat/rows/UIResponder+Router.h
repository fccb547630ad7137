#pragma once

#include "Classes/chat/rows/MessageModel.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// Names of the events that chat cells and bubbles raise with ui::Responder::routerEventWithName. The event climbs
// the responder chain (the raiser's superviews, then their controllers) to the first screen that handles the
// name; the row's MessageModel travels under kRouterEventMessageKey.
inline const QString kRouterEventMessageKey = QStringLiteral("message");

// A link, e-mail address or phone number tapped in a text bubble; the tapped text under "url", "email" or "phone".
inline const QString kRouterEventTextURLTapEventName = QStringLiteral("kRouterEventTextURLTapEventName");
inline const QString kRouterEventTextEmailTapEventName = QStringLiteral("kRouterEventTextEmailTapEventName");
inline const QString kRouterEventTextPhoneTapEventName = QStringLiteral("kRouterEventTextPhoneTapEventName");
// A tap on a bubble whose kind handles no tap of its own.
inline const QString kRouterEventChatCellBubbleTapEventName = QStringLiteral("kRouterEventChatCellBubbleTapEventName");
inline const QString kRouterEventImageBubbleTapEventName = QStringLiteral("kRouterEventImageBubbleTapEventName");
inline const QString kRouterEventAudioBubbleTapEventName = QStringLiteral("kRouterEventAudioBubbleTapEventName");
inline const QString kRouterEventChatCellVideoTapEventName = QStringLiteral("kRouterEventChatCellVideoTapEventName");
inline const QString kRouterEventLocationBubbleTapEventName = QStringLiteral("kRouterEventLocationBubbleTapEventName");
// A button of the invitation bubble; "action" is "modify", "accept", "refuse" or "cancel".
inline const QString kRouterEventDatingBubbleTapEventName = QStringLiteral("kRouterEventDatingBubbleTapEventName");
inline const QString kRouterEventChatHeadImageTapEventName = QStringLiteral("kRouterEventChatHeadImageTapEventName");
// The retry button of an own failed message; the cell itself under kShouldResendCell.
inline const QString kResendButtonTapEventName = QStringLiteral("kResendButtonTapEventName");
inline const QString kShouldResendCell = QStringLiteral("kShouldResendCell");

// The row's model as it travels in a user-info map, and back (null when the map holds none).
inline QVariant routerValueOfMessage(const std::shared_ptr<MessageModel>& model) { return QVariant::fromValue(model); }
inline std::shared_ptr<MessageModel> routerMessageOf(const QVariantMap& userInfo) {
  return userInfo.value(kRouterEventMessageKey).value<std::shared_ptr<MessageModel>>();
}
