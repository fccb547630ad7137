#include "Classes/chat/dates/KRDatingEditingViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Model/KRMediaType.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/layout/KRDrawItemIcon.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/layout/KRLayoutSupport.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSArray+JSON.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Screen.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>

using KRLayoutSupport::integerOf;
using KRLayoutSupport::textOf;

namespace {

constexpr double kStripTop = 15;
constexpr double kTextHeight = 80;

ui::Color skinColor(const char* key, const ui::Color& fallback) {
  return KRSkinManager::shareInstance()->colorWithKey(QString::fromLatin1(key)).value_or(fallback);
}

ui::Font skinFont(const char* key, double fallback) {
  return KRSkinManager::shareInstance()->fontWithKey(QString::fromLatin1(key)).value_or(ui::Font::systemFontOfSize(fallback));
}

// The copy of a pick is named after its asset (and "HD"), so another photo with the same file name never stands
// in for it and a second attempt finds its own file again.
QString copyPathFor(const ui::Asset& asset, bool hd) {
  const QByteArray digest =
      QCryptographicHash::hash(asset.assetURL().absoluteString().toUtf8(), QCryptographicHash::Md5).toHex();
  return QDir(fnd::Sandbox::temporaryPath())
      .filePath((hd ? QStringLiteral("HD") : QString()) + QStringLiteral("dating_") + QString::fromLatin1(digest) +
                QStringLiteral(".jpg"));
}

// A picture of the strip with its corner badge. The badge stands out over the corner, mostly outside the
// picture; a tap anywhere on it is a tap on the picture, which removes it.
class PictureCell final : public ui::View {
 public:
  using ui::View::View;
  void setParts(const std::shared_ptr<ui::View>& picture, const std::shared_ptr<ui::View>& badge) {
    picture_ = picture;
    badge_ = badge;
  }
  [[nodiscard]] bool pointInside(const ui::Point& p, const ui::Event* event) const override {
    return ui::View::pointInside(p, event) || onBadge(p);
  }
  [[nodiscard]] ui::View::Ptr hitTest(const ui::Point& p, const ui::Event* event) override {
    if (!isHidden() && isUserInteractionEnabled() && onBadge(p)) {
      if (const auto picture = picture_.lock(); picture && picture->isUserInteractionEnabled()) return picture;
    }
    return ui::View::hitTest(p, event);
  }

 private:
  [[nodiscard]] bool onBadge(const ui::Point& p) const {
    const auto badge = badge_.lock();
    return badge && !badge->isHidden() && badge->frame().contains(p);
  }
  std::weak_ptr<ui::View> picture_;
  std::weak_ptr<ui::View> badge_;
};

}  // namespace

// ---- Picture strip ----

std::shared_ptr<KRLayoutInfo> KRDatingImageView::layoutWithDatingModel(const KRRestDating& model) const {
  const double w = ui::Screen::mainScreen().bounds().size.width;
  const double a = (w - 60 - 60) * 0.25;
  const double b = a + 20;
  auto info = std::make_shared<KRLayoutInfo>();
  info->setCurY(kStripTop);
  // Stored positions are the stored pictures there are, whatever the count says.
  const int stored = int(model.images().size());
  const int n = stored + int(assets_.size());
  const auto cell = [&](int i) { return ui::Rect{30 + b * (i % 4), kStripTop + b * (i / 4), a, a}; };
  for (int i = 0; i < n; ++i) {
    auto item = std::make_shared<KRDrawItemImage>();
    item->setRect(cell(i));
    item->setIndex(i);
    item->setType(KRDrawItemImageTypePhoto);
    if (i < stored) {
      if (const auto& image = model.images()[std::size_t(i)]) {
        if (const auto url = KRCloudStoreUtils::imageURLWithPath(image->path(), image->host(), 1)) {
          item->setSmallURL(*url);
        }
      }
    }
    info->addItem(item);
  }
  if (n <= kMaxPictures - 1) {
    auto add = std::make_shared<KRDrawItemIcon>();
    add->setOriginImage(ui::Image::named(QStringLiteral("date_icon_uploadpic")));
    add->setRect(cell(n));
    add->setTag(n);
    info->addItem(add);
  }
  if (n == 0) {
    const ui::Font font = skinFont("kFeedTextFlagFont", 12);
    const QString text = QStringLiteral("上传照片");
    const ui::Size size = KRLayoutSupport::textSize(text, font);
    info->addItem(KRLayoutSupport::textItem(
        text, {a + 30 + 20, kStripTop + a * 0.5 - KRLayoutSupport::fontHeight(font) * 0.5, size.width, size.height},
        font, skinColor("kFeedTextFlagColor", ui::Color::lightGray())));
  }
  const int rows = std::min((n + 4) / 4, 5);
  info->setSize({w, kStripTop + b * rows - 5});
  info->setModel(std::static_pointer_cast<KRModel>(model.copy()));
  return info;
}

