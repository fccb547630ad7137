/*
 * Shows the couple's shared page: a group photo above a panel with avatars, names, the day count,
 * the declaration and six counters. A clear scroll view covers all of it, so taps are matched to
 * the views beneath by hand and drags arrive as scroll offsets that stretch the photo. Texts and
 * pictures come from the shared user record, the counters from a request. A downward flick asks
 * for the counters at once and marks the rest for redrawing when the offset is back at zero. A new
 * photo goes from the action sheet through the cropping picker to the upload, and its record is
 * written after that.
 */
#include "Classes/settings/KRShowOffViewController.h"

#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRUserInfo+Refresh.h"
#include "Classes/settings/KRProfileViewController.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRDashLineView.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Numbers.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"

#include <QImage>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// The bucket whose download host goes into the saved photo record.
const QString kNoteBucket = QStringLiteral("yunjianji");
constexpr double kGap = 3;
constexpr double kLineHeight = 18;

constexpr double kHeartWidth = 15;
// The index ties three lists together: these texts, the icons below and the values in setStats().
// A counter moved in one must move in the others.
constexpr std::array<const char*, 6> kCounters{"%1个点滴", "%1个约会", "%1个纪念日", "%1张照片", "%1个视频", "%1条语音"};
const std::array<QString, 6> kCounterIcons{QStringLiteral("feed_icon_show_1"), QStringLiteral("feed_icon_show_2"),
                                           QStringLiteral("feed_icon_show_3"), QStringLiteral("feed_icon_show_4"),
                                           QStringLiteral("feed_icon_show_5"), QStringLiteral("feed_icon_show_6")};

// A counter may arrive as a JSON number or as text: 12 and "12" both give 12. Null, a missing
// value or text that is no number gives 0.
qint64 count(const QJsonValue& v) {
  return v.isDouble() ? fnd::integerFromJson<qint64>(v).value_or(0) : v.toString().toLongLong();
}

}  // namespace

// The tap handler holds the screen weakly, so the view does not keep it alive. The navigation
// controller is looked up at the tap, so the entrance can be installed before the screen has been
// pushed.
void KRShowOffViewController::installEntrance(const std::shared_ptr<ui::View>& view,
                                              std::weak_ptr<ui::ViewController> from) {
  if (!view) return;
  view->setUserInteractionEnabled(true);
  view->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([from](ui::GestureRecognizer&) {
    const auto screen = from.lock();
    const auto nav = screen ? screen->navigationController() : nullptr;
    if (nav) nav->pushViewController(std::make_shared<KRShowOffViewController>(), true);
  }));
}

// The panel below is a square as wide as the screen and the photo gets the rest: on a 375 by 667
// screen the photo is 292 high and the panel 375.
double KRShowOffViewController::restingPhotoHeight() const {
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  return screen.height() - screen.width();
}

void KRShowOffViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  // Notes the cover version this page starts from; partnerEdit_ is handed to saveSharedItem() when
  // a new photo is saved.
  partnerEdit_.setSeen(KRUserInfo_Refresh::sharedVersion(KRUserInfo_Refresh::SharedItem::Cover));
  std::weak_ptr<KRShowOffViewController> weak = std::static_pointer_cast<KRShowOffViewController>(sharedController());
  navigationItem()->setRightBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithKey(
      QStringLiteral("kCommonProfileIcon"), weak, [weak] {
        if (const auto me = weak.lock()) me->jumpToProfile();
      }));
  // The views must exist before the counters are requested, because setStats() writes straight
  // into the labels made here.
  initView();
  refreshStatistical();
}

namespace {

// The bar over the group photo: a darkening at the top that fades out, so the white bar items stay readable.
ui::Image::Ptr photoBarBackground() {
  // Two pixels per point: a bar 375 points wide and 64 high becomes a bitmap of 750 by 128.
  constexpr double kScale = 2;
  const double width = ui::Screen::mainScreen().bounds().width();
  QImage bitmap(int(std::ceil(width * kScale)), int(64 * kScale), QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::transparent);
  QLinearGradient fade(0, 0, 0, bitmap.height());
  fade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.6));
  // A straight fade from 0.6 would pass 0.4 and 0.2 at the thirds; these lower values make the
  // dark fall off sooner under the top edge.
  fade.setColorAt(1.0 / 3, QColor::fromRgbF(0, 0, 0, 0.358));
  fade.setColorAt(2.0 / 3, QColor::fromRgbF(0, 0, 0, 0.16));
  fade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
  // The painter is a temporary and ends with this statement, so nothing is still painting on the
  // bitmap when it is moved into the image.
  QPainter(&bitmap).fillRect(bitmap.rect(), fade);
  return ui::Image::make(std::move(bitmap), kScale);
}

}  // namespace

void KRShowOffViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  // The bar belongs to the navigation controller, not to this page, so its picture is set at each
  // appearance and viewWillDisappear() calls applySkin() on the way out.
  if (const auto nav = navigationController()) {
    nav->navigationBar()->setBackgroundImage(photoBarBackground());
  }
  // Picks up what was changed on a screen opened from here, such as the profile.
  refreshUserInfo();
}

void KRShowOffViewController::viewWillDisappear(bool animated) {
  KRSecondViewController::viewWillDisappear(animated);
  applySkin();
}

// The order of adding is the stacking order: the photo, the panel over it, the avatars across
// their common edge, and the scroll view on top. The panel has to lie above the photo, because a
// stretched photo reaches down behind it.
void KRShowOffViewController::initView() {
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  const double w = screen.width();
  groupPhotoView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, restingPhotoHeight()));
  groupPhotoView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  groupPhotoView_->setClipsToBounds(true);
  groupPhotoView_->setBackgroundColor(
      KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kGenderColor")).value_or(ui::Color::gray()));
  view()->addSubview(groupPhotoView_);

  infoView_ = std::make_shared<ui::View>(ui::Rect(0, restingPhotoHeight(), w, screen.height() - restingPhotoHeight()));
  infoView_->setBackgroundColor(ui::Color::white());
  view()->addSubview(infoView_);

  const auto head = [] {
    auto v = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kHeadSide, kHeadSide));
    // Half the side as radius makes the picture a circle, and clipping cuts the image to it.
    v->layer()->setCornerRadius(kHeadSide / 2);
    v->layer()->setBorderWidth(3);
    v->layer()->setBorderColor(ui::Color::white());
    v->setClipsToBounds(true);
    return v;
  };
  meAvatar_ = head();
  otherAvatar_ = head();
  const auto label = [](double size) {
    auto l = std::make_shared<ui::Label>(ui::Rect());
    l->setFont(ui::Font::systemFontOfSize(size));
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setBackgroundColor(ui::Color::clear());
    return l;
  };
  nickNameLabel_ = label(14);
  loveDayLabel_ = label(14);
  decleration_ = label(14);
  decleration_->setNumberOfLines(0);
  aboveDec_ = std::make_shared<KRDashLineView>(ui::Rect());
  underDec_ = std::make_shared<KRDashLineView>(ui::Rect());
  for (const auto& v : std::initializer_list<ui::View::Ptr>{nickNameLabel_, loveDayLabel_, aboveDec_, decleration_,
                                                            underDec_}) {
    infoView_->addSubview(v);
  }
  loveIcon_ = std::make_shared<ui::ImageView>(ui::Image::named(QStringLiteral("memory_heart_red")));
  loveIcon_->setContentMode(ui::ContentMode::ScaleAspectFit);
  infoView_->addSubview(loveIcon_);
  for (std::size_t i = 0; i < kCounters.size(); ++i) {
    icons_[i] = std::make_shared<ui::ImageView>(ui::Image::named(kCounterIcons[i]));
    icons_[i]->setContentMode(ui::ContentMode::ScaleAspectFit);
    infoView_->addSubview(icons_[i]);
    counters_[i] = label(11);
    // Shows zeros until the request answers; they also stay when it fails.
    counters_[i]->setText(QString::fromUtf8(kCounters[i]).arg(0));
    infoView_->addSubview(counters_[i]);
  }
  view()->addSubview(meAvatar_);
  view()->addSubview(otherAvatar_);

  scrollView_ = std::make_shared<ui::ScrollView>(screen);
  scrollView_->setBackgroundColor(ui::Color::clear());
  // The content is 2 points taller than the view and has an inset of 1 at each end, so there is
  // something to scroll although nothing is placed inside. On a 667-point screen the offset can
  // rest between -1 and 3.
  scrollView_->setContentSize(ui::Size(w, screen.height() + 2));
  scrollView_->setContentInset(ui::EdgeInsets(1, 0, 1, 0));
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(sharedController()));
  // The page owns the scroll view, which owns the recognizer; a strong pointer in the handler
  // would close a cycle and keep the page alive.
  std::weak_ptr<ui::ViewController> weak = sharedController();
  scrollView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
    const auto me = std::static_pointer_cast<KRShowOffViewController>(weak.lock());
    // The point is taken in the page's own view, since handleTap() compares it with frames there;
    // the scroll view's coordinates would shift with the offset.
    if (me) me->handleTap(g.locationInView(me->view().get()));
  }));
  view()->addSubview(scrollView_);
  refreshUserInfo();
  layoutPanel();
}

