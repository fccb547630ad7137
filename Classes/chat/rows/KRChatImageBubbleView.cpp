#include "Classes/chat/rows/KRChatImageBubbleView.h"

#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/layout/KRLayoutHost.h"

void KRChatImageBubbleView::build() {
  KRChatBaseBubbleView::build();
  imageView_ = std::make_shared<KRChatBubbleImageView>(bounds());
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  addSubview(imageView_);
}

ui::Size KRChatImageBubbleView::bubbleSizeForPicture(const ui::Size& picture) {
  if (picture.width <= 0 || picture.height <= 0) return {kWideWidth, kTallHeight};
  if (picture.width > picture.height) return {kWideWidth, kMaxSide * picture.height / picture.width + 20};
  return {kMaxSide * picture.width / picture.height + 27.5, kTallHeight};
}

double KRChatImageBubbleView::heightForBubbleWithObject(const MessageModel& model) {
  return bubbleSizeForPicture(model.size()).height;
}

ui::Size KRChatImageBubbleView::sizeThatFits(const ui::Size&) const {
  return bubbleSizeForPicture(model() ? model()->size() : ui::Size{});
}

namespace {

// The store's host is configured as "host" or "host:port"; an address is the store's when both parts match.
bool isOnStore(const QUrl& url, const QString& mediaHost) {
  if (mediaHost.isEmpty()) return false;
  const QUrl store(QStringLiteral("http://") + mediaHost);
  return store.isValid() && url.host().compare(store.host(), Qt::CaseInsensitive) == 0 && url.port() == store.port();
}

}  // namespace

std::optional<QUrl> KRChatImageBubbleView::thumbnailURLForModel(const MessageModel& model) {
  if (model.remotePath().isEmpty()) return std::nullopt;
  const QUrl url(model.remotePath());
  if (!url.isValid()) return std::nullopt;
  const QString mediaHost = KRCloudStoreUtils::downloadHostForBucket(QStringLiteral("yunjianji"));
  // Anywhere else the address itself is the picture; a video there has no still to show.
  if (!isOnStore(url, mediaHost)) return url;
  QString path = url.path();
  while (path.startsWith(u'/')) path.remove(0, 1);
  return model.type() == 3 ? KRCloudStoreUtils::videoFirstFrameURLWithPath(path, mediaHost, kVideoFrameThumbnail)
                           : KRCloudStoreUtils::imageURLWithPath(path, mediaHost, kImageThumbnail);
}

void KRChatImageBubbleView::setModel(const std::shared_ptr<MessageModel>& model) {
  KRChatBaseBubbleView::setModel(model);
  if (!model) return;
  const ui::Image::Ptr local = model->isSender() ? model->image() : model->thumbnailImage();
  if (local) {
    UIImageView_Progress::setImageWithURL(imageView_, std::nullopt, local);
  } else {
    const ui::Image::Ptr placeholder =
        model->image() ? model->image() : ui::Image::named(QStringLiteral("chat_icon_photo_default"));
    UIImageView_Progress::setImageWithURL(imageView_, thumbnailURLForModel(*model), placeholder);
  }
  // Every picture of the chat opens, also one not on the store (sent from here, or kept from before).
  if (model->type() == 2 && !model->isShowInFeed()) {
    KRLayoutHost::installed().installImageViewer(imageView_, QUrl(model->remotePath()));
  }
  setNeedsLayout();
}

void KRChatImageBubbleView::layoutSubviews() {
  imageView_->setFrame(bounds());
  backImageView()->setHidden(true);
  imageView_->setMaskImage(backImageView()->image());
}

void KRChatImageBubbleView::bubbleViewPressed() { raise(kRouterEventImageBubbleTapEventName); }
