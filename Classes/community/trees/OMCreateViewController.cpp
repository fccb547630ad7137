#include "Classes/community/trees/OMCreateViewController.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Views/Screen.h"

#include <QCryptographicHash>
#include <QDir>

namespace {

const QString kBucket = QStringLiteral("norv-omela");
const QString kSending = QStringLiteral("发送中...");

ui::Size screenSize() { return ui::Screen::mainScreen().bounds().size; }

QString communityHost() { return KRCloudStoreUtils::downloadHostForBucket(kBucket); }

QString localized(const QString& text) { return fnd::Localization::localizedString(text); }

void postRefresh(const QString& name) {
  fnd::NotificationCenter::defaultCenter().post(
      NSNotification_KRNotification::notificationWithName(name, KRRefreshOperationReload, std::nullopt));
}

// A title typed with a space is refused; pasted text keeps its spaces.
bool isTypedSpace(const QString& text) { return text == QLatin1String(" "); }

}  // namespace

std::optional<QString> OMCreateViewController::checkInput(const QString& title, const QString& text, bool upperBound) {
  if (title.size() < kMinTitle) return localized(QStringLiteral("标题至少6个字符"));
  if (text.isEmpty()) return localized(QStringLiteral("至少输入点内容嘛"));
  if (upperBound && text.size() > kMaxContent) return localized(QStringLiteral("内容要保持在10000字以内哦"));
  return std::nullopt;
}

QString OMCreateViewController::copyPathForAsset(const ui::Asset& asset) {
  const QByteArray digest =
      QCryptographicHash::hash(asset.assetURL().absoluteString().toUtf8(), QCryptographicHash::Md5).toHex();
  return QDir(fnd::Sandbox::temporaryPath()).filePath(QStringLiteral("omela_%1.jpg").arg(QString::fromLatin1(digest)));
}

QString OMCreateViewController::withoutLastCharacter(const QString& text) {
  if (text.isEmpty()) return text;
  qsizetype cut = text.size() - 1;
  if (cut > 0 && text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut);
}

OMCreateViewController::OMCreateViewController() : tree_(std::make_shared<OMRestTree>()) {
  tree_->setResource_type(QJsonValue(0));
}

OMCreateViewController::~OMCreateViewController() {
  inputViews_.clear();
  for (const auto id : observers_) fnd::NotificationCenter::defaultCenter().removeObserver(id);
}

const std::shared_ptr<OMTitleTextField>& OMCreateViewController::textField() {
  if (!textField_) {
    textField_ = std::make_shared<OMTitleTextField>(ui::Rect{15, 64, screenSize().width - 30, 40});
    textField_->setBackgroundColor(ui::Color::clear());
    textField_->setFont(ui::Font::systemFontOfSize(16));
    textField_->setTextColor(ui::Color::darkText());
    textField_->setAutocorrectionType(ui::TextAutocorrectionType::No);
    textField_->setPlaceholder(QStringLiteral("请输入标题(至少6个字)"));
    textField_->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(sharedController()));
  }
  return textField_;
}

const std::shared_ptr<KRTextView>& OMCreateViewController::textView() {
  if (!textView_) {
    const ui::Size size = screenSize();
    textView_ = std::make_shared<KRTextView>(ui::Rect{10, 104, size.width - 20, size.height - 148});
    textView_->setBackgroundColor(ui::Color::clear());
    textView_->setFont(ui::Font::systemFontOfSize(16));
    textView_->setTextColor(ui::Color::darkText());
    textView_->setAutocorrectionType(ui::TextAutocorrectionType::No);
    textView_->setPlaceholder(QStringLiteral("内容(10000字以内)"));
    textView_->setDelegate(std::dynamic_pointer_cast<ui::TextViewDelegate>(sharedController()));
  }
  return textView_;
}

const std::shared_ptr<OMControlBar>& OMCreateViewController::controlBar() {
  if (!controlBar_) {
    const ui::Size size = screenSize();
    controlBar_ = OMControlBar::initWithTarget(std::dynamic_pointer_cast<OMControlBarTarget>(sharedController()),
                                               size.width);
    controlBar_->setFrame({0, size.height - OMControlBar::kHeight, size.width, OMControlBar::kHeight});
    controlBar_->setSelected(true, 2);
  }
  return controlBar_;
}

