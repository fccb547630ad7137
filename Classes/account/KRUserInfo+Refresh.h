#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

class KRUserInfo;

// The account state brought level with the couple service (profile, partner's place, chat password, cloud
// settings), and my settings and the couple's written back. All three return at once and act on the reply,
// on the main thread; a failure goes to the service road's central handler.
namespace KRUserInfo_Refresh {

// Does nothing unless the account state is valid.
void refreshInfoFromNetWork();
void updateUserCouldSettings(KRUserInfo& info);
// key: "group_photo" or "declaration"; any other key sends the stored object unchanged.
void updateLoverCouldSettingsFor(KRUserInfo& info, const QString& key);

// What a profile reply changes, in the order the refresh applies it (the refresh's success step).
void applyProfileReply(KRUserInfo& info, const QJsonObject& data);

// The chat manager installs its login here; a refresh that brings a chat password calls it.
void setChatLoginHandler(std::function<void()> handler);

}  // namespace KRUserInfo_Refresh