// Stacks the panel from top to bottom with a running y. Heights are measured from the current
// texts, so it must run after they are set, as refreshUserInfo() does. The avatars are placed in
// the page's view, the other parts in the panel's coordinates.
void KRShowOffViewController::layoutPanel() {
  const double w = ui::Screen::mainScreen().bounds().width();
  const double centre = w / 2;
  const double panelTop = infoView_->frame().minY();
  // The avatars stand 20 points either side of the middle, each centred on the panel's top edge.
  meAvatar_->setFrame(ui::Rect(centre - 20 - kHeadSide, panelTop - kHeadSide / 2, kHeadSide, kHeadSide));
  otherAvatar_->setFrame(ui::Rect(centre + 20, panelTop - kHeadSide / 2, kHeadSide, kHeadSide));

  // Three icon columns with gaps of one step. At a width of 375 the side is 46 and the step 62, so
  // the columns start at 56.5, 164.5 and 272.5, which is 108 apart.
  const double side = std::floor(w * 0.125);
  const double step = std::floor(w / 6);
  const double columns[3] = {centre - step - side * 1.5, centre - side / 2, centre + step + side / 2};
  // Starts below the half of the avatars that hangs into the panel.
  double y = kHeadSide / 2 + kGap;
  nickNameLabel_->setFrame(ui::Rect(0, y, w, kLineHeight));
  y += kLineHeight + kGap;
  // The day count's 20-point digits make the line taller than a 14-point one: the box takes the line's height.
  const ui::Size loveSize = loveDayLabel_->sizeThatFits(ui::Size(w, 0));
  const double loveHeight = std::max(kLineHeight + 4, loveSize.height);
  loveDayLabel_->setFrame(ui::Rect(10, y, w, loveHeight));
  // The heart sits 3 points before the line's text, its bottom on the text's baseline.
  const double heartHeight = kHeartWidth * 0.75;
  const ui::TextLayout drawn = loveDayLabel_->currentLayout();
  // The label centres its text vertically, so half the spare height comes before the first line's
  // own baseline. With no line laid out, the middle of the box stands in.
  const double baseline = drawn.lines().empty()
                              ? y + loveHeight / 2
                              : y + (loveHeight - drawn.size().height) / 2 + drawn.lines().front().baseline;
  // The label's box starts at 10 and is as wide as the screen, so its text is centred on centre +
  // 10. For a text 100 wide on a 375-point screen the heart starts at 187.5 + 10 - 50 - 3 - 15 =
  // 129.5.
  loveIcon_->setFrame(ui::Rect(centre + 10 - loveSize.width / 2 - 3 - kHeartWidth, baseline - heartHeight,
                               kHeartWidth, heartHeight));
  y += loveHeight + kGap;
  // The declaration spans the icon columns and 3 points more on each side: from 53.5, 268 wide, at
  // a screen width of 375.
  const double decLeft = columns[0] - 3;
  const double decWidth = columns[2] + side + 3 - decLeft;
  aboveDec_->setFrame(ui::Rect(40, y, w - 80, 1));
  y += 1 + kGap;
  // The declaration wraps freely, so its measured height pushes the lower dashes and the icons
  // down; it takes at least one line.
  const double decHeight = std::max(kLineHeight, decleration_->sizeThatFits(ui::Size(decWidth, 1000)).height);
  decleration_->setFrame(ui::Rect(decLeft, y, decWidth, decHeight));
  y += decHeight + kGap;
  underDec_->setFrame(ui::Rect(40, y, w - 80, 1));
  y += 1 + 20;
  for (std::size_t i = 0; i < icons_.size(); ++i) {
    const double x = columns[i % 3];
    // The whole-number division gives the row. With a side of 46 the rows are 85 apart, so the
    // icon at index 4 stands in the middle column, 85 below the first row.
    const double top = y + double(i / 3) * (side + 5 + 14 + 20);
    icons_[i]->setFrame(ui::Rect(x, top, side, side));
    // The counter's box is as high as its font's line, on the middle of the 14-point row under the icon.
    const double counterHeight = std::max(14.0, std::ceil(counters_[i]->font().lineHeight()));
    counters_[i]->setFrame(ui::Rect(x + side / 2 - 45, top + side + 5 + (14 - counterHeight) / 2, 90, counterHeight));
  }
}

