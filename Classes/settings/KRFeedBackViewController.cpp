#include "Classes/settings/KRFeedBackViewController.h"

#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/Http/KRApiError.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountSignIn.h"
#include "Classes/settings/KRFeedbackCell.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"

#include "Platform/Foundation/Localization.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

#include <QUrl>

namespace {

const QString kLeftCell = QStringLiteral("FeedBackLeftCell");
const QString kRightCell = QStringLiteral("FeedBackRightCell");
constexpr double kBarAnimation = 0.25;

QString itemText(const QJsonValue& item, const char* key) {
  return item.toObject().value(QLatin1String(key)).toString();
}

}  // namespace

const QJsonArray& KRFeedBackViewController::feedbackData() const {
  return clients::FeedbackClient::shared().topicAndReplies();
}

QString KRFeedBackViewController::pictureHost() {
  return KRAppConfiguration::value(QStringLiteral("cloud_store"), QStringLiteral("download_hosts"))
      .toObject()
      .value(kBucket)
      .toString();
}

bool KRFeedBackViewController::isPictureMessage(const QString& content) {
  const QString host = pictureHost();
  if (host.isEmpty()) return false;
  const QUrl url(content, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString authority = url.port() < 0 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
  return authority.compare(host, Qt::CaseInsensitive) == 0;
}

void KRFeedBackViewController::connectClient() {
  clients::FeedbackSettings settings;
  settings.baseURL = QUrl(KRAppConfiguration::string(QStringLiteral("feedback"), QStringLiteral("url")));
  settings.appKey = KRAppConfiguration::string(QStringLiteral("analytics"), QStringLiteral("app_key"));
  clients::FeedbackClient::shared().setAppKey(
      settings, std::dynamic_pointer_cast<clients::FeedbackClientDelegate>(sharedController()));
}

void KRFeedBackViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  connectClient();
  inputbarHeight_ = kInputBarHeight;

  std::weak_ptr<ui::ViewController> weak = sharedController();
  const auto& table = tableView();
  ui::PullToRefreshView::addPullToRefreshWithActionHandler(table, [weak] {
    const auto me = std::static_pointer_cast<KRFeedBackViewController>(weak.lock());
    if (!me) return;
    me->connectClient();
    clients::FeedbackClient::shared().fetch();
    if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*me->tableView())) pull->stopRefreshing();
  });
  if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*table)) pull->triggerRefreshing(false);

  view()->addSubview(inputToolbar());

  changePositionWithInputbarHeight(kInputBarHeight, kBarAnimation);
  scrollToBottom();
}

const UIInputToolbar::Ptr& KRFeedBackViewController::inputToolbar() {
  if (!inputToolbar_) {
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    inputToolbar_ = UIInputToolbar::create(ui::Rect(0, screen.height() - kInputBarHeight, screen.width(), kInputBarHeight));
    inputToolbar_->setIsVoiceButtonVisible(false);
    inputToolbar_->setIsEmotionButtonVisible(true);
    inputToolbar_->setIsPlusButtonVisible(true);
    inputToolbar_->setInputDelegate(std::dynamic_pointer_cast<UIInputToolbarDelegate>(sharedController()));
    inputToolbar_->textView()->setPlaceholder(fnd::Localization::localizedString(QStringLiteral("我想说"), QString()));
    inputToolbar_->textView()->setMaximumNumberOfLines(5);
    inputToolbar_->textView()->setReturnKeyType(ui::ReturnKeyType::Send);
    inputToolbar_->setMoreButtonKeys({UIInputToolBarMorePictureKey});
  }
  return inputToolbar_;
}

void KRFeedBackViewController::inputToolbarHeightForInputTool(UIInputToolbar&, double height) {
  if (height == inputbarHeight_) return;
  changePositionWithInputbarHeight(height, kBarAnimation);
}

void KRFeedBackViewController::inputToolbarPlusOperationViewPressButtonWithKey(UIInputToolbar&, const QString& key) {
  if (key == UIInputToolBarMorePictureKey) pickPhotos();
}

void KRFeedBackViewController::viewWillAppear(bool animated) {
  KRSecondTableViewController::viewWillAppear(animated);
  setTitle(QStringLiteral("意见反馈"));
}

void KRFeedBackViewController::back() {
  if (fromStart_) {
    if (const auto presenter = presentingViewController()) {
      presenter->dismissViewControllerAnimated(true);
      return;
    }
  }
  KRSecondTableViewController::back();
}

void KRFeedBackViewController::changePositionWithInputbarHeight(double height, double duration) {
  inputbarHeight_ = height;
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  std::weak_ptr<ui::ViewController> weak = sharedController();
  ui::ViewAnimation::animateWithDuration(duration, [weak, screen, height] {
    const auto me = std::static_pointer_cast<KRFeedBackViewController>(weak.lock());
    if (!me) return;
    ui::Rect frame = me->tableView()->frame();
    frame.size.height = screen.height() - height;
    me->tableView()->setFrame(frame);
  });
}

void KRFeedBackViewController::scrollToBottom() {
  const auto& table = tableView();
  const int rows = numberOfRowsInSection(*table, 0);
  if (rows > 0) {
    table->scrollToRowAtIndexPath(ui::IndexPath(rows - 1, 0), ui::TableViewScrollPosition::Bottom, true);
  }
}

// ---- sending

