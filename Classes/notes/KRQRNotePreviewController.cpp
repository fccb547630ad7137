#include "Classes/notes/KRQRNotePreviewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Model/KRMediaType.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/KRNavManager.h"
#include "Classes/shell/KRSkinManager.h"
#include "Classes/shell/KRToast.h"
#include "Classes/shell/Tools.h"

#include "Platform/Foundation/ModelObject.h"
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

void KRQRNotePreviewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  // The note starts under the bar, whatever the theme's bar is.
  setEdgesForExtendedLayout(ui::RectEdgeNone);
  if (level_ == 0) setTitle(QStringLiteral("开放双鲤签"));
  if (level_ == 200) setTitle(QStringLiteral("私密双鲤签"));
  view()->setBackgroundColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")));
  textLabel_ = std::make_shared<ui::Label>();
  textLabel_->setNumberOfLines(0);
  textLabel_->setFont(ui::Font::systemFontOfSize(16));
  textLabel_->setTextColor(ui::Color::darkGray());
  const QJsonValue text = note_ ? note_->text() : QJsonValue();
  textLabel_->setText(text.isString() ? text.toString() : QString());
  view()->addSubview(textLabel_);
}

void KRQRNotePreviewController::viewWillLayoutSubviews() {
  KRSecondViewController::viewWillLayoutSubviews();
  if (!textLabel_) return;
  const double width = view()->bounds().size.width - 30;
  const double height = textLabel_->sizeThatFits({width, 10000}).height;
  textLabel_->setFrame({15, 15, width, height});
}

void KRQRNotePreviewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  if (!note_ || scanned_) return;
  std::weak_ptr<ui::ViewController> weak = sharedController();
  navigationItem()->setRightBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithKey(
      QStringLiteral("kCommonSendIcon"), weak, [weak] {
        if (const auto me = std::static_pointer_cast<KRQRNotePreviewController>(weak.lock())) me->commit();
      }));
}

void KRQRNotePreviewController::commit() {
  if (!note_ || scanned_) return;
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
