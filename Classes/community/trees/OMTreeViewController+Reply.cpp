// The tree screen's reply bar: text with the partner mention, picked or taken photos, uploads and the send.
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/Tools.h"
#include "Libraries/KRAssetsPicker/KRPhotoRollSaver.h"
#include "Libraries/input-bar/KRPlusOperationView.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Views/Screen.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>

#include <utility>

namespace {

// Serves both the copies written for upload and the cached thumbnails; QImage's save takes 0 to
// 100, so there it becomes 70.
constexpr double kJPEGQuality = 0.7;
// Uploads fill the progress display only up to 0.9, leaving the last tenth for the post that
// follows them.
constexpr double kUploadShare = 0.9;
// These sizes go with thumbnailSizeForCount: the shrunk picture is cached under the URL built from
// that size, so a change to one needs the same change to the other.
constexpr double kSingleThumbWidth = 400;
constexpr double kPairThumbSide = 260;
constexpr double kGridThumbSide = 160;
const QString kBucket = QStringLiteral("norv-omela");
const QString kSending = QStringLiteral("发送中...");

// A non-empty path means the picture has already been stored in the bucket, which is how a retry
// knows what to skip.
bool hasPath(const std::shared_ptr<OMRestImage>& image) {
  return image && image->path().isString() && !image->path().toString().isEmpty();
}

// The sent bud's pictures go into the image cache as they went up, with the thumbnail its card asks for, so
// neither is downloaded again. On the community's cache queue, after the main thread has moved on: only image
// operations there (no painter, which must not outlive the application), and tests wait for that queue.
void warmCaches(const std::shared_ptr<OMRestImage>& image, int count) {
  // The file name and both URLs are worked out here and captured by value, so the queued work
  // never touches the image object. The image's path must be set before this call, since the URLs
  // are built from it.
  const QString file = image->localPath().toString();
  const auto full = image->getURL();
  const auto thumbURL =
      KRCloudStoreUtils::imageURLWithPath(image->path(), image->host(), OMTreeViewController::thumbnailSizeForCount(count));
  OMListSupport::afterCacheWrites([file, full, thumbURL, count] {
    QFile source(file);
    // A copy that can't be read or decoded just leaves the cache as it was; the send itself
    // doesn't depend on it.
    if (!source.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = source.readAll();
    const QImage picture = QImage::fromData(bytes);
    if (picture.isNull()) return;
    const auto cache = net::ImageCache::sharedImageCache();
    // Stored with the file's own bytes rather than a fresh encoding, so the cache holds exactly
    // what was uploaded.
    if (full) cache->storeImage(ui::Image::make(picture), bytes, net::ImageCache::cacheKeyForURL(*full));
    if (!thumbURL) return;
    QImage thumb = picture;
    if (count == 1) {
      // A lone photo keeps its proportions and is never enlarged: 1000 by 500 becomes 400 by 200,
      // while one 300 wide stays as it is.
      if (picture.width() > kSingleThumbWidth) {
        thumb = picture.scaled(int(kSingleThumbWidth), qRound(picture.height() * kSingleThumbWidth / picture.width()),
                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      }
    } else {
      const int side = int(count == 2 ? kPairThumbSide : kGridThumbSide);
      // Several photos get a centred square cut: for three photos, one of 1200 by 800 has an edge
      // of 800, is cut from x 200 and y 0, and shrinks to 160 by 160. For two photos the side is
      // 260.
      const int edge = std::min(picture.width(), picture.height());
      thumb = picture.copy((picture.width() - edge) / 2, (picture.height() - edge) / 2, edge, edge)
                  .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    thumb.save(&buffer, "JPEG", int(kJPEGQuality * 100));
    cache->storeImage(ui::Image::make(std::move(thumb)), jpeg, net::ImageCache::cacheKeyForURL(*thumbURL));
  });
}

}  // namespace

// Beyond the bud screen's bar: photos, the partner mention and emoticons sent from their page.
void OMTreeViewController::setUpReplyBar(UIInputToolbar& bar) {
  bar.setIsPlusButtonVisible(true);
  bar.textView()->setEnableTextReplace(true);
  bar.setShowsEmotionSendButton(true);
  bar.setMoreButtonKeys({UIInputToolBarMoreCameraKey, UIInputToolBarMorePictureKey, UIInputToolBarMoreNoticeKey});
}

void OMTreeViewController::changePositionWithInputbarHeight(double height, double duration) {
  const double visible = fitTableAboveReplyBar(height, duration);
  // The bar's first fit, as the screen opens, leaves the rows alone: a place restored from the cache stays.
  if (!std::exchange(replyBarPlaced_, true)) return;
  // Then a keyboard or panel coming, going or changing keeps the newest bud in sight above the bar.
  keepRowAboveReplyBar(visible, -1);
}

bool OMTreeViewController::inputToolbarShouldBeginEditing(UIInputToolbar&) {
  // Until the head card is there, typing is refused and a toast tells the user to wait.
  if (!head_) {
    KRToast::showErrorWithString(QStringLiteral("加载中,请稍后"));
    return false;
  }
  return true;
}

void OMTreeViewController::inputToolbarViewDidChange(UIInputToolbar& bar) {
  // The text decides: typing, pasting or deleting the mention at the start updates both the plus
  // panel's button and the flag that goes out with the bud. The button's own press works the other
  // way round, changing the text to suit the button.
  const bool mention = bar.textView()->text().startsWith(kMention);
  if (const auto item = bar.plusViewItemWithKey(UIInputToolBarMoreNoticeKey)) item->setSelected(mention);
  budToSend_->setAt_lover(mention ? 1 : 0);
}

bool OMTreeViewController::inputToolbarShouldChangeTextInRange(UIInputToolbar& bar, const fnd::Range& range,
                                                               const QString& text) {
  // The return key arrives as a newline; it sends, and answering false keeps the newline out of
  // the text.
  if (text == QLatin1String("\n")) {
    inputButtonPressed();
    return false;
  }
  const auto item = bar.plusViewItemWithKey(UIInputToolBarMoreNoticeKey);
  const QString current = bar.textView()->text();
  // While the mention is on, it is edited as one piece. A change starting at positions 0 to 4 that
  // replaces or deletes characters removes the whole mention and keeps the rest of the text; a
  // plain insertion there is refused. Either way the answer is false, because the text has already
  // been given its final form.
  if (item && item->isSelected() && current.startsWith(kMention) && range.location <= 4) {
    if (range.length > 0) bar.textView()->setText(current.mid(kMention.size()));
    return false;
  }
  return true;
}

void OMTreeViewController::inputToolbarPlusOperationViewPressButtonWithKey(UIInputToolbar& bar, const QString& key) {
  if (key == UIInputToolBarMoreNoticeKey) {
    const auto item = bar.plusViewItemWithKey(key);
    const QString text = bar.textView()->text();
    // Only a mismatch between button and text leads to a change, so the mention is never put in
    // twice and a text without it is never cut.
    if (item && item->isSelected() && !text.startsWith(kMention)) {
      bar.textView()->setText(kMention + text);
    } else if (item && !item->isSelected() && text.startsWith(kMention)) {
      bar.textView()->setText(text.mid(kMention.size()));
    }
  } else if (key == UIInputToolBarMoreCameraKey) {
    takePhoto();
  } else if (key == UIInputToolBarMorePictureKey) {
    pickerPhotos();
  }
}


void OMTreeViewController::inputButtonPressed() { didSendText(inputToolbar()->textView()->text()); }

void OMTreeViewController::didSendText(const QString& text) {
  // Photos alone are enough to send. The text passed in is used only for this check; generateBud
  // reads the bar again, so what goes out is the text at that later moment.
  if ((text.isEmpty() && assets_.empty()) || sending_) return;
  const auto weak = weakSelf();
  OMUserInfo::checkUserInfoAndGenerateComplete([weak] {
    if (const auto s = weak.lock()) s->generateBud();
  });
}

// ---- Photos ----

void OMTreeViewController::setAssets(KRAssetList assets) {
  // Selection and the number on the plus button change together here and in removeAssets;
  // assigning assets_ directly would leave the button showing an old count.
  assets_ = std::move(assets);
  inputToolbar()->setPlusButtonNumber(int(assets_.size()));
}

void OMTreeViewController::removeAssets() {
  assets_.clear();
  inputToolbar()->setPlusButtonNumber(0);
}

void OMTreeViewController::pickerPhotos() {
  // The picker is given the current selection, and what it hands back replaces assets_ rather than
  // being added to it.
  auto picker = KRAssetsPickerController::create(assets_);
  picker->setMode(KRAssetsPickerModeMultiple);
  picker->setMaximumNumberOfSelection(kMaxPhotos);
  picker->setAssetsFilter(ui::AssetsFilter::AllPhotos);
  picker->setPickerDelegate(std::static_pointer_cast<KRAssetsPickerControllerDelegate>(self()));
  presentViewController(picker, true);
}

void OMTreeViewController::assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController&,
                                                                        const KRAssetList& assets) {
  setAssets(assets);
  if (!assets_.empty()) generateBudImage();
}

void OMTreeViewController::takePhoto() {
  if (!KRImagePickerViewController::isSourceTypeAvailable(KRImagePickerSourceType::Camera)) {
    auto alert = std::make_shared<ui::AlertView>(QStringLiteral("提示"), QStringLiteral("设备不支持相机！"),
                                                 QStringLiteral("确定"));
    alert->show();
    return;
  }
  auto camera = KRImagePickerViewController::create();
  camera->setSourceType(KRImagePickerSourceType::Camera);
  camera->setMode(1);
  camera->setDelegate(std::static_pointer_cast<KRImagePickerViewControllerDelegate>(self()));
  presentViewController(camera, true);
}

void OMTreeViewController::imagePickerControllerDidFinishPickingMediaWithInfo(KRImagePickerViewController& picker,
                                                                            const KRPickedMediaInfo& info) {
  const auto weak = weakSelf();
  // The save callback holds the camera controller strongly, so it can still be dismissed when
  // saving ends, but holds this screen weakly. The camera closes whether or not the save worked.
  const auto camera = picker.sharedController();
  KRPhotoRollSaver::saveImageToRoll(info.originalImage, [weak, camera](const std::shared_ptr<ui::Asset>& asset,
                                                                       const std::optional<fnd::Error>&) {
    camera->dismissViewControllerAnimated(true, [weak, asset] {
      const auto s = weak.lock();
      // No asset means the photo wasn't saved to the roll, and the selection stays as it was.
      if (!s || !asset) return;
      auto list = s->assets_;
      list.push_back(asset);
      s->setAssets(std::move(list));
      s->generateBudImage();
    });
  });
}

void OMTreeViewController::imagePickerControllerDidCancel(KRImagePickerViewController& picker) {
  picker.dismissViewControllerAnimated(true);
}

// Rebuilds the bud's pictures from assets_, in the same order. The new image objects have no
// bucket path yet, so a changed selection uploads every picture again, while a plain retry keeps
// the old objects and the paths they gained.
void OMTreeViewController::generateBudImage() {
  std::vector<std::shared_ptr<OMRestImage>> images;
  const double scale = ui::Screen::mainScreen().scale();
  const QString host = KRCloudStoreUtils::downloadHostForBucket(kBucket);
  for (const auto& asset : assets_) {
    const auto representation = asset ? asset->defaultRepresentation() : nullptr;
    if (!representation) continue;
    // Named after the asset itself: two photos whose files share a name never send each other's picture.
    const QString address = asset->assetURL().absoluteString();
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Md5).toHex()) +
        QStringLiteral(".jpg");
    const QString path = fnd::Sandbox::temporaryPath() + QLatin1Char('/') + name;
    const auto picture = representation->fullScreenImage();
    if (!picture) continue;
    // The name depends on the asset's address alone, so picking the same photo again finds its
    // earlier copy and skips the JPEG encoding.
    if (!QFile::exists(path)) {
      QFile file(path);
      if (file.open(QIODevice::WriteOnly)) file.write(picture->jpegData(kJPEGQuality));
    }
    auto image = std::make_shared<OMRestImage>();
    // Size times the picture's scale gives pixels, and dividing by the screen's scale gives the
    // size sent: 1500 by 1000 pixels on a scale 2 screen goes out as 750 by 500. The conversion to
    // whole numbers drops fractions.
    const ui::Size pixels{picture->size().width * picture->scale(), picture->size().height * picture->scale()};
    image->setWidth(qint64(pixels.width / scale));
    image->setHeight(qint64(pixels.height / scale));
    image->setHost(host);
    image->setLocalPath(path);
    image->setAssetPath(address);
    images.push_back(std::move(image));
  }
  budToSend_->setResource(std::move(images));
  inputToolbar()->becomeFirstResponder();
}