void KRDatingImageView::setModel(const std::shared_ptr<KRRestDating>& model) {
  model_ = model;
  for (const auto& view : imageViewArray_) view->removeFromSuperview();
  imageViewArray_.clear();
  images_ = model ? model->images() : std::vector<std::shared_ptr<KRRestImage>>{};
  info_ = model ? layoutWithDatingModel(*model) : nullptr;
  makeCells();
  setNeedsDisplay();
}

void KRDatingImageView::makeCells() {
  if (!info_) return;
  const std::weak_ptr<KRDatingImageView> weak = std::static_pointer_cast<KRDatingImageView>(sharedView());
  const auto tappable = [weak](const ui::View::Ptr& view) {
    view->setUserInteractionEnabled(true);
    const std::weak_ptr<ui::View> tapped = view;
    view->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, tapped](ui::GestureRecognizer&) {
      const auto self = weak.lock();
      const auto target = tapped.lock();
      if (self && target) self->didTap(target);
    }));
  };
  const int stored = int(images_.size());
  for (const auto& item : info_->items()) {
    if (const auto slot = std::dynamic_pointer_cast<KRDrawItemImage>(item)) {
      auto container = std::make_shared<PictureCell>(slot->rect());
      auto picture = std::make_shared<ui::ImageView>(ui::Rect{0, 0, slot->rect().width(), slot->rect().height()});
      picture->setContentMode(ui::ContentMode::ScaleAspectFill);
      picture->setClipsToBounds(true);
      picture->setTag(slot->index());
      if (slot->index() < stored) {
        KRMediaThumbView::loadImage(picture, slot->smallURL(),
                                    ui::Image::named(QStringLiteral("common_pic_loading_image_3")), nullptr);
      } else if (const std::size_t pick = std::size_t(slot->index() - stored); pick < assets_.size()) {
        picture->setImage(assets_[pick]->thumbnail());
      }
      tappable(picture);
      container->addSubview(picture);
      auto badge = std::make_shared<ui::ImageView>(ui::Rect{slot->rect().width() - 10, -10, 20, 20});
      badge->setImage(ui::Image::named(QStringLiteral("date_btn_deletepic_normal")));
      badge->setUserInteractionEnabled(false);
      container->addSubview(badge);
      container->setParts(picture, badge);
      addSubview(container);
      imageViewArray_.push_back(container);
    } else if (const auto icon = std::dynamic_pointer_cast<KRDrawItemIcon>(item)) {
      auto add = std::make_shared<ui::ImageView>(icon->rect());
      add->setImage(icon->originImage());
      add->setTag(icon->tag());
      add->setContentMode(ui::ContentMode::ScaleAspectFill);
      tappable(add);
      addSubview(add);
      imageViewArray_.push_back(add);
    }
  }
}

ui::View::Ptr KRDatingImageView::cellAt(int index) const {
  for (const auto& view : imageViewArray_) {
    // The add cell stands alone; a picture cell is the image view inside its container.
    if (view->subviews().empty() && view->tag() == index) return view;
    for (const auto& sub : view->subviews()) {
      if (sub->isUserInteractionEnabled() && sub->tag() == index) return sub;
    }
  }
  return nullptr;
}

void KRDatingImageView::drawRect(const ui::Rect&) {
  if (!info_) return;
  for (const auto& item : info_->items()) {
    if (std::dynamic_pointer_cast<KRDrawItemImage>(item) || std::dynamic_pointer_cast<KRDrawItemIcon>(item)) continue;
    item->draw();
  }
}

void KRDatingImageView::didTap(const ui::View::Ptr& view) {
  if (const auto target = delegate_.lock()) target->imageViewClicked(view);
}

// ---- Editor ----

void KRDatingGoBack(ui::ViewController& screen) {
  const auto nav = screen.navigationController();
  if (nav && nav->viewControllers().size() > 1 && nav->topViewController() == screen.sharedController()) {
    nav->popViewControllerAnimated(true);
  } else {
    KRScreenBack(screen);
  }
}