const std::shared_ptr<KREmotionView>& OMCreateViewController::emotionView() {
  if (!emotionView_) {
    const double height = view()->bounds().size.height;
    emotionView_ = KREmotionView::initWithFrame({0, height - kPanelHeight, screenSize().width, kPanelHeight});
    emotionView_->setShowSendButton(false);
    emotionView_->setShowEmotionMenu(false);
    emotionView_->setDelegate(std::dynamic_pointer_cast<KREmotionViewDelegate>(sharedController()));
    inputViews_.push_back(emotionView_);
  }
  return emotionView_;
}

const std::shared_ptr<KRPictureView>& OMCreateViewController::pictureView() {
  if (!pictureView_) {
    const double height = view()->bounds().size.height;
    pictureView_ = KRPictureView::initWithFrame({0, height - kPanelHeight, screenSize().width, kPanelHeight});
    pictureView_->setDelegate(std::dynamic_pointer_cast<KRPictureDelegate>(sharedController()));
    inputViews_.push_back(pictureView_);
  }
  return pictureView_;
}

void OMCreateViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  setTitle(QStringLiteral("种棵树"));
  view()->addSubview(textField());
  view()->addSubview(textView());
  view()->addSubview(controlBar());
  lastInputView_ = textField_;
  const auto me = std::static_pointer_cast<OMCreateViewController>(sharedController());
  auto& centre = fnd::NotificationCenter::defaultCenter();
  observers_.push_back(centre.addObserver(me, &OMCreateViewController::keyboardWillShow, ui::KeyboardWillShowNotification));
  observers_.push_back(centre.addObserver(me, &OMCreateViewController::keyboardWillHide, ui::KeyboardWillHideNotification));
  std::weak_ptr<OMCreateViewController> weak = me;
  fnd::DispatchQueue::mainQueue()->after(0.5, [weak] {
    if (const auto self = weak.lock()) self->setMode(0);
  });
}

void OMCreateViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  std::weak_ptr<OMCreateViewController> weak = std::static_pointer_cast<OMCreateViewController>(sharedController());
  const auto nav = KRNavManager::shareInstance();
  navigationItem()->setLeftBarButtonItem(nav->createBarButtonItemWithKey(QStringLiteral("kCommonBackIconImage"), weak, [weak] {
    if (const auto self = weak.lock()) self->back();
  }));
  navigationItem()->setRightBarButtonItem(nav->createBarButtonItemWithKey(QStringLiteral("kCommonOkIconImage"), weak, [weak] {
    if (const auto self = weak.lock()) self->commit();
  }));
}

void OMCreateViewController::setMode(int mode) {
  mode_ = mode;
  const auto last = lastInputView_.lock();
  const auto resignOrPost = [this](bool remember) {
    if (textView()->isFirstResponder()) {
      if (remember) lastInputView_ = textView_;
      textView_->resignFirstResponder();
    } else if (textField()->isFirstResponder()) {
      if (remember) lastInputView_ = textField_;
      textField_->resignFirstResponder();
    } else {
      fnd::NotificationCenter::defaultCenter().postNotificationName(ui::KeyboardWillHideNotification);
    }
  };
  switch (mode) {
    case 0:
      currentInputView_ = nullptr;
      if (last && !last->isFirstResponder()) last->becomeFirstResponder();
      break;
    case 1:
      currentInputView_ = emotionView();
      resignOrPost(true);
      break;
    case 2:
      currentInputView_ = pictureView();
      resignOrPost(false);
      break;
    default:
      resignOrPost(false);
      break;
  }
  for (const auto& panel : inputViews_) {
    if (panel == currentInputView_) {
      view()->addSubview(panel);
    } else {
      panel->removeFromSuperview();
    }
  }
  for (int i = 0; i < 3; ++i) controlBar()->setSelected(mode == i + 1, i);
  controlBar()->setNumber(0, 0);
  const qint64 type = fnd::integerValueOf(tree_->resource_type());
  controlBar()->setNumber(type == 1 || type == 2 ? int(pictureView()->assets().size()) : 0, 1);
}

void OMCreateViewController::emotionPressed() { setMode(mode_ == 1 ? 0 : 1); }

void OMCreateViewController::hiddenKeyBoardPressed() { setMode(mode_ == 3 ? 0 : 3); }

void OMCreateViewController::picturePressed() {
  if (mode_ == 2) {
    setMode(0);
    return;
  }
  setMode(2);
  if (pictureView()->assets().empty()) pictureView()->addMore();
}

