/*
 * Shows a sticker message, from the local sticker folder if the file is there and otherwise by
 * download. setModel tries the local path, then puts up a placeholder and, if the message's
 * address passes the checks, starts a downloader whose result replaces it with the sticker or a
 * failure picture. binding_ counts the bindings, so a result that arrives after another message
 * was bound is dropped.
 */
#include "Classes/chat/rows/KRChatExpressionBubbleView.h"

#include "Classes/Model/KRMediaType.h"
#include "Classes/notes/helpers/KREmotionManager.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/services/Tools.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Hosts a sticker address may name: the cloud store's download hosts and the chat's own sticker hosts.
bool isStickerHost(const QString& host) {
  // A configured entry that is not a string reads as empty text and would match an empty host.
  if (host.isEmpty()) return false;
  const QJsonObject stores =
      KRAppConfiguration::value(QStringLiteral("cloud_store"), QStringLiteral("download_hosts")).toObject();
  // The values are the hosts, not the keys. The whole name must match apart from case, so a
  // subdomain of a listed host is refused.
  for (auto it = stores.begin(); it != stores.end(); ++it) {
    if (it.value().toString().compare(host, Qt::CaseInsensitive) == 0) return true;
  }
  const QJsonArray extra = KRAppConfiguration::value(QStringLiteral("chat"), QStringLiteral("sticker_hosts")).toArray();
  for (const auto& value : extra) {
    if (value.toString().compare(host, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

}  // namespace

void KRChatExpressionBubbleView::build() {
  KRChatBaseBubbleView::build();
  imageView_ = std::make_shared<ui::AnimatedImageView>(ui::Rect{});
  addSubview(imageView_);
}

QString KRChatExpressionBubbleView::stickerPathForModel(const MessageModel& model) {
  if (!model.expression()) return {};
  const QJsonValue package = model.expression()->package();
  const QJsonValue name = model.expression()->name();
  if (!package.isString() || !name.isString()) return {};
  // Both parts come from the message and are joined to the path only when each passes as a plain
  // file name.
  if (!KREmotionManager::isPlainFileName(package.toString()) || !KREmotionManager::isPlainFileName(name.toString())) {
    return {};
  }
  return QDir(Tools::expressionPath()).filePath(package.toString() + u'/' + name.toString());
}

std::optional<QUrl> KRChatExpressionBubbleView::stickerURLForModel(const MessageModel& model) {
  if (!model.expression() || !model.expression()->url().isString()) return std::nullopt;
  // Strict mode makes a malformed address invalid instead of repairing it.
  const QUrl url(model.expression()->url().toString(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http" && scheme != u"https") || !isStickerHost(url.host())) return std::nullopt;
  return url;
}

void KRChatExpressionBubbleView::showFile(const QString& path) {
  // In the feed only the first frame is shown, so the sticker stands still there.
  if (model() && model()->isShowInFeed()) {
    imageView_->setImage(ui::AnimatedImageView::firstFrameOfFile(path));
  } else {
    imageView_->setAnimatedImageWithContentsOfFile(path);
  }
}

void KRChatExpressionBubbleView::setModel(const std::shared_ptr<MessageModel>& model) {
  KRChatBaseBubbleView::setModel(model);
  // Counted before the null check, so unbinding also voids callbacks still on their way.
  const int binding = ++binding_;
  if (downloader_) downloader_.reset();
  if (!model) return;
  const QString path = stickerPathForModel(*model);
  if (!path.isEmpty() && QFileInfo(path).isFile()) {
    showFile(path);
    setNeedsLayout();
    return;
  }
  // Stays in place when the message has no acceptable address.
  imageView_->setImage(ui::Image::named(QStringLiteral("chat_icon_photo_default")));
  if (const auto url = stickerURLForModel(*model)) {
    downloader_ = KRDownloader::initWithUrl(*url, KRMediaTypeImage);
    std::weak_ptr<KRChatExpressionBubbleView> weak = std::static_pointer_cast<KRChatExpressionBubbleView>(sharedView());
    downloader_->setSuccessBlock([weak, binding](int, const KRDownloadedObject&, const QUrl& fileURL) {
      auto self = weak.lock();
      // A download begun under binding 4 that ends after binding 5 must not put its sticker on the
      // newer message.
      if (!self || self->binding_ != binding) return;
      self->showFile(fileURL.toLocalFile());
    });
    downloader_->setFailureBlock([weak, binding](const std::optional<fnd::Error>&) {
      auto self = weak.lock();
      if (!self || self->binding_ != binding) return;
      self->imageView_->setImage(ui::Image::named(QStringLiteral("chat_icon_photo_failed")));
    });
    // Started after both blocks are set, so no result can come before its handler.
    downloader_->start();
  }
  setNeedsLayout();
}

void KRChatExpressionBubbleView::layoutSubviews() {
  const ui::Rect b = bounds();
  // The 27.5 is a margin of 10 on each side plus the 7.5-point arrow: a bubble 127.5 wide shows a
  // 100-point sticker, starting at 10 or, for the partner, at 17.5.
  imageView_->setFrame({contentX(10), 10, b.width() - 27.5, b.height() - 20});
}
