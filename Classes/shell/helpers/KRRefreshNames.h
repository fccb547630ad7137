#pragma once

#include <QString>

// Names of the notifications screens refresh by. Each belongs to the screen that observes it; they are
// gathered here so posters can use them before those screens exist.
inline const QString kKRRefreshFeedNotification = QStringLiteral("com.norvale.korrin.refresh.feed");
inline const QString kKRRefreshMemoryNotification = QStringLiteral("com.norvale.korrin.refresh.memory");
inline const QString kKRRefreshNoteDetailNotification =
    QStringLiteral("com.norvale.korrin.refresh.notedetailcontroller");
inline const QString kKRRefreshFavoriteDetailNotification =
    QStringLiteral("com.norvale.korrin.refresh.favoritedetailcontroller");
inline const QString kKRRefreshAlbumNotification = QStringLiteral("com.norvale.korrin.refresh.albumcontroller");
inline const QString kKRRefreshAnniversaryNotification = QStringLiteral("com.norvale.korrin.refresh.anniversary");
inline const QString kKRRefreshDatingNotification = QStringLiteral("com.norvale.korrin.refresh.dating");
inline const QString kKRRefreshSettingsNotification = QStringLiteral("com.norvale.korrin.refresh.settings");
inline const QString kKRRefreshProfileNotification = QStringLiteral("com.norvale.korrin.refresh.profilecontroller");
inline const QString kOMRefreshMainNotification = QStringLiteral("com.norvale.omela.refresh.maincontroller");
inline const QString kOMRefreshProfileNotification = QStringLiteral("com.norvale.omela.refresh.profilecontroller");
inline const QString kOMRefreshGroveNotification = QStringLiteral("com.norvale.omela.refresh.grovecontroller");
inline const QString kOMRefreshTreeNotification = QStringLiteral("com.norvale.omela.refresh.treecontroller");
inline const QString kKRImageViewerRefreshNotification = QStringLiteral("korrin.imageviewer.refresh");

// Plain notifications (no operation or type).
inline const QString kKRChatConnectedNotification = QStringLiteral("com.norvale.korrin.chat.connected");
inline const QString kKRChatDisconnectedNotification = QStringLiteral("com.norvale.korrin.chat.disconnected");
inline const QString kKRChatReconnectNotification = QStringLiteral("com.norvale.korrin.chat.reconnect");
inline const QString kKRBrowserHideControlNotification = QStringLiteral("com.norvale.korrin.browser.hidecontrol");
inline const QString kKRPasscodeDismissNotification = QStringLiteral("KRPasscodeDismissNotifacation");
