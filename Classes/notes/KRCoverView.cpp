#include "Classes/notes/KRCoverView.h"

#include "Classes/chat/dates/KRDatingViewController.h"
#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/memories/KRAllMemoryViewController.h"
#include "Classes/shell/KRDrawerManager.h"

#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRRestWeather.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountInfoCompletionViewController.h"
#include "Classes/discover/KRWeatherManager.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/media/audio/KRAudioHandler.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Text/AttributedString.h"
#include "Platform/UI/Views/Screen.h"

#include <atomic>
#include <future>
#include <mutex>
#include <utility>

namespace {

constexpr double kBarHeight = 44;
constexpr double kGap = 10;
constexpr double kHead = 36;
constexpr double kWeatherWidth = KRWeatherView::kWidth;
constexpr double kWeatherHeight = KRWeatherView::kHeight;

const QString kUs = QStringLiteral("我们");
const QString kDefaultPhoto = QStringLiteral("default_group_photo");

// The picture a cover shows first: the couple's photo when the image cache holds it, else the bundled picture
// (the empty key).
QString firstPhotoKey() {
  const auto path = KRUserInfo::shareInfo()->group_photo_path();
  return path && net::ImageCache::sharedImageCache()->diskImageExistsWithKey(*path) ? *path : QString();
}

ui::Image::Ptr decodePhoto(const QString& key) {
  // Image::named and the image cache keep what they decode.
  return key.isEmpty() ? ui::Image::named(kDefaultPhoto)
                       : net::ImageCache::sharedImageCache()->imageFromDiskCacheForKey(key);
}

// One decode of a cover's picture on its way: whoever claims it first (the worker, or the cover that cannot wait
// for a worker that has not begun) decodes it.
struct PhotoPrefetch {
  explicit PhotoPrefetch(QString k) : key(std::move(k)) {}
  const QString key;
  std::atomic<bool> claimed{false};
  std::promise<ui::Image::Ptr> promise;
  std::shared_future<ui::Image::Ptr> result = promise.get_future().share();
};

struct PendingPrefetch {
  std::mutex mutex;
  std::shared_ptr<PhotoPrefetch> prefetch;
};

PendingPrefetch& pendingPrefetch() {
  static PendingPrefetch pending;
  return pending;
}

// The picture for the key, from the worker when it has begun on that one.
ui::Image::Ptr takePhoto(const QString& key) {
  std::shared_ptr<PhotoPrefetch> pending;
  {
    const std::lock_guard<std::mutex> lock(pendingPrefetch().mutex);
    if (pendingPrefetch().prefetch && pendingPrefetch().prefetch->key == key) {
      pending = std::exchange(pendingPrefetch().prefetch, nullptr);
    }
  }
  // Claimed here, the worker leaves it.
  if (pending && pending->claimed.exchange(true)) return pending->result.get();
  return decodePhoto(key);
}

void playBundledSound() {
  const QString path = fnd::Sandbox::resourcesPath() + QStringLiteral("/pullrefresh.aif");
  if (fnd::FileManager::fileExists(path)) KRAudioHandler::sharedInstance()->playAmbient(QUrl::fromLocalFile(path));
}


std::shared_ptr<ui::ImageView> roundHead() {
  auto view = std::make_shared<ui::ImageView>();
  view->layer()->setCornerRadius(kHead / 2);
  view->layer()->setBorderWidth(2);
  view->layer()->setBorderColor(ui::Color::white());
  view->setClipsToBounds(true);
  view->setBackgroundColor(ui::Color::fromHex(0xF0D8DC));
  return view;
}

// The account-completion page behind the date-plan shortcut when no e-mail is bound.
class BindMailSheetDelegate final : public ui::ActionSheetDelegate {
 public:
  explicit BindMailSheetDelegate(std::weak_ptr<ui::View> cover) : cover_(std::move(cover)) {}
  void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override {
    if (index != sheet.firstOtherButtonIndex()) return;
    const auto cover = cover_.lock();
    const auto screen = cover ? UIView_Extension::viewController(*cover) : nullptr;
    if (screen && screen->navigationController()) {
      screen->navigationController()->pushViewController(std::make_shared<KRAccountInfoCompletionViewController>(),
                                                         true);
    }
  }