QJsonObject KRFeedBackViewController::postFor(const QString& content) const {
  QJsonObject post{{QStringLiteral("content"), content}};
  if (fromStart_) {
    post.insert(QStringLiteral("contact"), QJsonObject{{QStringLiteral("email"), KRAccountSignIn::lastLoginEmail()},
                                                       {QStringLiteral("gender"), QStringLiteral("0")}});
  } else {
    const auto info = KRUserInfo::shareInfo();
    const int gender = info->gender();
    // An account without an e-mail still reaches support: the address is sent empty.
    post.insert(QStringLiteral("contact"),
                QJsonObject{{QStringLiteral("email"), info->email()}, {QStringLiteral("gender"), gender}});
    post.insert(QStringLiteral("gender"), QString::number(2 - gender));
  }
  post.insert(QStringLiteral("remark"),
              QJsonObject{{QStringLiteral("network"), Tools::currentNetworkString()}});
  return post;
}

void KRFeedBackViewController::sendFeedback(const QString& text) {
  if (text.isEmpty()) return;
  // The message centre's reply check shares the client and may have taken its answers meanwhile.
  connectClient();
  clients::FeedbackClient::shared().post(postFor(text));
}

std::optional<bool> KRFeedBackViewController::inputToolbarShouldReturn(UIInputToolbar& bar) {
  sendFeedback(bar.textView()->text());
  return true;
}

void KRFeedBackViewController::feedbackClientDidPost(const std::optional<fnd::Error>& error) {
  if (error) {
    KRApiError::handleError(*error);
    return;
  }
  if (inputToolbar_) inputToolbar_->textView()->clearText();
  clients::FeedbackClient::shared().fetch();
}

void KRFeedBackViewController::feedbackClientDidFetch(const std::optional<fnd::Error>& error) {
  if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*tableView())) pull->stopRefreshing();
  if (error) {
    KRApiError::handleError(*error);
    return;
  }
  tableView()->reloadData();
  if (!feedbackData().isEmpty()) scrollToBottom();
}

// ---- screenshots

void KRFeedBackViewController::pickPhotos() {
  auto picker = KRAssetsPickerController::create(std::nullopt);
  picker->setMode(KRAssetsPickerModeSingle);
  picker->setPickerDelegate(std::dynamic_pointer_cast<KRAssetsPickerControllerDelegate>(sharedController()));
  presentViewController(picker, true);
}

void KRFeedBackViewController::assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController&,
                                                                            const KRAssetList& assets) {
  if (assets.empty() || !assets.front()) return;
  const auto representation = assets.front()->defaultRepresentation();
  if (const auto image = representation ? representation->fullScreenImage() : nullptr) uploadPicture(image);
}

void KRFeedBackViewController::uploadPicture(const ui::Image::Ptr& image) {
  const QByteArray data = image->jpegData(0.5);
  auto uploader = KRUploader::initWithData(data, Tools::getFeedbackImageName(), 1, kBucket);
  std::weak_ptr<ui::ViewController> weak = sharedController();
  KRToast::showProgress(0, QStringLiteral("上传中..."));
  uploader->startWithProgress(
      [](float fraction, qint64, qint64) { KRToast::showProgress(fraction, QStringLiteral("上传中...")); },
      [weak, image](const QString& key) {
        KRToast::dismiss();
        const QString host = pictureHost();
        if (host.isEmpty()) return;
        const QString link = QStringLiteral("http://%1/%2").arg(host, key);
        net::ImageCache::sharedImageCache()->storeImage(image, std::nullopt, link, true);
        if (const auto me = std::static_pointer_cast<KRFeedBackViewController>(weak.lock())) me->sendFeedback(link);
      },
      [](const fnd::Error&, bool*) { KRToast::dismiss(); });
}

// ---- table

int KRFeedBackViewController::numberOfRowsInSection(ui::TableView&, int) { return int(feedbackData().size()) + 1; }

ui::TableViewCell::Ptr KRFeedBackViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& indexPath) {
  const bool welcome = indexPath.row == 0;
  const QJsonValue item = welcome ? QJsonValue() : feedbackData().at(indexPath.row - 1);
  const bool right = !welcome && itemText(item, "type") != QLatin1String("dev_reply");
  const QString identifier = right ? kRightCell : kLeftCell;
  auto cell = std::dynamic_pointer_cast<KRFeedbackCell>(table.dequeueReusableCellWithIdentifier(identifier));
  if (!cell) {
    cell = right ? KRFeedbackCell::create<KRFeedbackCellRight>(identifier)
                 : KRFeedbackCell::create<KRFeedbackCellLeft>(identifier);
  }
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  if (welcome) {
    cell->picture()->setHidden(true);
    cell->contentLabel()->setHidden(false);
    cell->contentLabel()->setText(kWelcome);
    cell->timestampLabel()->setText(QString());
    cell->setNeedDrawLine(false);
  } else {
    const QString content = itemText(item, "content");
    cell->contentLabel()->setText(content);
    if (isPictureMessage(content)) {
      cell->contentLabel()->setHidden(true);
      cell->picture()->setHidden(false);
      UIImageView_Progress::setImageWithURL(
          cell->picture(), QUrl(content),
          KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("common_pic_loading_image_3")));
    } else {
      cell->contentLabel()->setHidden(false);
      cell->picture()->setHidden(true);
      cell->picture()->setImage(nullptr);
    }
    cell->setNeedDrawLine(true);
    cell->timestampLabel()->setText(itemText(item, "datetime"));
  }
  cell->setNeedsLayout();
  return cell;
}

std::optional<double> KRFeedBackViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  if (indexPath.row == 0) return kWelcomeHeight;
  const QString content = itemText(feedbackData().at(indexPath.row - 1), "content");
  if (isPictureMessage(content)) return kPictureHeight;
  if (content.isEmpty()) return kTextExtra;
  return KRFeedbackCell::textSize(content).height + kTextExtra;
}

void KRFeedBackViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (inputToolbar_) inputToolbar_->resignFirstResponder();
}