const std::vector<std::shared_ptr<KRRestImage>>& KRDatingEditingViewController::images() {
  if (!imagesMade_ && model_) {
    images_ = model_->images();
    imagesMade_ = true;
  }
  return images_;
}

void KRDatingEditingViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  setTitle(QStringLiteral("约会回忆"));
  buildInterfaceAndConstraints();
  if (!model_) return;
  partnerEdit_.setSeen(versionOf(*model_));
  const std::weak_ptr<KRDatingEditingViewController> weak =
      std::static_pointer_cast<KRDatingEditingViewController>(sharedController());
  // Without an answer the opener's copy stays; an unchanged text is still never sent.
  readCurrentRecord(monthsOfDate(), [weak](Read read, const KRRestDating& current) {
    const auto self = weak.lock();
    if (self && read == Read::Found && !self->committing_ && !self->partnerEdit_.isChecking()) {
      self->takeCurrentRecord(current);
    }
  });
}

// The service keeps plans by its own calendar months, which may begin a day apart from the phone's: the plan's
// day is asked first, then the month of the day before or after when that is another month.
QStringList KRDatingEditingViewController::monthsOfDate() const {
  const fnd::Date when = fnd::Date::dateWithTimeIntervalSince1970(double(integerOf(model_->dating_time())));
  QStringList days{NSDate_Extension::getDateString(when)};
  for (const fnd::Date& side : {NSDate_Extension::previousDay(when), NSDate_Extension::nextDay(when)}) {
    if (!NSDate_Extension::dateIsSameMonthInYear(side, when)) days.append(NSDate_Extension::getDateString(side));
  }
  return days;
}

void KRDatingEditingViewController::readCurrentRecord(QStringList days,
                                                      std::function<void(Read, const KRRestDating&)> done) {
  const auto& lover = KRUserInfo::shareInfo()->lover();
  if (!lover || !model_) {
    done(Read::NoAnswer, KRRestDating());
    return;
  }
  if (days.isEmpty()) {
    done(Read::Missing, KRRestDating());
    return;
  }
  const QJsonObject params{{QStringLiteral("lover_id"), lover->id()}, {QStringLiteral("date"), days.takeFirst()}};
  const std::weak_ptr<KRDatingEditingViewController> weak =
      std::static_pointer_cast<KRDatingEditingViewController>(sharedController());
  const auto api = KRHttpApi::apiDatingWithData(params, QStringLiteral("GET"));
  if (!api) {
    done(Read::NoAnswer, KRRestDating());
    return;
  }
  api->requestWithSuccess(
      [weak, days, done](const QJsonValue& data) {
        const auto self = weak.lock();
        if (!self || !self->model_) return;
        const qint64 wanted = integerOf(self->model_->id());
        for (const auto& entry : data.toObject().value(QStringLiteral("datings")).toArray()) {
          const KRRestDating current(entry);
          if (entry.isObject() && integerOf(current.id()) == wanted) {
            done(Read::Found, current);
            return;
          }
        }
        self->readCurrentRecord(days, done);
      },
      [weak, done](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
        if (weak.lock()) done(Read::NoAnswer, KRRestDating());
      });
}

KRSharedVersion KRDatingEditingViewController::versionOf(const KRRestDating& dating) {
  QStringList paths;
  for (const auto& image : dating.images()) {
    if (image) paths << textOf(image->path());
  }
  return versionOf(textOf(dating.content()), paths, integerOf(dating.last_update_timestamp()));
}

// The memory's text and its pictures are changed apart: a question names the one the partner changed.
KRSharedVersion KRDatingEditingViewController::versionOf(const QString& text, const QStringList& pictures,
                                                        qint64 updated) {
  const QString shown = pictures.isEmpty() ? QStringLiteral("现在没有了")
                                           : QStringLiteral("现在共%1张").arg(pictures.size());
  return {true, updated, {}, {},
          {{QStringLiteral("回忆"), text, {}}, {QStringLiteral("图片"), pictures.join(QLatin1Char('\n')), shown}}};
}