 private:
  std::weak_ptr<ui::View> cover_;
};

}  // namespace

std::shared_ptr<KRCoverView> KRCoverView::create() {
  auto cover = std::make_shared<KRCoverView>();
  cover->setUp();
  return cover;
}

void KRCoverView::prefetchPhoto() {
  auto prefetch = std::make_shared<PhotoPrefetch>(firstPhotoKey());
  std::shared_ptr<PhotoPrefetch> replaced;
  {
    const std::lock_guard<std::mutex> lock(pendingPrefetch().mutex);
    if (pendingPrefetch().prefetch && pendingPrefetch().prefetch->key == prefetch->key) return;
    replaced = std::exchange(pendingPrefetch().prefetch, prefetch);
  }
  // A picture no cover took (the couple's photo changed meanwhile) is not decoded if its worker has not begun.
  if (replaced) replaced->claimed.store(true);
  fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::High)->async([prefetch] {
    if (!prefetch->claimed.exchange(true)) prefetch->promise.set_value(decodePhoto(prefetch->key));
  });
}

KRCoverView::KRCoverView() = default;

KRCoverView::~KRCoverView() {
  if (const auto list = scrollView_.lock(); list && offsetObserver_ != 0) list->removeObserver(offsetObserver_);
}

void KRCoverView::setUp() {
  setBackgroundColor(ui::Color::white());
  imageContentView_ = std::make_shared<ui::View>();
  imageContentView_->setClipsToBounds(true);
  imageView_ = std::make_shared<ui::ImageView>();
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  imageView_->setBackgroundColor(ui::Color::fromHex(0xE9A6B4));
  imageView_->setClipsToBounds(true);
  imageContentView_->addSubview(imageView_);
  dateLabel_ = std::make_shared<ui::Label>();
  dateLabel_->setTextAlignment(ui::TextAlignment::Right);
  imageContentView_->addSubview(dateLabel_);
  meHead_ = roundHead();
  otherHead_ = roundHead();
  imageContentView_->addSubview(otherHead_);
  imageContentView_->addSubview(meHead_);
  addSubview(imageContentView_);

  downView_ = std::make_shared<ui::View>();
  downView_->setBackgroundColor(ui::Color::white());
  downView_->layer()->setCornerRadius(6);
  downView_->setClipsToBounds(true);
  const QStringList titles{QStringLiteral("回忆"), QStringLiteral("约会"), QStringLiteral("相册")};
  const std::weak_ptr<KRCoverView> weak = std::static_pointer_cast<KRCoverView>(sharedView());
  for (int i = 0; i < 3; ++i) {
    auto button = std::make_shared<ui::Button>();
    button->setTag(i);
    button->setTitle(titles[i], ui::ControlStateNormal);
    button->setImageEdgeInsets({2, 0, -2, 0});
    button->addTarget(
        [weak, i](ui::Control&) {
          if (const auto cover = weak.lock()) cover->buttonClicked(i);
        },
        ui::ControlEventTouchUpInside);
    downView_->addSubview(button);
    buttons_[static_cast<size_t>(i)] = button;
  }
  addSubview(downView_);

  const auto account = KRUserInfo::shareInfo();
  meWeatherView_ = KRWeatherView::create();
  meWeatherView_->setNickname(QStringLiteral("我"));
  otherWeatherView_ = KRWeatherView::create();
  otherWeatherView_->setNickname(account->gender() == 1 ? QStringLiteral("她") : QStringLiteral("他"));
  addSubview(meWeatherView_);
  addSubview(otherWeatherView_);
  applySkin();
  refreshView();
}

