/*
 * Gives the script bridge its way onto the screen: install fills the bridge's hooks with closures
 * that open a sheet, composer, scanner or picker, or hand work to the sharing client and the
 * drawer manager. Arguments arrive as the page's JSON, are turned into the application's own
 * objects, and results go back through the completion passed with the call. Closures that need the
 * browser hold it weakly and do nothing once it is gone. Album results take a detour through a
 * delegate adapter, which a static list keeps alive beside its picker.
 */
#include "Classes/discover/KRWebBridgeScreens.h"

#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/account/KROfficialWeibo.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/notes/KRQRViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/widgets/KRShareActionSheet.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"

#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Net/ImageDownloader.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Photos/AssetRepresentation.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The picker holds its delegate weakly: the adapter lives as long as the picker it serves.
void keepWhilePicking(const std::shared_ptr<const void>& picker, std::shared_ptr<const void> adapter) {
  // Entries whose picker has gone are dropped only at the next call, so the last adapter may
  // outlive its picker until another pick starts. The adapter itself must not own the picker, or
  // the entry would never expire.
  static std::vector<std::pair<std::weak_ptr<const void>, std::shared_ptr<const void>>> kept;
  std::erase_if(kept, [](const auto& entry) { return entry.first.expired(); });
  kept.emplace_back(picker, std::move(adapter));
}

// A web page's picture request: the picked photos' file bytes, or the square crop as JPEG; nothing when closed.
class PickerToPage final : public KRAssetsPickerControllerDelegate {
 public:
  using Done = std::function<void(std::optional<std::vector<QByteArray>>)>;
  explicit PickerToPage(Done done) : done_(std::move(done)) {}
  void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                    const KRAssetList& assets) override {
    std::vector<QByteArray> pictures;
    for (const auto& asset : assets) {
      const auto file = asset ? asset->defaultRepresentation() : nullptr;
      // An asset without a representation is skipped, so the page may receive fewer pictures than
      // were picked, still in picking order.
      if (!file) continue;
      QByteArray bytes(static_cast<qsizetype>(file->size()), Qt::Uninitialized);
      fnd::Error error;
      // The buffer starts at the full file size and uninitialized, so it is cut to the count
      // really read: 600 bytes read of 1000 leave 600. A negative result becomes 0, which leaves
      // an empty entry in the list.
      bytes.resize(static_cast<qsizetype>(std::max(0LL, file->getBytes(bytes.data(), 0, file->size(), &error))));
      pictures.push_back(std::move(bytes));
    }
    picker.finishAnimated();
    answer(std::move(pictures));
  }
  void assetsPickerControllerDidCancel(KRAssetsPickerController& picker) override {
    picker.finishAnimated();
    answer(std::nullopt);
  }
  void assetsPickerControllerDidFinishPickerCropImage(KRAssetsPickerController& picker,
                                                      const ui::Image::Ptr& image) override {
    picker.finishAnimated();
    // A crop that yields no image is answered just like a cancel; otherwise the list holds exactly
    // one picture.
    answer(image ? std::optional(std::vector<QByteArray>{image->jpegData(0.8)}) : std::nullopt);
  }

 private:
  void answer(std::optional<std::vector<QByteArray>> pictures) {
    // The callback is taken out of the member before it runs, so a second delegate event finds it
    // empty and the page is answered at most once.
    if (auto done = std::exchange(done_, nullptr)) done(std::move(pictures));
  }
  Done done_;
};

// Maps a share-sheet key to the social client's platform name. An unknown key gives an empty
// string, which the share hook takes as a reason to stop.
QString socialPlatformOf(const QString& shareKey) {
  if (shareKey == KRShareWeiboKey) return clients::kSocialPlatformSina;
  if (shareKey == KRShareQQKey) return clients::kSocialPlatformQQ;
  if (shareKey == KRShareQZoneKey) return clients::kSocialPlatformQZone;
  if (shareKey == KRShareWeixinTimelineKey) return clients::kSocialPlatformWechatTimeline;
  if (shareKey == KRShareWeixinSessionKey) return clients::kSocialPlatformWechatSession;
  return {};
}

}  // namespace

