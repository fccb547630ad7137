#include "Classes/Model/community/OMRestUser.h"
#include "Classes/Model/community/OMRestEntityProtocol.h"
#include "Classes/Model/community/OMRestUserMessage.h"

#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/shell/services/KRSkinManager.h"

// The community users' looks come from the skin and the cloud store, which sit above the models; so they are
// defined here.

ui::Image::Ptr OMRestUser::defaultHeadImage() const {
  return KRSkinManager::shareInstance()->imageWithKey(isMale() ? QStringLiteral("kCommonBoyDefaultHeadImage")
                                                               : QStringLiteral("kCommonGirlDefaultHeadImage"));
}

std::optional<ui::Color> OMRestUser::userTextColor() const {
  return KRSkinManager::shareInstance()->colorWithKey(isMale() ? QStringLiteral("kBoyColor")
                                                               : QStringLiteral("kGirlColor"));
}

std::optional<QUrl> OMRestUser::avatarURL() const {
  // The store's full-size address is the avatar's "http://host/path", without reading the object into a model.
  constexpr KRThumbnailSize kFullSize = 6;
  const auto [path, host] = avatarPathAndHost();
  return KRCloudStoreUtils::imageURLWithPath(path, host, kFullSize);
}

std::optional<QUrl> OMRestUserMessage::avatarURL() const { return reply() ? reply()->avatarURL() : std::nullopt; }