void KRCoverView::setScrollView(const std::shared_ptr<ui::ScrollView>& scrollView) {
  if (const auto old = scrollView_.lock(); old && offsetObserver_ != 0) old->removeObserver(offsetObserver_);
  offsetObserver_ = 0;
  scrollView_ = scrollView;
  if (!scrollView) return;
  const std::weak_ptr<KRCoverView> weak = std::static_pointer_cast<KRCoverView>(sharedView());
  offsetObserver_ = scrollView->addObserver(QStringLiteral("contentOffset"), [weak](ui::ScrollView&) {
    if (const auto cover = weak.lock()) {
      cover->setNeedsLayout();
      cover->layoutIfNeeded();
    }
  });
}

void KRCoverView::refreshView() {
  refreshLoveDayLabel();
  const auto account = KRUserInfo::shareInfo();
  const auto path = account->group_photo_path();
  const auto cached = path ? takePhoto(*path) : nullptr;
  if (cached) {
    imageView_->setImage(cached);
  } else if (path && imageView_->image()) {
    KRMediaThumbView::loadImage(imageView_, QUrl(*path), imageView_->image(), nullptr);
  } else {
    // The couple's photo loads over this at the next refresh.
    imageView_->setImage(takePhoto(QString()));
  }
  const auto head = [](const std::shared_ptr<ui::ImageView>& view, const std::shared_ptr<KRRestUser>& user, bool boy) {
    const auto url = user && user->avatar() ? user->avatar()->getURL() : std::nullopt;
    const auto placeholder = KRSkinManager::shareInstance()->imageWithKey(
        boy ? QStringLiteral("kCommonBoyDefaultHeadImage") : QStringLiteral("kCommonGirlDefaultHeadImage"));
    KRMediaThumbView::loadImage(view, url.value_or(QUrl()), placeholder, nullptr);
  };
  const bool iAmBoy = account->gender() == 1;
  head(meHead_, account->me(), iAmBoy);
  head(otherHead_, account->other(), !iAmBoy);
  loadWeather();
}

void KRCoverView::refreshLoveDayLabel() {
  const int days = KRUserInfo::shareInfo()->loveDay();
  const QString digits = QString::number(days);
  const QString text = QStringLiteral("我们相恋第%1天").arg(digits);
  ui::AttributedString attributed(text, ui::TextAttributes(ui::Font::boldSystemFontOfSize(13), ui::Color::white()));
  attributed.addAttributes(ui::TextAttributes(ui::Font::systemFontOfSize(22)),
                           static_cast<int>(text.indexOf(digits)), static_cast<int>(digits.size()));
  dateLabel_->setAttributedText(attributed);
}

void KRCoverView::loadWeather() {
  if (!KRUserInfo::shareInfo()->isValidity()) return;
  const auto manager = KRWeatherManager::shareInstance();
  // A cover without weather skips the manager's two-minute cache.
  manager->setRefreshForced(!isShowWeather());
  const std::weak_ptr<KRCoverView> weak = std::static_pointer_cast<KRCoverView>(sharedView());
  manager->currentWeatherWithComplete([weak](KRWeatherStatus status, std::shared_ptr<KRRestWeather> me,
                                             std::shared_ptr<KRRestWeather> other) {
    const auto cover = weak.lock();
    if (!cover) return;
    if (status == KRWeatherStatusFresh || status == KRWeatherStatusCached) {
      cover->refreshWeatherViewWithMe(me, other);
      return;
    }
    // No place known yet (or the answer failed): find where we are, then ask once more.
    KRLocationManager::shareManager()->currentLocationComplete([weak](int result) {
      const auto located = weak.lock();
      if (!located) return;
      if (result != 0) {
        located->hiddenWeatherView();
        return;
      }
      KRWeatherManager::shareInstance()->currentWeatherWithComplete(
          [weak](KRWeatherStatus again, std::shared_ptr<KRRestWeather> mine, std::shared_ptr<KRRestWeather> partners) {
            const auto shown = weak.lock();
            if (!shown) return;
            if (again == KRWeatherStatusFresh) {
              shown->refreshWeatherViewWithMe(mine, partners);
            } else {
              shown->hiddenWeatherView();
            }
          });
    });
  });
}