namespace KRWebBridgeScreens {

void install(KRWebViewController& browser, KRWebBridge::Hooks& hooks) {
  // The browser owns the bridge and the bridge stores these hooks, so a strong pointer here would
  // form a cycle and neither would be freed.
  std::weak_ptr<KRWebViewController> weak = std::static_pointer_cast<KRWebViewController>(browser.sharedController());
  hooks.chooseShareTarget = [](const QStringList& keys, std::function<void(std::optional<QString>)> chosen) {
    const auto sheet = KRShareActionSheet::initWithTitle(QStringLiteral("分享"), keys);
    if (!sheet) return;
    sheet->showWithCompletionHandlerKey([chosen = std::move(chosen)](const QString& key) { chosen(key); });
  };
  hooks.share = [weak](const QString& key, const QJsonObject& args, std::function<void(QString)> done) {
    const QString platform = socialPlatformOf(key);
    const auto self = weak.lock();
    if (platform.isEmpty() || !self) return;
    clients::SocialShareContent content;
    content.text = args.value(QStringLiteral("content")).toString();
    // This flag steers three things below: the follow step, whether the picture travels as an
    // address or as a loaded image, and the wording of the error.
    const bool microblog = platform == clients::kSocialPlatformSina;
    // May run long after the call, once a picture has downloaded, so the browser is looked up
    // again; if it has closed meanwhile, nothing is shared.
    const auto post = [weak, platform, microblog, done](const clients::SocialShareContent& ready) {
      const auto shown = weak.lock();
      if (!shown) return;
      clients::SocialClient::shared().share(
          platform, ready, shown, [done, microblog](const clients::SocialResponse& r) {
            if (r.succeeded()) {
              // An empty string means success to the caller. Failures can't be mistaken for it,
              // since their text starts with "error code:" even when no description exists; a
              // response code of 3 reads "error code:3".
              done(QString());
            } else if (microblog) {
              done(QStringLiteral("error code:%1").arg(r.error ? r.error->localizedDescription() : QString()));
            } else {
              done(QStringLiteral("error code:%1").arg(r.responseCode));
            }
          });
    };
    if (microblog) {
      // A page that asks to follow the official account gets the follow and the recommendation post first.
      if (args.contains(QStringLiteral("follow"))) KROfficialWeibo::followOfficalWeiboWithPost(true);
      content.imageURL = args.value(QStringLiteral("imgUrl")).toString();
      post(content);
      return;
    }
    const QString title = args.value(QStringLiteral("title")).toString();
    // The link and title go to the client apart from the content, so they must be set before
    // either path below reaches post.
    clients::SocialClient::shared().setShareLink(platform, args.value(QStringLiteral("url")).toString(),
                                                 title.isEmpty() ? QStringLiteral("云笺集") : title);
    // The page's picture when it loads, else the application's icon.
    const QUrl picture(args.value(QStringLiteral("imgUrl")).toString());
    // A missing or non-text "imgUrl" also ends up as an empty address, so it takes the icon at
    // once without a download.
    if (picture.isEmpty()) {
      content.image = ui::Image::named(QStringLiteral("appicon"));
      post(content);
      return;
    }
    // The closure keeps its own copy of the content and is mutable so that it can add the image. A
    // failed download only swaps in the icon; the share still goes out.
    net::ImageDownloader::sharedDownloader()->downloadImageWithURL(
        picture, 0, {},
        [post, content](const ui::Image::Ptr& image, const std::optional<fnd::Error>&, net::ImageCacheType) mutable {
          content.image = image ? image : ui::Image::named(QStringLiteral("appicon"));
          post(content);
        });
  };
  hooks.openNoteComposer = [](const QString& text, const QString& title) {
    auto note = std::make_shared<KRRestNote>();
    auto content = std::make_shared<KRRestText>();
    content->setContent(text);
    note->setResource({content});
    auto composer = std::make_shared<KRCreateNoteViewController>(note);
    std::weak_ptr<KRCreateNoteViewController> shown = composer;
    // The composer names itself when its view loads; the page's title goes over that.
    KRDrawerManager::shareManager()->presentComposer(composer, true, [shown, title] {
      const auto c = shown.lock();
      // An empty title leaves the name the composer gave itself.
      if (!c || title.isEmpty()) return;
      if (c->titleView()) c->titleView()->setTitle(title);
      c->setTitle(title);
    });
  };
  hooks.postNote = [](const QJsonObject& args, std::function<void(bool)> done) {
    auto note = std::make_shared<KRRestNote>();
    note->setLocation(QString());
    note->setLocation_name(QString());
    // The note is dated at the moment of the call; no date is read from the page's arguments.
    note->setEvent_happen_datetime(fnd::Clock::now());
    const QString text = args.value(QStringLiteral("text")).toString();
    const QJsonValue pictures = args.value(QStringLiteral("pictures"));
    std::vector<std::shared_ptr<KRRestResource>> resources;
    // A missing or null "pictures" makes a text note; another value takes the picture branch. Two
    // pictures with the text "hi" become two image resources, each described as "hi", with no
    // separate text resource.
    if (!pictures.isUndefined() && !pictures.isNull()) {
      note->setResource_type(5);
      for (const QJsonValue& entry : pictures.toArray()) {
        const QJsonObject picture = entry.toObject();
        auto image = std::make_shared<KRRestImage>();
        // These four values are handed on as raw JSON, with no conversion or check at this point.
        image->setHost(picture.value(QStringLiteral("host")));
        image->setPath(picture.value(QStringLiteral("path")));
        image->setWidth(picture.value(QStringLiteral("width")));
        image->setHeight(picture.value(QStringLiteral("height")));
        image->setDesc(text);
        resources.push_back(image);
      }
    } else {
      note->setResource_type(1);
      auto content = std::make_shared<KRRestText>();
      content->setContent(text);
      resources.push_back(content);
    }
    note->setResource(resources);
    KRDrawerManager::shareManager()->postReadyNote(note, std::move(done));
  };
  hooks.openQRScanner = [weak] {
    const auto self = weak.lock();
    if (const auto nav = self ? self->navigationController() : nullptr) {
      nav->pushViewController(std::make_shared<KRQRViewController>(), true);
    }
  };
  hooks.pickPictures = [weak](int maxCount, bool crop, PickerToPage::Done done) {
    const auto self = weak.lock();
    if (!self) return;
    const auto picker = KRAssetsPickerController::create(KRAssetList{});
    picker->setShowHDButton(true);
    picker->setAssetsFilter(ui::AssetsFilter::AllPhotos);
    // Cropping wins over the count: with crop set, a maxCount of 3 is ignored. Without it, a count
    // of zero or less leaves the picker's own limit in place.
    if (crop) {
      picker->setMode(KRAssetsPickerModeCrop);
    } else if (maxCount > 0) {
      picker->setMaximumNumberOfSelection(maxCount);
    }
    auto delegate = std::make_shared<PickerToPage>(std::move(done));
    picker->setPickerDelegate(delegate);
    // The local pointer is moved away here, so the picker has to be given its delegate first. Both
    // steps come before presenting, so the adapter is in place when the user can first act.
    keepWhilePicking(picker, std::move(delegate));
    self->presentViewController(picker, true);
  };
}

}  // namespace KRWebBridgeScreens