// ---- Sending ----

void OMTreeViewController::generateBud() {
  // Checked again because the user info check in didSendText may finish later: of two quick
  // presses that both passed there, the second stops here once the first has started sending.
  if (sending_) return;
  budToSend_->setContent(inputToolbar()->textView()->text());
  budToSend_->setTo_post_id(treeId_);
  const std::size_t picked = assets_.size();
  // No photo gives 0, one gives 1 and two or more give 2. The upload callbacks read this value
  // back to decide whether to warm the caches, so it must be set before uploadResources.
  budToSend_->setResource_type(picked == 1 ? 1 : picked >= 2 ? 2 : 0);
  if (picked == 0) {
    KRToast::showStatusWithString(QStringLiteral("发送中.."));
    commitBud(budToSend_);
  } else {
    uploadResources(budToSend_, 1);
  }
}

bool OMTreeViewController::uploadFailed(unsigned attempt) {
  // True only for the first failure of the current attempt. Clearing sending_ makes the attempt's
  // remaining callbacks stop at their own checks, so a late success can't post a bud whose other
  // picture failed.
  if (attempt != attempt_ || !sending_) return false;
  sending_ = false;
  // The central handling speaks after this; where it shows nothing, the progress display must not stay
  // over the screen, so the text and photos remain usable for another send.
  fnd::DispatchQueue::mainQueue()->async([] {
    const auto shown = KRToast::current();
    // Only a progress display is dismissed; an error toast put up in the meantime stays readable.
    if (shown && shown->kind == KRToast::Kind::Progress) KRToast::dismiss();
  });
  return true;
}