void OMCreateViewController::keyboardWillShow(const fnd::Notification& notification) {
  const ui::Rect end = ui::Rect::fromQt(notification.userInfo().value(ui::KeyboardFrameEndUserInfoKey).toRectF());
  std::weak_ptr<OMCreateViewController> weak = std::static_pointer_cast<OMCreateViewController>(sharedController());
  ui::ViewAnimation::animateWithDuration(0.25, [weak, end] {
    const auto self = weak.lock();
    if (!self) return;
    const double viewHeight = self->view()->bounds().size.height;
    ui::Rect text = self->textView()->frame();
    text.size.height = viewHeight - end.size.height - OMControlBar::kHeight - text.origin.y;
    self->textView_->setFrame(text);
    ui::Rect bar = self->controlBar()->frame();
    bar.origin = {0, text.origin.y + text.size.height};
    self->controlBar_->setFrame(bar);
  });
}

void OMCreateViewController::keyboardWillHide(const fnd::Notification& notification) {
  const ui::Rect end = ui::Rect::fromQt(notification.userInfo().value(ui::KeyboardFrameEndUserInfoKey).toRectF());
  std::weak_ptr<OMCreateViewController> weak = std::static_pointer_cast<OMCreateViewController>(sharedController());
  ui::ViewAnimation::animateWithDuration(0.25, [weak, end] {
    const auto self = weak.lock();
    if (!self) return;
    ui::Rect bar = self->controlBar()->frame();
    // The notification this screen posts itself carries no frame: the bottom then counts as the screen's end.
    const double bottom = self->currentInputView_ ? self->currentInputView_->frame().origin.y
                          : end.size.height > 0   ? end.origin.y
                                                  : self->view()->bounds().size.height;
    bar.origin = {0, bottom - bar.size.height};
    self->controlBar_->setFrame(bar);
    ui::Rect text = self->textView()->frame();
    text.size.height = bar.origin.y - text.origin.y;
    self->textView_->setFrame(text);
  });
}

void OMCreateViewController::textViewDidBeginEditing(ui::TextView&) {
  lastInputView_ = textView_;
  if (mode_ != 0) setMode(0);
}

void OMCreateViewController::textFieldDidBeginEditing(ui::TextField&) {
  lastInputView_ = textField_;
  if (mode_ != 0) setMode(0);
}

void OMCreateViewController::textViewDidChange(ui::TextView&) { textView()->textChanged(); }

bool OMCreateViewController::shouldChangeCharactersInRange(ui::TextField&, const fnd::Range&, const QString& string) {
  return !isTypedSpace(string);
}

void OMCreateViewController::emotionWithString(const QString& text) {
  const auto last = lastInputView_.lock();
  if (last && last == textView_) {
    if (text == QLatin1String("del")) {
      textView_->deleteBackward();
    } else {
      textView_->insertText(text);
    }
  } else if (last && last == textField_) {
    textField_->setText(text == QLatin1String("del") ? withoutLastCharacter(textField_->text())
                                                      : textField_->text() + text);
  }
}

void OMCreateViewController::addDidSelected(KRPictureView&, int) {
  const auto picker = KRAssetsPickerController::create(pictureView()->assets());
  picker->setMaximumNumberOfSelection(kMaxPhotos);
  picker->setAssetsFilter(ui::AssetsFilter::AllPhotos);
  picker->setPickerDelegate(std::dynamic_pointer_cast<KRAssetsPickerControllerDelegate>(sharedController()));
  presentViewController(picker, true);
}

void OMCreateViewController::assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController&,
                                                                          const KRAssetList& assets) {
  setPictureViewAsset(KRPictureView::Assets(assets.begin(), assets.end()));
  setMode(assets.empty() ? 0 : 2);
}

void OMCreateViewController::assetsPickerControllerDidCancel(KRAssetsPickerController&) {
  setMode(pictureView()->assets().empty() ? 0 : 2);
}