void KRCoverView::refreshWeatherViewWithMe(const std::shared_ptr<KRRestWeather>& me,
                                           const std::shared_ptr<KRRestWeather>& other) {
  const int myGender = KRUserInfo::shareInfo()->gender();
  otherWeatherView_->setNickname(myGender == 2 ? QStringLiteral("他") : QStringLiteral("她"));
  otherWeatherView_->setWeather(other);
  if (!me) {
    meWeatherView_->setWeather(nullptr);
    otherWeatherView_->setWeather(nullptr);
    return;
  }
  meWeatherView_->setWeather(me);
  if (other && me->citynamecn().toString() == other->citynamecn().toString()) {
    meWeatherView_->setNickname(kUs);
    otherWeatherView_->setWeather(nullptr);
  } else {
    meWeatherView_->setNickname(QStringLiteral("我"));
  }
}

void KRCoverView::hiddenWeatherView() {
  const auto account = KRUserInfo::shareInfo();
  const bool anyValid = (account->otherWeather() && account->otherWeather()->isVaild()) ||
                        (account->meWeather() && account->meWeather()->isVaild());
  if (anyValid) return;
  meWeatherView_->setHidden(true);
  otherWeatherView_->setHidden(true);
}

bool KRCoverView::isShowWeather() const {
  if (meWeatherView_->nickname() == kUs) return true;
  return !meWeatherView_->isHidden() && !otherWeatherView_->isHidden();
}

void KRCoverView::playSound() {
  if (KRUserInfo::shareInfo()->soundEffectEnable()) playBundledSound();
}

void KRCoverView::triggerRefreshWithAnimation(bool animated) {
  if (isBusying_) return;
  isBusying_ = true;
  if (!animated) {
    playSound();
    if (actionHandler_) actionHandler_();
    return;
  }
  const auto list = scrollView_.lock();
  if (!list) return;
  const double rememberedY = list->contentOffset().y;
  list->setContentOffset({0, -0.25 * ui::Screen::mainScreen().bounds().size.height}, true);
  const std::weak_ptr<KRCoverView> weak = std::static_pointer_cast<KRCoverView>(sharedView());
  fnd::DispatchQueue::mainQueue()->after(0.25, [weak, rememberedY] {
    const auto cover = weak.lock();
    if (!cover) return;
    cover->playSound();
    if (cover->actionHandler_) cover->actionHandler_();
    if (const auto table = cover->scrollView_.lock()) table->setContentOffset({0, rememberedY}, true);
  });
}

// The memories, the date plans or the album, on the stack the cover's feed is in.
void KRCoverView::openShortcut(int tag) {
  const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
  const auto nav = tabs.empty() ? nullptr : std::dynamic_pointer_cast<ui::NavigationController>(tabs.front());
  if (!nav) return;
  if (tag == 0) nav->pushViewController(std::make_shared<KRAllMemoryViewController>(), true);
  if (tag == 1) nav->pushViewController(std::make_shared<KRDatingViewController>(), true);
  if (tag == 2) nav->pushViewController(std::make_shared<KRAlbumViewController>(), true);
}

void KRCoverView::buttonClicked(int tag) {
  // The date plans need a bound e-mail.
  if (tag != 1 || !KRUserInfo::shareInfo()->email().isEmpty()) {
    openShortcut(tag);
    return;
  }
  auto sheet = std::make_shared<ui::ActionSheet>(QStringLiteral("绑定邮箱后才可以和另一半共同使用哦～"),
                                                 QStringLiteral("取消"), QString(),
                                                 QStringList{QStringLiteral("绑定邮箱")});
  auto delegate = std::make_shared<BindMailSheetDelegate>(sharedView());
  sheet->setDelegate(delegate);
  sheet->setAttachment(delegate);
  sheet->showInView(sharedView());
}