void OMTreeViewController::uploadResources(const std::shared_ptr<OMRestBud>& bud, int fileType) {
  sending_ = true;
  // Each attempt takes a new number, and callbacks carry the number they started with. An upload
  // left over from a failed attempt therefore can't add to the count of the next one.
  const unsigned attempt = ++attempt_;
  KRToast::showProgress(0, kSending);
  // Must be reset before the loop, because pictures that already have a path count themselves at
  // once inside it.
  finished_ = 0;
  const int datatype = (fileType == 1 || fileType == 2) ? 1 : 256;
  const auto images = bud->resource();
  const int total = int(images.size());
  const auto weak = weakSelf();
  // Counts one stored picture and posts the bud when the last is in, in whatever order the uploads
  // end. With four photos, the second to finish shows 2 / 4 * 0.9 = 0.45. A single photo shows its
  // progress from the uploader's own callback instead.
  const auto finishOne = [weak, bud, total, attempt] {
    const auto s = weak.lock();
    if (!s || attempt != s->attempt_ || !s->sending_) return;
    ++s->finished_;
    if (total > 1) KRToast::showProgress(float(double(s->finished_) / total * kUploadShare), kSending);
    if (s->finished_ == total) s->commitBud(bud);
  };
  for (int i = 0; i < total; ++i) {
    const auto image = images[std::size_t(i)];
    if (hasPath(image)) {
      finishOne();
      continue;
    }
    // The position goes into the key counted from 1, so the first photo passes 1.
    const QString key = Tools::getOMResourceNameWith(fileType, i + 1);
    auto uploader = KRUploader::uploadLocalFile(image->localPath().toString(), key, kBucket, datatype);
    uploader->startWithProgress(
        [weak, total, attempt](float p, qint64, qint64) {
          const auto s = weak.lock();
          if (!s || attempt != s->attempt_ || !s->sending_) return;
          KRLOG(0, QStringLiteral("UI"), QStringLiteral("%1 %2"), QString::number(s->finished_), QString::number(double(p)));
          if (total == 1) KRToast::showProgress(float(p * kUploadShare), kSending);
        },
        [image, total, finishOne, bud](const QString& stored) {
          // The key stays even when the attempt has ended: a retry then skips this picture.
          image->setPath(stored);
          const qint64 kind = fnd::integerValueOf(bud->resource_type());
          if (kind == 1 || kind == 2) warmCaches(image, total);
          finishOne();
        },
        [weak, attempt](const fnd::Error& error, bool* handled) {
          KRLOG(1, QStringLiteral("UI"), QStringLiteral("upload error %1"), error.localizedDescription());
          // Only the attempt's first failure goes on to the central handling; later ones change nothing.
          const auto s = weak.lock();
          *handled = s && !s->uploadFailed(attempt);
        });
  }
}