void KRDatingEditingViewController::takeCurrentRecord(const KRRestDating& current) {
  if (committing_) return;
  const QString text = textOf(current.content());
  // What the user typed meanwhile stays; an untouched text becomes the service's.
  if (contentTextView_->text() == startText_) {
    contentTextView_->setText(text);
    contentTextView_->textChanged();
    refreshCount();
  }
  startText_ = text;
  // The stored pictures are the service's, less those removed here already.
  std::vector<std::shared_ptr<KRRestImage>> kept;
  for (const auto& image : current.images()) {
    if (!image || !delPaths_.contains(textOf(image->path()))) kept.push_back(image);
  }
  model_->setContent(current.content());
  model_->setImages(kept);
  model_->setImage_count(QJsonValue(qint64(kept.size())));
  images_ = kept;
  imagesMade_ = true;
  partnerEdit_.setSeen(versionOf(current));
  layoutStrip();
}

bool KRDatingEditingViewController::hasChanges() const {
  return contentTextView_->text() != startText_ || !assets_.empty() || !delPaths_.isEmpty();
}

void KRDatingEditingViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  const std::weak_ptr<KRDatingEditingViewController> weak =
      std::static_pointer_cast<KRDatingEditingViewController>(sharedController());
  const auto nav = KRNavManager::shareInstance();
  navigationItem()->setRightBarButtonItem(nav->createBarButtonItemWithTitle(QStringLiteral("完成"), weak, [weak] {
    if (const auto self = weak.lock()) self->commit();
  }));
  navigationItem()->setLeftBarButtonItem(nav->createBarButtonItemWithTitle(QStringLiteral("取消"), weak, [weak] {
    if (const auto self = weak.lock()) KRDatingGoBack(*self);
  }));
}

void KRDatingEditingViewController::buildInterfaceAndConstraints() {
  const ui::Color background = skinColor("kMainBackgroundColor", ui::Color::fromHex(0xF2F2F2));
  const ui::Color line = skinColor("kSepLineColor", ui::Color::fromHex(0xE1E1E1));
  const ui::Color flag = skinColor("kFeedTextFlagColor", ui::Color::lightGray());
  const ui::Font flagFont = skinFont("kFeedTextFlagFont", 12);
  setEdgesForExtendedLayout(ui::RectEdgeNone);
  view()->setBackgroundColor(background);
  const ui::Rect bounds = view()->bounds();
  const double w = bounds.width();
  const std::weak_ptr<KRDatingEditingViewController> weak =
      std::static_pointer_cast<KRDatingEditingViewController>(sharedController());

  scrollView_ = std::make_shared<ui::ScrollView>(bounds);
  scrollView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  scrollView_->setBackgroundColor(background);
  scrollView_->setContentSize(bounds.size);
  auto endEditing = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (const auto self = weak.lock()) self->resignFocusFromTextView();
  });
  endEditing->setDelegate(std::static_pointer_cast<KRDatingEditingViewController>(sharedController()));
  scrollView_->addGestureRecognizer(endEditing);
  view()->addSubview(scrollView_);

  textCard_ = std::make_shared<ui::View>();
  textCard_->setBackgroundColor(ui::Color::white());
  textCard_->layer()->setBorderWidth(1);
  textCard_->layer()->setBorderColor(line);
  scrollView_->addSubview(textCard_);
  auto title = std::make_shared<ui::Label>();
  title->setText(QStringLiteral("约会回忆"));
  const ui::Size titleSize = title->sizeThatFits({w, 100});
  title->setFrame({20, 5, titleSize.width, titleSize.height});
  textCard_->addSubview(title);
  auto separator = std::make_shared<ui::View>(ui::Rect{20, title->frame().maxY() + 5, w - 40, 1});
  separator->setBackgroundColor(line);
  textCard_->addSubview(separator);
  contentTextView_ = std::make_shared<KRTextView>(ui::Rect{20, separator->frame().maxY() + 10, w - 40, kTextHeight});
  contentTextView_->setFont(skinFont("kFeedTextContentFont", 14));
  contentTextView_->setPlaceholder(QStringLiteral("补充你的约会回忆吧"));
  startText_ = model_ ? textOf(model_->content()) : QString();
  contentTextView_->setText(startText_);
  contentTextView_->setDelegate(std::weak_ptr<ui::TextViewDelegate>(
      std::static_pointer_cast<KRDatingEditingViewController>(sharedController())));
  textCard_->addSubview(contentTextView_);
  auto hint = std::make_shared<ui::Label>();
  hint->setText(QStringLiteral("150字以内哦"));
  hint->setFont(flagFont);
  hint->setTextColor(flag);
  const ui::Size hintSize = hint->sizeThatFits({w, 100});
  hint->setFrame({w - 10 - hintSize.width, contentTextView_->frame().maxY() + 3, hintSize.width, hintSize.height});
  textCard_->addSubview(hint);
  leftCount_ = std::make_shared<ui::Label>(ui::Rect{10, hint->frame().minY(), 80, hintSize.height});
  leftCount_->setFont(flagFont);
  leftCount_->setTextColor(flag);
  textCard_->addSubview(leftCount_);
  textCard_->setFrame({0, 0, w, hint->frame().maxY() + 5});
  refreshCount();

  imageCollection_ = std::make_shared<KRDatingImageView>();
  imageCollection_->setBackgroundColor(ui::Color::white());
  imageCollection_->layer()->setBorderWidth(1);
  imageCollection_->layer()->setBorderColor(line);
  imageCollection_->setDelegate(std::static_pointer_cast<KRDatingEditingViewController>(sharedController()));
  scrollView_->addSubview(imageCollection_);
  layoutStrip();
}