// Redraws photo, avatars, names, day count and declaration from the shared record, without a
// request for that record. It needs the views from initView().
void KRShowOffViewController::refreshUserInfo() {
  const auto info = KRUserInfo::shareInfo();
  const auto address = info->group_photo_path();
  // A photo on disk is shown directly. Otherwise the address is loaded with the present picture as
  // placeholder, which needs a picture to be there. On a fresh view the default photo comes first,
  // and the next refresh, at the latest from viewWillAppear(), starts the load.
  if (address && net::ImageCache::sharedImageCache()->diskImageExistsWithKey(*address)) {
    groupPhotoView_->setImage(net::ImageCache::sharedImageCache()->imageFromDiskCacheForKey(*address));
  } else if (address && groupPhotoView_->image()) {
    UIImageView_Progress::setImageWithURL(groupPhotoView_, QUrl(*address), groupPhotoView_->image());
  } else {
    // Also what a missing or malformed record shows.
    groupPhotoView_->setImage(ui::Image::named(kDefaultPhoto));
  }
  const auto skin = KRSkinManager::shareInstance();
  // Gender 1 gives me the boy's default picture and my partner the girl's; any other value swaps
  // the two.
  const bool man = info->gender() == 1;
  const auto boy = skin->imageWithKey(QStringLiteral("kCommonBoyDefaultHeadImage"));
  const auto girl = skin->imageWithKey(QStringLiteral("kCommonGirlDefaultHeadImage"));
  const auto avatarOf = [](const std::shared_ptr<KRRestUser>& u) {
    return u && u->avatar() ? u->avatar()->getURL() : std::nullopt;
  };
  UIImageView_Progress::setImageWithURL(meAvatar_, avatarOf(info->me()), man ? boy : girl);
  UIImageView_Progress::setImageWithURL(otherAvatar_, avatarOf(info->other()), man ? girl : boy);
  const QString mine = info->me() ? info->me()->nickname().toString() : QString();
  const QString theirs = info->other() ? info->other()->nickname().toString() : QString();
  // Both nicknames are needed; if either is empty the neutral text replaces the pair.
  nickNameLabel_->setText(mine.isEmpty() || theirs.isEmpty() ? QStringLiteral("我们")
                                                             : QStringLiteral("%1 & %2").arg(mine, theirs));
  const QString days = QString::number(info->loveDay());
  const QString line = QStringLiteral("相恋第%1天").arg(days);
  ui::AttributedString attributed(line, ui::TextAttributes(ui::Font::systemFontOfSize(14), ui::Color::black()));
  // Only the digits become large and red. The text before them holds no digit, so the search finds
  // the number itself: for 365 the range starts at 3 and is 3 long.
  attributed.addAttributes(ui::TextAttributes(ui::Font::systemFontOfSize(20), ui::Color::red()),
                           static_cast<int>(line.indexOf(days)), static_cast<int>(days.size()));
  loveDayLabel_->setAttributedText(attributed);
  decleration_->setText(info->declaration().isEmpty() ? QStringLiteral("点击添加你们的恋爱宣言") : info->declaration());
  // Clears the mark set by a downward flick, so further scroll events near zero do not redraw
  // again.
  needsUpdate_ = false;
  // Comes last because the new texts change the measured heights and the heart's place.
  if (infoView_) layoutPanel();
}