void KRCoverView::applySkin() {
  const auto color = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSkinMainTextColor"));
  for (const auto& button : buttons_) {
    if (button) button->setTitleColor(color.value_or(ui::Color::fromHex(0x666666)), ui::ControlStateNormal);
  }
}

void KRCoverView::detach() {
  if (const auto list = scrollView_.lock(); list && offsetObserver_ != 0) list->removeObserver(offsetObserver_);
  offsetObserver_ = 0;
  ui::View::removeFromSuperview();
}

void KRCoverView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double width = ui::Screen::mainScreen().bounds().size.width;
  const double resting = restingHeight(width);
  if (const auto list = scrollView_.lock()) {
    const double f = list->contentOffset().y + list->contentInset().top;
    if (f < 0) {
      setFrame({frame().origin.x, f, frame().size.width, resting - f});
      if (f < -pullThreshold(width) && !isTouching_) {
        isTouching_ = true;
        triggerRefreshWithAnimation(false);
      }
    } else {
      setFrame({0, 0, width, resting});
    }
  }
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  const double photoHeight = h - kBarHeight - 2 * kGap;
  imageContentView_->setFrame({0, 0, w, photoHeight});
  imageView_->setFrame(imageContentView_->bounds());
  dateLabel_->setFrame({kGap, photoHeight - 40, w - 2 * kGap, 34});
  meHead_->setFrame({w - kGap - kHead, photoHeight - 40 - kHead - 4, kHead, kHead});
  otherHead_->setFrame({w - kGap - 2 * kHead + 8, photoHeight - 40 - kHead - 4, kHead, kHead});
  downView_->setFrame({kGap, h - kBarHeight - kGap, w - 2 * kGap, kBarHeight});
  const double slot = downView_->bounds().size.width / 3;
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setFrame({slot * double(i), 0, slot, kBarHeight});
  meWeatherView_->setFrame({kGap, photoHeight - 65, kWeatherWidth, kWeatherHeight});
  otherWeatherView_->setFrame({kGap, photoHeight - 130, kWeatherWidth, kWeatherHeight});
}

namespace UIScrollView_KRScrollCover {

namespace {
const char kCoverKey = 0;
}  // namespace

std::shared_ptr<KRCoverView> addPullRefreshWithCoverAndActionHandler(const std::shared_ptr<ui::ScrollView>& scrollView,
                                                                     KRCoverView::Handler handler) {
  if (const auto table = std::dynamic_pointer_cast<ui::TableView>(scrollView)) {
    const double w = ui::Screen::mainScreen().bounds().size.width;
    auto header = std::make_shared<ui::View>();
    header->setFrame({0, 0, w, KRCoverView::restingHeight(w)});
    header->setHidden(true);
    table->setTableHeaderView(header);
  }
  return addCoverWithActionHandler(scrollView, std::move(handler));
}

std::shared_ptr<KRCoverView> addCoverWithActionHandler(const std::shared_ptr<ui::ScrollView>& scrollView,
                                                       KRCoverView::Handler handler) {
  auto cover = KRCoverView::create();
  const double w = ui::Screen::mainScreen().bounds().size.width;
  cover->setFrame({0, 0, w, KRCoverView::restingHeight(w)});
  cover->setScrollView(scrollView);
  cover->setActionHandler(std::move(handler));
  scrollView->addSubview(cover);
  // The scroll view owns the cover as a subview; the value only finds it again.
  scrollView->setAssociatedValue(&kCoverKey, std::make_shared<std::weak_ptr<KRCoverView>>(cover));
  cover->refreshView();
  return cover;
}

std::shared_ptr<KRCoverView> coverView(const ui::ScrollView& scrollView) {
  const auto value = std::static_pointer_cast<std::weak_ptr<KRCoverView>>(scrollView.associatedValue(&kCoverKey));
  return value ? value->lock() : nullptr;
}

void removeCoverView(ui::ScrollView& scrollView) {
  if (const auto cover = coverView(scrollView)) cover->detach();
  scrollView.setAssociatedValue(&kCoverKey, nullptr);
}

}  // namespace UIScrollView_KRScrollCover
