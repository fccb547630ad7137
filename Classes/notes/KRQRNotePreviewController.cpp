#include "Classes/notes/KRQRNotePreviewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Model/KRMediaType.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRDropDown.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"

#include "Platform/Foundation/ModelObject.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Controllers/NavigationItem.h"

std::optional<QString> KRQRNotePreviewController::storePathOfCode(const QString& url) {
  const auto parsed = fnd::URL::URLWithString(url);
  if (!parsed) return std::nullopt;
  const QString host = parsed->host();
  const QString hostAndPort = parsed->port() ? QStringLiteral("%1:%2").arg(host).arg(*parsed->port()) : host;
  if (!KRHttpClient::isLegalDomain(host) && !KRHttpClient::isLegalDomain(hostAndPort)) return std::nullopt;
  if (parsed->query() || parsed->fragment()) return std::nullopt;
  QString path = parsed->path();
  if (!path.startsWith(u'/')) return std::nullopt;
  for (const auto& segment : path.split(u'/')) {
    if (segment == QLatin1String(".") || segment == QLatin1String("..")) return std::nullopt;
  }
  if (!path.endsWith(u'/')) path += u'/';
  return path;
}

KRQRNotePreviewController::KRQRNotePreviewController(std::shared_ptr<KRRestNote> note)
    : KRNoteDetailViewController(note ? KRLayoutManager::shareManager()->layoutWithDetailNoteModel(*note) : nullptr),
      note_(std::move(note)) {}

KRQRNotePreviewController::KRQRNotePreviewController(std::shared_ptr<KRLayoutInfo> layoutInfo)
    : KRNoteDetailViewController(std::move(layoutInfo)) {}

std::shared_ptr<KRRestNote> KRQRNotePreviewController::shownNote() const {
  const auto& info = feedLayoutInfo();
  return info ? std::dynamic_pointer_cast<KRRestNote>(info->model()) : nullptr;
}

void KRQRNotePreviewController::viewDidLoad() {
  // In place of the note detail's own set-up.
  KRSecondTableViewController::viewDidLoad();
  if (level_ == 0) setTitle(QStringLiteral("开放双鲤签"));
  if (level_ == 200) setTitle(QStringLiteral("私密双鲤签"));
  if (level_ == 200 && !note_) {
    // A private note read from a code reaches only its own couple: its comments and replies as in the detail.
    // The list is the view's first subview, as in the detail, so that it is the one kept clear of the bar.
    const std::weak_ptr<ui::ViewController> weak = sharedController();
    UIScrollView_KRInfiniteScrolling::addInfiniteScrollingWithActionHandler(
        tableView(),
        [weak] {
          if (const auto me = std::static_pointer_cast<KRQRNotePreviewController>(weak.lock())) me->fetchNewComment();
        },
        1);
    view()->addSubview(inputToolbar());
    changePositionWithInputbarHeight(kInputBarHeight, 0.25);
    loadNoteWithComplete([weak] {
      if (const auto me = std::static_pointer_cast<KRQRNotePreviewController>(weak.lock())) {
        me->configDataSourceAndDelegate();
        me->loadComment();
      }
    });
  } else {
    // The card alone: no reply bar and no comments.
    configDataSourceAndDelegate();
  }
  view()->setBackgroundColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")));
}

void KRQRNotePreviewController::viewWillAppear(bool animated) {
  KRNoteDetailViewController::viewWillAppear(animated);
  std::weak_ptr<ui::ViewController> weak = sharedController();
  if (!note_) {
    // The detail's more button, with the menu of a read note.
    navigationItem()->setRightBarButtonItem(
        KRNavManager::shareInstance()->createBarButtonItemWithKey(QStringLiteral("kCommonMoreIcon"), weak, [weak] {
          if (const auto me = std::static_pointer_cast<KRQRNotePreviewController>(weak.lock())) me->operation();
        }));
    return;
  }
  navigationItem()->setRightBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithKey(
      QStringLiteral("kCommonSendIcon"), weak, [weak] {
        if (const auto me = std::static_pointer_cast<KRQRNotePreviewController>(weak.lock())) me->commit();
      }));
}

void KRQRNotePreviewController::viewWillDisappear(bool animated) {
  KRNoteDetailViewController::viewWillDisappear(animated);
  if (dropDown_) dropDown_->dismissWithAnimation(false);
}

void KRQRNotePreviewController::operation() {
  QList<QVariantMap> rows{
      QVariantMap{{kKRDropDownTitleText, QStringLiteral("复制文字")}, {kKRDropDownSepLine, true}},
      QVariantMap{{kKRDropDownTitleText, QStringLiteral("保存到点滴")}},
  };
  dropDown_ = KRDropDown::initWithData(rows);
  std::weak_ptr<ui::ViewController> weak = sharedController();
  dropDown_->showPosition(2, [weak](int row) {
    const auto me = std::static_pointer_cast<KRQRNotePreviewController>(weak.lock());
    const auto shown = me ? me->shownNote() : nullptr;
    if (!shown) return;
    if (row == 0) {
      const QJsonValue text = shown->text();
      fnd::Pasteboard::generalPasteboard()->setString(text.isString() ? text.toString() : QString());
      KRToast::showSuccessWithString(QStringLiteral("文字已复制"));
    } else if (row == 1) {
      me->saveToFeed();
    }
  });
}