void OMCreateViewController::setPictureViewAsset(const KRPictureView::Assets& assets) {
  pictureView()->setAssets(assets);
  imageResources_.clear();
  const double scale = ui::Screen::mainScreen().scale();
  for (const auto& asset : assets) {
    if (!asset) continue;
    const QString path = copyPathForAsset(*asset);
    const auto representation = asset->defaultRepresentation();
    const auto image = representation ? representation->fullScreenImage() : nullptr;
    if (image && !fnd::FileManager::fileExists(path)) fnd::FileManager::writeAtomically(path, image->jpegData(0.6));
    auto resource = std::make_shared<OMRestImage>();
    const ui::Size size = image ? image->size() : ui::Size{};
    resource->setWidth(qint64(size.width / scale));
    resource->setHeight(qint64(size.height / scale));
    resource->setHost(communityHost());
    resource->setLocalPath(path);
    resource->setAssetPath(asset->assetURL().absoluteString());
    imageResources_.push_back(std::move(resource));
  }
  const std::size_t count = imageResources_.size();
  tree_->setResource_type(QJsonValue(count == 0 ? 0 : count == 1 ? 1 : 2));
}

void OMCreateViewController::pictureDidSelected(KRPictureView&, int index) {
  std::vector<KRBrowserPhoto::Ptr> photos;
  int tag = 0;
  for (const auto& asset : pictureView()->assets()) {
    const auto representation = asset ? asset->defaultRepresentation() : nullptr;
    auto photo = KRBrowserPhoto::photoWithImage(representation ? representation->fullScreenImage() : nullptr);
    photo->tag = tag++;
    photos.push_back(std::move(photo));
  }
  const auto browser = KRPhotoBrowser::create(photos, KRPhotoBrowserModeEdit);
  browser->delegate = std::dynamic_pointer_cast<KRPhotoBrowserDelegate>(sharedController());
  browser->setInitialPageIndex(unsigned(std::max(0, index)));
  browser->displayCounterLabel = true;
  presentViewController(browser, true);
}

void OMCreateViewController::photoBrowserDidDismissWithRemovePhotos(KRPhotoBrowser&, const std::set<int>& tags) {
  KRPictureView::Assets rest;
  const auto& assets = pictureView()->assets();
  for (std::size_t i = 0; i < assets.size(); ++i) {
    if (!tags.count(int(i))) rest.push_back(assets[i]);
  }
  setPictureViewAsset(rest);
  setMode(2);
}

void OMCreateViewController::back() {
  if (textView()->text().isEmpty() && textField()->text().isEmpty()) {
    dismissViewControllerAnimated(true);
    return;
  }
  auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("确定退出吗?"), QStringLiteral("恩!"),
                                               QStringList{QStringLiteral("等一下!")});
  std::weak_ptr<OMCreateViewController> weak = std::static_pointer_cast<OMCreateViewController>(sharedController());
  UIView_Extension::showWithCompletionHandler(alert, [weak](int index) {
    if (index != 0) return;
    if (const auto self = weak.lock()) self->dismissViewControllerAnimated(true);
  });
}

void OMCreateViewController::commit() {
  if (const auto failure = checkInput(textField()->text(), textView()->text(), true)) {
    KRToast::showErrorWithString(*failure);
    return;
  }
  std::weak_ptr<OMCreateViewController> weak = std::static_pointer_cast<OMCreateViewController>(sharedController());
  OMUserInfo::checkUserInfoAndGenerateComplete([weak] {
    postRefresh(kOMRefreshMainNotification);
    if (const auto self = weak.lock()) self->generateTree();
  });
}

void OMCreateViewController::generateTree() {
  tree_->setTitle(textField()->text());
  tree_->setContent(textView()->text());
  tree_->setOwner_block_id(groveId_.isUndefined() || groveId_.isNull() ? QJsonValue(QStringLiteral("1")) : groveId_);
  if (fnd::integerValueOf(tree_->resource_type()) != 0) {
    tree_->setResource(imageResources_);
    uploadResources(tree_, 1);
    return;
  }
  KRToast::showStatusWithString(QStringLiteral("发送中.."));
  commitTree(tree_);
}