void KRDatingEditingViewController::layoutStrip() {
  if (!imageCollection_ || !model_) return;
  imageCollection_->setAssets(assets_);
  imageCollection_->setModel(model_);
  const double w = view()->bounds().width();
  const double height = imageCollection_->info() ? imageCollection_->info()->size().height : 0;
  imageCollection_->setFrame({0, textCard_->frame().maxY() + 20, w, height});
  scrollView_->setContentSize(
      {w, std::max(view()->bounds().height(), imageCollection_->frame().maxY() + 10)});
}

void KRDatingEditingViewController::refreshCount() {
  const qsizetype length = contentTextView_ ? contentTextView_->text().size() : 0;
  leftCount_->setText(QString::number(std::max<qsizetype>(0, kMaxLength - length)));
}

void KRDatingEditingViewController::resignFocusFromTextView() {
  if (contentTextView_ && contentTextView_->isFirstResponder()) contentTextView_->resignFirstResponder();
}

bool KRDatingEditingViewController::shouldChangeTextInRange(ui::TextView& textView, const fnd::Range& range,
                                                            const QString& text) {
  if (textView.text().size() + text.size() - qsizetype(range.length) > kMaxLength) return false;
  contentTextView_->textChanged();
  return true;
}

bool KRDatingEditingViewController::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
  const auto view = touch.view();
  return !(view && contentTextView_ && (view == contentTextView_ || view->isDescendantOfView(contentTextView_.get())));
}

void KRDatingEditingViewController::textViewDidChange(ui::TextView&) {
  contentTextView_->textChanged();
  refreshCount();
}

void KRDatingEditingViewController::imageViewClicked(const ui::View::Ptr& view) {
  if (!view || !model_) return;
  if (contentTextView_->isFirstResponder()) {
    contentTextView_->resignFirstResponder();
    return;
  }
  const int tag = view->tag();
  const int stored = int(images().size());
  if (tag == stored + int(assets_.size())) {
    auto picker = KRAssetsPickerController::create(KRAssetList{});
    picker->setMode(KRAssetsPickerModeMultiple);
    picker->setPickerDelegate(std::static_pointer_cast<KRDatingEditingViewController>(sharedController()));
    picker->setShowHDButton(true);
    picker->setAssetsFilter(ui::AssetsFilter::AllPhotos);
    picker->setMaximumNumberOfSelection(KRDatingImageView::kMaxPictures - stored);
    presentViewController(picker, true);
    return;
  }
  if (tag < stored) {
    const auto removed = images_[std::size_t(tag)];
    const QString path = removed ? textOf(removed->path()) : QString();
    if (!path.isEmpty()) delPaths_.append(path);
    images_.erase(images_.begin() + tag);
    model_->setImages(images_);
    model_->setImage_count(QJsonValue(qint64(images_.size())));
  } else if (const std::size_t pick = std::size_t(tag - stored); pick < assets_.size()) {
    assets_.erase(assets_.begin() + std::ptrdiff_t(pick));
  }
  layoutStrip();
}

void KRDatingEditingViewController::assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                                                const KRAssetList& assets) {
  HDImage_ = picker.isHDImage();
  const std::weak_ptr<KRDatingEditingViewController> weak =
      std::static_pointer_cast<KRDatingEditingViewController>(sharedController());
  const KRAssetList picked = assets;
  dismissViewControllerAnimated(true, [weak, picked] {
    const auto self = weak.lock();
    if (!self) return;
    self->assets_ = picked;
    self->layoutStrip();
  });
}