void KRQRNotePreviewController::saveToFeed() {
  const auto shown = shownNote();
  const QJsonValue code = shown ? shown->qrCode() : QJsonValue();
  const auto api = KRHttpApi::apiQRNoteSaveWithCode(code.isString() ? code.toString() : QString());
  if (!api) return;
  KRToast::showStatusWithString(QStringLiteral("保存中..."));
  api->requestWithSuccess(
      [](const QJsonValue& data) {
        KRToast::showSuccessWithString(QStringLiteral("保存成功"));
        fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
            kKRRefreshFeedNotification, KRRefreshOperationNotePosted, KRRefreshTypeNote,
            QVariantMap{{QStringLiteral("data"), data.toVariant()}}));
      },
      // Not claimed: the central handler reports it, and the note stays shown.
      [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}

void KRQRNotePreviewController::commit() {
  if (!note_) return;
  switch (static_cast<int>(fnd::integerValueOf(note_->resource_type()))) {
    case KRNoteResourceTypeText:
      KRToast::showStatusWithString(QStringLiteral("发送中..."));
      commitNote();
      break;
    case KRNoteResourceTypeImage:
    case KRNoteResourceTypeMultiImage:
      uploadResources(KRResourceFileKindImage);
      break;
    case KRNoteResourceTypeAudio:
      uploadResources(KRResourceFileKindAudio);
      break;
    case KRNoteResourceTypeVideo:
      uploadResources(KRResourceFileKindVideo);
      break;
    default:
      break;
  }
}

void KRQRNotePreviewController::uploadResources(KRResourceFileKind kind) {
  KRToast::showProgress(0.1f, QStringLiteral("发送中"));
  const auto resources = note_->resource();
  const int total = static_cast<int>(resources.size());
  // Shared by every upload of this sending; sending again starts a new count.
  const auto finished = std::make_shared<int>(0);
  const int mediaType = kind == KRResourceFileKindAudio   ? KRMediaTypeAudio
                        : kind == KRResourceFileKindVideo ? KRMediaTypeVideo
                                                          : KRMediaTypeImage;
  std::weak_ptr<ui::ViewController> weak = sharedController();
  const auto note = note_;
  for (int i = 0; i < total; ++i) {
    const auto resource = resources[static_cast<std::size_t>(i)];
    if (resource->path().isString() && !resource->path().toString().isEmpty()) {
      // Stored by an earlier attempt: only the others go up again.
      ++*finished;
      KRToast::showProgress(float(*finished) / float(total), QStringLiteral("发送中"));
      if (*finished == total) {
        commitNote();
        return;
      }
      continue;
    }
    KRUploader::uploadLocalFile(resource->localPath().toString(), Tools::getKRResourceNameWith(kind, i + 1), mediaType)
        ->startWithProgress(
            [total](float fraction, qint64, qint64) {
              if (total == 1) KRToast::showProgress(0.1f + 0.8f * fraction, QStringLiteral("发送中"));
            },
            [weak, note, resource, finished, total](const QString& key) {
              resource->setPath(key);
              KRDrawerManager::warmCaches(note, resource);
              ++*finished;
              if (total > 1) KRToast::showProgress(0.1f + 0.8f * float(*finished) / float(total), QStringLiteral("发送中"));
              if (*finished != total) return;
              KRToast::showProgress(1.0f, QStringLiteral("发送中"));
              if (const auto me = std::static_pointer_cast<KRQRNotePreviewController>(weak.lock())) me->commitNote();
            },
            // Not claimed: the central handler reports it too; the preview stays and the note is not stored.
            [](const fnd::Error&, bool*) { KRToast::showErrorWithString(QStringLiteral("发送失败")); });
  }
}

void KRQRNotePreviewController::commitNote() {
  const auto params = note_->toApiParam();
  if (!params) {
    KRToast::dismiss();
    return;
  }
  const auto path = storePathOfCode(url_);
  if (!path) {
    KRToast::showErrorWithString(QStringLiteral("发送失败"));
    return;
  }
  QJsonObject body = *params;
  body.insert(QStringLiteral("level"), level_);
  body.insert(QStringLiteral("via_platform_type"), QStringLiteral("0"));
  const auto request = KRHttpClient::client_API()->requestWithMethod(QStringLiteral("POST"), *path, body);
  std::weak_ptr<ui::ViewController> weak = sharedController();
  std::make_shared<KRHttpApi>(request)->requestWithSuccess(
      [weak](const QJsonValue&) {
        KRToast::showSuccessWithString(QStringLiteral("发送成功"));
        if (const auto me = std::static_pointer_cast<KRQRNotePreviewController>(weak.lock())) me->backToRootVC();
      },
      // Not claimed: the central handler reports it, and the preview stays.
      [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}