void OMTreeViewController::commitBud(const std::shared_ptr<OMRestBud>& bud) {
  // Already true after uploads, but a text-only reply comes here directly and needs it set, so
  // that a second press can't post it twice.
  sending_ = true;
  const auto params = bud->toApiParam();
  if (!params) {
    // Every way out of a send has to clear the flag, or didSendText would refuse all further
    // replies.
    sending_ = false;
    KRToast::showErrorWithString(QStringLiteral("发送失败"));
    return;
  }
  const auto weak = weakSelf();
  OMHttpApi::apiBudSingleWithData(*params, QStringLiteral("POST"))
      ->requestWithSuccess(
          [weak](const QJsonValue& data) {
            const auto s = weak.lock();
            if (!s) return;
            s->sending_ = false;
            const auto sent = OMRestBud::initWithDictionary(data.toObject().value(QStringLiteral("comment")));
            // Text and photos are cleared only below this point, so an answer without a usable bud
            // leaves them in place for another try.
            if (!sent) {
              KRToast::showErrorWithString(QStringLiteral("发送失败"));
              return;
            }
            KRHttpHooks::event(QStringLiteral("4_omela_bud_send"), QString());
            s->removeAssets();
            s->inputToolbar()->textView()->setText(QString());
            KRToast::showSuccessWithString(QStringLiteral("发送成功"));
            // The signed-in user is filled in before the layout is made, because the card is laid
            // out from this model.
            if (const auto user = OMUserInfo::shareInfo()->user()) {
              sent->setUser(user->copy());
              sent->setOwner_user_id(user->id());
            }
            s->completeBud(*sent);
            s->sent_.push_back(KRLayoutManager::shareManager()->layoutWithBudModel(*sent, true));
            if (s->tree_) {
              // The new bud's level serves as the tree's reply count; the model and treeDict_ get
              // the same value before relayTree runs, so the two don't drift apart.
              s->tree_->setComments_count(sent->level());
              s->treeDict_.insert(QStringLiteral("comments_count"), sent->level());
              s->relayTree();
            }
            // The next reply starts without the pictures of this one.
            s->budToSend_->setResource({});
            s->tableView()->reloadData();
            // Row 0 is the head, so the number of replies is also the last row's index: 20 loaded
            // and 1 sent give row 21. The reload has to come first, or the table wouldn't know
            // that row yet.
            const int last = int(s->loaded_.size() + s->sent_.size());
            s->tableView()->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(last, 0),
                                                   ui::TableViewScrollPosition::Bottom, true);
          },
          [weak](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
            // A reply to a tree pulled up meanwhile: the text stays, and the toast says why it went nowhere.
            toldGone(error, handled, kTreeGone);
            // Done for every error, whether or not toldGone has shown its toast, so the kept text
            // and photos can be sent again. Pictures already uploaded keep their paths and are
            // skipped then.
            if (const auto s = weak.lock()) s->sending_ = false;
          });
}