void OMCreateViewController::commitTree(const std::shared_ptr<OMRestTree>& tree) {
  const auto parameters = tree->toApiParam();
  if (!parameters) {
    KRToast::dismiss();
    return;
  }
  std::weak_ptr<OMCreateViewController> weak = std::static_pointer_cast<OMCreateViewController>(sharedController());
  const QJsonValue groveId = groveId_;
  OMHttpApi::apiTreeSingleWithData(*parameters, QStringLiteral("POST"))
      ->requestWithSuccess(
          [weak, groveId](const QJsonValue&) {
            postRefresh(kOMRefreshGroveNotification);
            if (const auto self = weak.lock()) self->dismissViewControllerAnimated(true);
            KRHttpHooks::event(QStringLiteral("4_omela_plant_tree_ok"),
                               groveId.isUndefined() || groveId.isNull()
                                   ? QString()
                                   : QString::number(fnd::integerValueOf(groveId)));
            KRToast::showSuccessWithString(QStringLiteral("发送成功"));
          },
          [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}

void OMCreateViewController::uploadResources(const std::shared_ptr<OMRestTree>& tree, int fileType) {
  KRToast::showProgress(0, kSending);
  const int kind = fileType == 1 || fileType == 2 ? 1 : 256;
  const unsigned round = ++uploadRound_;
  finished_ = 0;
  const auto& images = tree->resource();
  const int count = int(images.size());
  std::weak_ptr<OMCreateViewController> weak = std::static_pointer_cast<OMCreateViewController>(sharedController());
  auto failed = std::make_shared<bool>(false);
  for (int i = 0; i < count; ++i) {
    const auto image = images[std::size_t(i)];
    if (!image->path().toString().isEmpty()) {
      ++finished_;
      KRToast::showProgress(float(finished_) / float(count) * 0.9F, kSending);
      if (finished_ == count) {
        commitTree(tree);
        return;
      }
      continue;
    }
    const QString key = Tools::getOMResourceNameWith(fileType, i + 1);
    const auto uploader = KRUploader::uploadLocalFile(image->localPath().toString(), key, kBucket, kind);
    uploader->startWithProgress(
        [count, failed](float fraction, qint64, qint64) {
          if (count == 1 && !*failed) KRToast::showProgress(fraction * 0.9F, kSending);
        },
        [weak, tree, image, round, count, failed](const QString& stored) {
          image->setPath(stored);
          const auto self = weak.lock();
          // An answer of an earlier send, or one after a failure of this send, only keeps its key.
          if (!self || round != self->uploadRound_ || *failed) return;
          self->uploadFinished(tree, image, stored, count);
        },
        [weak, round, failed](const fnd::Error& error, bool*) {
          KRLOG(1, "UI", "upload error %1", error.localizedDescription());
          *failed = true;
          const auto self = weak.lock();
          if (self && round == self->uploadRound_) self->uploadFailed();
        });
  }
}

void OMCreateViewController::uploadFinished(const std::shared_ptr<OMRestTree>& tree,
                                            const std::shared_ptr<OMRestImage>& image, const QString&, int count) {
  const qint64 type = fnd::integerValueOf(tree->resource_type());
  if (type == 1 || type == 2) {
    const QString localPath = image->localPath().toString();
    const auto address = image->getURL();
    const auto thumbnail = KRCloudStoreUtils::imageURLWithPath(image->path().toString(), image->host().toString(),
                                                               KRThumbnailSize(2));
    fnd::DispatchQueue::globalQueue()->async([localPath, address, thumbnail] {
      const auto picture = ui::Image::imageWithContentsOfFile(localPath);
      if (!picture) return;
      const auto& cache = net::ImageCache::sharedImageCache();
      if (address) cache->storeImage(picture, std::nullopt, address->toString());
      const ui::Size size = picture->size();
      const ui::Size scaled = size.width > 500 ? ui::Size{500, size.height / size.width * 500} : size;
      const auto small = UIImage_Extension::scaleToSize(*picture, scaled);
      if (small) cache->storeImage(small, small->jpegData(0.7), thumbnail.toString());
    });
  }
  ++finished_;
  if (count > 1) KRToast::showProgress(float(finished_) / float(count) * 0.9F, kSending);
  if (finished_ == count) commitTree(tree);
}

// The central handling shows the upload's error toast after this; when it shows none, the progress display
// must not stay over the screen, so the typed text and photos stay usable for another send.
void OMCreateViewController::uploadFailed() {
  fnd::DispatchQueue::mainQueue()->async([] {
    const auto shown = KRToast::current();
    if (shown && shown->kind == KRToast::Kind::Progress) KRToast::dismiss();
  });
}

OMCreateForiPadViewController::~OMCreateForiPadViewController() {
  for (const auto id : observers_) fnd::NotificationCenter::defaultCenter().removeObserver(id);
}

void OMCreateForiPadViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  setTitle(QStringLiteral("种颗树"));
  const ui::Size size = screenSize();
  textField_ = std::make_shared<ui::TextField>(ui::Rect{15, 64 + 10, size.width - 30, 40});
  textField_->setFont(ui::Font::systemFontOfSize(16));
  textField_->setPlaceholder(QStringLiteral("请输入标题(至少6个字)"));
  textField_->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(sharedController()));
  view()->addSubview(textField_);
  textView_ = std::make_shared<KRTextView>(ui::Rect{10, 64 + 60, size.width - 20, size.height - 64 - 80});
  textView_->setFont(ui::Font::systemFontOfSize(16));
  textView_->setBackgroundColor(ui::Color::clear());
  textView_->setPlaceholder(QStringLiteral("内容"));
  textView_->setDelegate(std::dynamic_pointer_cast<ui::TextViewDelegate>(sharedController()));
  view()->addSubview(textView_);
  tree_ = std::make_shared<OMRestTree>();
  tree_->setResource_type(QJsonValue(0));
  const auto me = std::static_pointer_cast<OMCreateForiPadViewController>(sharedController());
  observers_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
      me, &OMCreateForiPadViewController::keyboardDidShow, ui::KeyboardDidShowNotification));
  std::weak_ptr<OMCreateForiPadViewController> weak = me;
  fnd::DispatchQueue::mainQueue()->after(0.5, [weak] {
    if (const auto self = weak.lock()) self->textField_->becomeFirstResponder();
  });
}

void OMCreateForiPadViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  std::weak_ptr<OMCreateForiPadViewController> weak =
      std::static_pointer_cast<OMCreateForiPadViewController>(sharedController());
  const auto nav = KRNavManager::shareInstance();
  navigationItem()->setLeftBarButtonItem(nav->createBarButtonItemWithKey(QStringLiteral("kCommonBackIconImage"), weak, [weak] {
    if (const auto self = weak.lock()) self->back();
  }));
  navigationItem()->setRightBarButtonItem(nav->createBarButtonItemWithKey(QStringLiteral("kCommonOkIconImage"), weak, [weak] {
    if (const auto self = weak.lock()) self->commit();
  }));
}

void OMCreateForiPadViewController::back() { dismissViewControllerAnimated(true); }

void OMCreateForiPadViewController::textViewDidChange(ui::TextView&) { textView_->textChanged(); }

bool OMCreateForiPadViewController::shouldChangeCharactersInRange(ui::TextField&, const fnd::Range&,
                                                                  const QString& string) {
  return !isTypedSpace(string);
}

void OMCreateForiPadViewController::keyboardDidShow(const fnd::Notification& notification) {
  const ui::Rect end = ui::Rect::fromQt(notification.userInfo().value(ui::KeyboardFrameEndUserInfoKey).toRectF());
  if (end.origin.y > 1000.0) return;
  std::weak_ptr<OMCreateForiPadViewController> weak =
      std::static_pointer_cast<OMCreateForiPadViewController>(sharedController());
  ui::ViewAnimation::animateWithDuration(0.25, [weak, end] {
    const auto self = weak.lock();
    if (!self) return;
    ui::Rect text = self->textView_->frame();
    text.size.height = self->view()->bounds().size.height - text.origin.y - end.size.height - 20;
    self->textView_->setFrame(text);
  });
}

void OMCreateForiPadViewController::commit() {
  if (const auto failure = OMCreateViewController::checkInput(textField_->text(), textView_->text(), false)) {
    KRToast::showErrorWithString(*failure);
    return;
  }
  generateTree();
}

void OMCreateForiPadViewController::generateTree() {
  tree_->setTitle(textField_->text());
  tree_->setContent(textView_->text());
  tree_->setOwner_block_id(grove_ ? grove_->id() : QJsonValue());
  KRToast::showStatusWithString(QStringLiteral("发送中.."));
  const auto parameters = tree_->toApiParam();
  if (!parameters) {
    KRToast::dismiss();
    return;
  }
  std::weak_ptr<OMCreateForiPadViewController> weak =
      std::static_pointer_cast<OMCreateForiPadViewController>(sharedController());
  OMHttpApi::apiTreeSingleWithData(*parameters, QStringLiteral("POST"))
      ->requestWithSuccess(
          [weak](const QJsonValue&) {
            postRefresh(kOMRefreshGroveNotification);
            if (const auto self = weak.lock()) self->dismissViewControllerAnimated(true);
            KRToast::showSuccessWithString(QStringLiteral("发送成功"));
          },
          [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}
