#include "Classes/account/KROfficialWeibo.h"

#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/account/KRInvitation.h"

#include "Platform/Clients/Social/SocialClient.h"

namespace KROfficialWeibo {

QString recommendationText() {
  return QStringLiteral(
             "我说他们怎么谈了3年恋爱还一天到晚腻在一起，原来是用了情侣软件@云笺集，我们也下了一个试试吧[嘻嘻][嘻嘻]") +
         QLatin1Char(' ') + KRInvitation::downloadPageURL();
}

QString recommendationImageURL() {
  return QStringLiteral("http://%1/share_weibo.jpg")
      .arg(KRCloudStoreUtils::downloadHostForBucket(KRUploader::kDefaultBucket));
}

void followOfficalWeiboWithPost(bool post) {
  auto& client = clients::SocialClient::shared();
  const QString official = client.keys().followAccounts.value(clients::kSocialPlatformSina);
  // The launch offers the configured account; without one there is nothing to follow.
  if (official.isEmpty()) return;
  client.follow(clients::kSocialPlatformSina, official, [post](const clients::SocialResponse& response) {
    if (!response.succeeded() || !post) return;
    clients::SocialShareContent content;
    content.text = recommendationText();
    content.imageURL = recommendationImageURL();
    clients::SocialClient::shared().share(clients::kSocialPlatformSina, content, nullptr, {});
  });
}

}  // namespace KROfficialWeibo