std::shared_ptr<KRRestImage> KRDatingEditingViewController::prepare(const std::shared_ptr<ui::Asset>& asset) {
  const auto representation = asset->defaultRepresentation();
  const QString path = copyPathFor(*asset, HDImage_);
  ui::Image::Ptr image;
  if (representation) {
    image = HDImage_ ? UIImage_Extension::imageWithFullResolutionRepresentation(*representation)
                     : representation->fullScreenImage();
  }
  if (image && !fnd::FileManager::fileExists(path)) {
    fnd::FileManager::writeAtomically(path, image->jpegData(HDImage_ ? 0.8 : 0.6));
  }
  auto record = std::make_shared<KRRestImage>();
  const ui::Size size = image ? image->size() : ui::Size{};
  record->setWidth(qint64(size.width));
  record->setHeight(qint64(size.height));
  record->setHost(KRCloudStoreUtils::downloadHostForBucket(KRUploader::kDefaultBucket));
  record->setLocalPath(path);
  record->setDesc(QString());
  record->setAssetPath(asset->assetURL().absoluteString());
  return record;
}

void KRDatingEditingViewController::commit() {
  if (!model_ || committing_ || partnerEdit_.isChecking()) return;
  if (!hasChanges()) {
    KRDatingGoBack(*this);
    return;
  }
  KRToast::showStatusWithString(QStringLiteral("发送中"));
  const std::weak_ptr<KRDatingEditingViewController> weak =
      std::static_pointer_cast<KRDatingEditingViewController>(sharedController());
  auto current = std::make_shared<std::shared_ptr<KRRestDating>>();
  KRPartnerEdit::Save save;
  save.read = [weak, current](std::function<void(std::optional<KRSharedVersion>)> answer) {
    const auto self = weak.lock();
    if (!self) return;
    self->readCurrentRecord(self->monthsOfDate(), [current, answer](Read read, const KRRestDating& found) {
      if (read == Read::NoAnswer) return answer(std::nullopt);
      if (read == Read::Missing) return answer(KRSharedVersion{false, 0, {}, {}});
      *current = found.copy();
      answer(versionOf(found));
    });
  };
  // The pictures the person would leave: the stored ones kept and the picks, each by its own name.
  QStringList pictures;
  for (const auto& image : images()) {
    if (image) pictures << textOf(image->path());
  }
  for (const auto& asset : assets_) pictures << asset->assetURL().absoluteString();
  save.mine = versionOf(contentTextView_->text(), pictures, 0);
  save.write = [weak] {
    if (const auto self = weak.lock()) self->upload();
  };
  // The partner's memory comes in as the page's start; the person's own text stays in the editor, and the
  // pictures, sent as those added and those removed, keep the partner's.
  save.changed = [weak, current](const KRSharedVersion&) {
    if (const auto self = weak.lock(); self && *current) self->takeCurrentRecord(**current);
  };
  partnerEdit_.save(std::move(save), {QStringLiteral("Ta 刚刚修改过这段约会回忆"), QStringLiteral("仍要保存你修改的%1吗？"),
                                      QStringLiteral("Ta 刚刚删除了这个约会，这段回忆无法保存了")});
}

void KRDatingEditingViewController::upload() {
  if (!model_ || committing_) return;
  committing_ = true;
  failedThisCommit_ = false;
  const quint64 commit = ++commit_;
  KRToast::showStatusWithString(QStringLiteral("发送中"));
  model_->setContent(QJsonValue(contentTextView_->text()));
  // Uploads of picks no longer picked are of no use; those of current picks are kept for a later attempt.
  std::vector<Upload> kept;
  for (const auto& asset : assets_) {
    const auto found = std::find_if(uploads_.begin(), uploads_.end(), [&](const Upload& u) {
      return u.asset->assetURL().absoluteString() == asset->assetURL().absoluteString();
    });
    kept.push_back(found != uploads_.end() ? *found : Upload{asset, nullptr, false});
  }
  uploads_ = std::move(kept);
  if (std::all_of(uploads_.begin(), uploads_.end(), [](const Upload& u) { return u.stored; })) {
    finishEdit();
    return;
  }
  const std::weak_ptr<KRDatingEditingViewController> weak =
      std::static_pointer_cast<KRDatingEditingViewController>(sharedController());
  for (std::size_t p = 0; p < uploads_.size(); ++p) {
    auto& upload = uploads_[p];
    if (upload.stored) continue;
    if (!upload.record) upload.record = prepare(upload.asset);
    const QString key = Tools::getKRResourceNameWith(KRResourceFileKindImage, int(p) + 1);
    const auto record = upload.record;
    KRUploader::uploadLocalFile(textOf(record->localPath()), key, KRMediaTypeImage)
        ->startWithProgress(
            {},
            [weak, commit, record](const QString& storedKey) {
              const auto self = weak.lock();
              if (!self) return;
              record->setPath(storedKey);
              for (auto& u : self->uploads_) {
                if (u.record == record) u.stored = true;
              }
              self->uploaded(commit);
            },
            [weak, commit](const fnd::Error&, bool*) {
              if (const auto self = weak.lock()) self->uploadFailed(commit);
            });
  }
}