void KRShowOffViewController::refreshStatistical() {
  std::weak_ptr<ui::ViewController> weak = sharedController();
  KRHttpApi::apiUserShowOff()->requestWithSuccess(
      [weak](const QJsonValue& data) {
        const auto me = std::static_pointer_cast<KRShowOffViewController>(weak.lock());
        if (!me) return;
        const QJsonObject object = data.toObject();
        // The answer may hold the counters under "stats" or be the counters object itself; both
        // forms end in the same record.
        me->setStats(std::make_shared<KRRestShowOff>(object.contains(QStringLiteral("stats"))
                                                         ? object.value(QStringLiteral("stats"))
                                                         : QJsonValue(object)));
      },
      {});
}

void KRShowOffViewController::setStats(std::shared_ptr<KRRestShowOff> stats) {
  stats_ = std::move(stats);
  // Without a record the labels keep their last numbers.
  if (!stats_) return;
  const std::array<QJsonValue, 6> values{stats_->note_count(),  stats_->date_count(),  stats_->favorite_count(),
                                         stats_->image_count(), stats_->video_count(), stats_->audio_count()};
  for (std::size_t i = 0; i < values.size(); ++i) {
    // No new layout is needed: the counter boxes have a fixed width, and their height depends on
    // the font, not on the text.
    counters_[i]->setText(QString::fromUtf8(kCounters[i]).arg(count(values[i])));
  }
}

// ---- drags and taps

void KRShowOffViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  const double offset = scrollView.contentOffset().y;
  ui::Rect frame = groupPhotoView_->frame();
  // Pulling down makes the offset negative, so the photo grows: at -50 a resting height of 292
  // becomes 342. The panel does not move and covers the part that reaches below its edge.
  frame.size.height = restingPhotoHeight() - offset;
  groupPhotoView_->setFrame(frame);
  // Cutting off the fraction lets offsets such as -0.4 count as zero, so the redraw does not
  // depend on hitting exactly 0 on the way back.
  if (needsUpdate_ && std::trunc(offset) == 0) refreshUserInfo();
}

void KRShowOffViewController::scrollViewWillEndDragging(ui::ScrollView&, const ui::Point& velocity,
                                                        ui::Point* targetContentOffset) {
  // Wherever the drag is let go, the scroll view is sent back to the resting position.
  if (targetContentOffset) *targetContentOffset = ui::Point(0, 0);
  // The platform's velocity is positive when the offset grows: a finger moving down gives a negative one.
  if (velocity.y < 0) {
    // The two refreshes differ: the record is redrawn by scrollViewDidScroll() once the offset is
    // near zero, while the counters are requested right away.
    needsUpdate_ = true;
    refreshStatistical();
  }
}

void KRShowOffViewController::handleTap(const ui::Point& point) {
  // The avatars come first because their upper halves lie over the photo, where a tap would
  // otherwise offer to change it.
  if (meAvatar_->frame().contains(point) || otherAvatar_->frame().contains(point)) return jumpToProfile();
  const double panelTop = infoView_->frame().minY();
  // These frames are in the panel's coordinates and must be converted before they can be compared
  // with the avatars and the point.
  const ui::Rect dec = infoView_->convertRectToView(decleration_->frame(), view().get());
  const ui::Rect names = infoView_->convertRectToView(nickNameLabel_->frame(), view().get());
  const ui::Rect under = infoView_->convertRectToView(underDec_->frame(), view().get());
  // The name label starts at 0, so the larger of the two label edges is the declaration's; the
  // area then begins there or at my avatar, whichever is further left.
  const double left = std::min(meAvatar_->frame().minX(), std::max(dec.minX(), names.minX()));
  const double width = std::max({otherAvatar_->frame().maxX() - meAvatar_->frame().minX(), dec.width(), names.width()});
  // Everything from the panel's top edge down to the lower dashes leads to the profile. It is
  // tested before the photo, whose frame reaches into the panel while stretched.
  if (ui::Rect(left, panelTop, width, under.maxY() - panelTop).contains(point)) return jumpToProfile();
  if (groupPhotoView_->frame().contains(point)) changePhotos();
}

void KRShowOffViewController::jumpToProfile() {
  if (const auto nav = navigationController()) nav->pushViewController(std::make_shared<KRProfileViewController>(), true);
}

// ---- the group photo

