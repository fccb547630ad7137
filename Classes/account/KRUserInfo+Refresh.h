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
// `done`, when given, hears whether the service took the settings (also when nothing is sent: false).
void updateUserCouldSettings(KRUserInfo& info, std::function<void(bool saved)> done = {});
// key: "group_photo" or "declaration"; any other key sends the stored object unchanged.
void updateLoverCouldSettingsFor(KRUserInfo& info, const QString& key);

// What a profile reply changes, in the order the refresh applies it (the refresh's success step). A reply that
// brings a chat password logs the chat in at once (right after a sign-in), not a tick later.
void applyProfileReply(KRUserInfo& info, const QJsonObject& data);

}  // namespace KRUserInfo_Refresh