void KRDatingEditingViewController::uploaded(quint64 commit) {
  if (commit != commit_ || failedThisCommit_) return;
  if (!std::all_of(uploads_.begin(), uploads_.end(), [](const Upload& u) { return u.stored; })) return;
  finishEdit();
}

void KRDatingEditingViewController::uploadFailed(quint64 commit) {
  // One message per attempt; the text and the picks stay for another try.
  if (commit != commit_ || failedThisCommit_) return;
  failedThisCommit_ = true;
  committing_ = false;
  KRToast::showErrorWithString(QStringLiteral("上传失败"));
}

void KRDatingEditingViewController::finishEdit() {
  if (!model_) return;
  QJsonObject params = model_->toUpdateApiParam();
  params.insert(QStringLiteral("content"), model_->content().isString() ? model_->content() : QJsonValue(QString()));
  QJsonArray hosts;
  QJsonArray paths;
  QJsonArray heights;
  QJsonArray widths;
  std::vector<std::shared_ptr<KRRestImage>> added;
  for (const auto& upload : uploads_) {
    if (!upload.record) continue;
    hosts.append(upload.record->host());
    paths.append(upload.record->path());
    heights.append(integerOf(upload.record->height()));
    widths.append(integerOf(upload.record->width()));
    added.push_back(upload.record);
  }
  params.insert(QStringLiteral("hosts"), NSArray_JSON::toJSONString(hosts).value_or(QStringLiteral("[]")));
  params.insert(QStringLiteral("paths"), NSArray_JSON::toJSONString(paths).value_or(QStringLiteral("[]")));
  params.insert(QStringLiteral("heights"), NSArray_JSON::toJSONString(heights).value_or(QStringLiteral("[]")));
  params.insert(QStringLiteral("widths"), NSArray_JSON::toJSONString(widths).value_or(QStringLiteral("[]")));
  QJsonArray removed;
  for (const QString& path : delPaths_) removed.append(path);
  params.insert(QStringLiteral("del_paths"), NSArray_JSON::toJSONString(removed).value_or(QStringLiteral("[]")));

  const std::weak_ptr<KRDatingEditingViewController> weak =
      std::static_pointer_cast<KRDatingEditingViewController>(sharedController());
  KRHttpApi::apiDatingWithData(params, QStringLiteral("PUT"))
      ->requestWithSuccess(
          [weak, added](const QJsonValue&) {
            const auto self = weak.lock();
            if (!self) return;
            self->committing_ = false;
            // The added pictures join the stored ones only once the service has them.
            auto all = self->images();
            all.insert(all.end(), added.begin(), added.end());
            self->images_ = all;
            self->model_->setImages(all);
            self->model_->setImage_count(QJsonValue(qint64(all.size())));
            self->assets_.clear();
            self->uploads_.clear();
            self->delPaths_.clear();
            if (const auto target = self->delegate_) target->finishEditWithModel(self->model_->copy());
            KRHttpHooks::event(QStringLiteral("4_chat_dating_add_memory"),
                               KRUserInfo::shareInfo()->gender() == 2 ? QStringLiteral("女") : QStringLiteral("男"));
            KRToast::showSuccessWithString(QStringLiteral("成功"));
            KRToast::dismiss();
            if (const auto nav = self->navigationController()) nav->popViewControllerAnimated(true);
          },
          [weak](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            if (const auto self = weak.lock()) self->committing_ = false;
          });
}