void KRShowOffViewController::changePhotos() {
  auto sheet = std::make_shared<ui::ActionSheet>(QStringLiteral("更换我们的合影"), QStringLiteral("取消"), QString(),
                                                 QStringList{QStringLiteral("从相册选择")});
  std::weak_ptr<ui::ViewController> weak = sharedController();
  const int album = sheet->firstOtherButtonIndex();
  UIView_Extension::showWithCompletionHandler(sheet, [weak, album](int index) {
    const auto me = std::static_pointer_cast<KRShowOffViewController>(weak.lock());
    if (!me) return;
    // Any answer other than the album button is counted as a cancel.
    if (index != album) {
      KRHttpHooks::event(QStringLiteral("4_feed_change_photos"), QStringLiteral("cancel"));
      return;
    }
    KRHttpHooks::event(QStringLiteral("4_feed_change_photos"), QStringLiteral("photos"));
    auto picker = KRAssetsPickerController::create(std::nullopt);
    picker->setMode(KRAssetsPickerModeCrop);
    // The picker reports the cropped picture to this page, which passes it on to
    // uploadGroupPhoto().
    picker->setPickerDelegate(std::dynamic_pointer_cast<KRAssetsPickerControllerDelegate>(me));
    me->presentViewController(picker, true);
  });
}

void KRShowOffViewController::assetsPickerControllerDidFinishPickerCropImage(KRAssetsPickerController&,
                                                                             const ui::Image::Ptr& image) {
  uploadGroupPhoto(image);
}

// Back one level only while this page is on top: a screen opened over it meanwhile (our information, the
// nickname editor with its typed text) is the person's, and stays.
void KRShowOffViewController::closePage() {
  const auto nav = navigationController();
  if (!nav || nav->topViewController() != sharedController()) return;
  back();
}

void KRShowOffViewController::uploadGroupPhoto(const ui::Image::Ptr& image) {
  if (!image) return;
  const auto scaled = UIImage_Extension::scaleToSize(*image, ui::Size(kPhotoSide, kPhotoSide));
  if (!scaled) return;
  // One key serves twice: it names the uploaded object and becomes the path in the saved record.
  const QString key = Tools::getKRResourceNameWith(KRResourceFileKindPhotos, 1);
  // The new picture is shown before the upload starts; the old one is held so that a failure or a
  // save kept back can restore it.
  const auto kept = groupPhotoView_->image();
  groupPhotoView_->setImage(scaled);
  // The handlers hold the photo view itself, but the page weakly: restoring the picture works even
  // after the page has gone, and a slow upload does not keep the page alive.
  const auto view = groupPhotoView_;
  std::weak_ptr<ui::ViewController> weak = sharedController();
  KRUploader::uplaodData(scaled->jpegData(0.6), key, 1)
      ->startWithProgress(
          {},
          [weak, key, scaled, view, kept](const QString&) {
            const auto page = std::static_pointer_cast<KRShowOffViewController>(weak.lock());
            // Saves the record and does not need the page, so leaving it during the upload does
            // not lose the photo. The page is looked up again at the end and closed if it still
            // exists.
            const auto write = [weak, key, scaled] {
              const QJsonObject record{{QStringLiteral("width"), QString::number(scaled->size().width)},
                                       {QStringLiteral("height"), QString::number(scaled->size().height)},
                                       {QStringLiteral("host"), KRCloudStoreUtils::downloadHostForBucket(kNoteBucket)},
                                       {QStringLiteral("path"), key}};
              const auto info = KRUserInfo::shareInfo();
              // The record is stored as compact JSON text, with width and height written as
              // strings. It is set and archived locally before the update is sent.
              info->setGroup_photo(QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
              info->archiveToDisk();
              KRUserInfo_Refresh::updateLoverCouldSettingsFor(*info, QStringLiteral("group_photo"));
              if (const auto me = std::static_pointer_cast<KRShowOffViewController>(weak.lock())) me->closePage();
              KRHttpHooks::event(QStringLiteral("4_feed_change_photos_ok"), QString());
            };
            // Without the page there is no partnerEdit_ to pass along, so the record is written
            // directly.
            if (!page) return write();
            // Kept back, the picture shown before comes back.
            KRUserInfo_Refresh::saveSharedItem(page->partnerEdit_, KRUserInfo_Refresh::SharedItem::Cover, key,
                                               QStringLiteral("合影"), write, [view, kept] { view->setImage(kept); });
          },
          [view, kept](const fnd::Error&, bool*) {
            KRToast::showErrorWithString(QStringLiteral("上传合影失败"));
            view->setImage(kept);
          });
}
