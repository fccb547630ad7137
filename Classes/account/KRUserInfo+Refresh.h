#pragma once

#include "Classes/shell/widgets/KRPartnerEdit.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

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

// What both partners can change in 我们的信息, each as one text: the two nicknames and birthdays ("yyyy-MM-dd", or
// nothing while unset), the start date, the declaration and the cover (its picture's key).
enum class SharedItem { MyNickname, OtherNickname, MyBirthday, OtherBirthday, LoveDate, Declaration, Cover };
// The item as this phone holds it.
[[nodiscard]] QString sharedItem(const KRUserInfo& info, SharedItem item);
// The same as the version an editor of it starts from.
[[nodiscard]] KRSharedVersion sharedVersion(SharedItem item);
// The item in a profile reply; nothing when the reply leaves it out.
[[nodiscard]] std::optional<QString> sharedItemOfReply(const KRUserInfo& info, const QJsonObject& data,
                                                       SharedItem item);
// Before an editor of `item` writes `mine` (by `write`): the profile is read again, and a value the partner saved
// since the editor started (`edit`'s seen version) is shown, comes into the account state, and is written over
// only once the person confirms. `what` names the item in the word ("我的昵称" → "Ta 刚刚修改过我的昵称").
void saveSharedItem(KRPartnerEdit& edit, SharedItem item, const QString& mine, const QString& what,
                    std::function<void()> write, std::function<void()> stopped = {});

}  // namespace KRUserInfo_Refresh
