/*
 * Runs a QR scanning screen, from a camera frame or album picture to the screen its code leads to.
 * viewDidLoad builds the capture session and the views; startRead and stopRead then switch the
 * session, the timer and running_ together as the screen comes and goes. Timer ticks move the scan
 * line, and every tenth one hands a frame to a worker queue whose result returns on the main
 * queue. From either source, a found text first stops reading and then goes to handleString, which
 * asks the code's host and picks the next screen from the reply.
 */
#include "Classes/notes/KRQRViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Model/KRRestQRResult.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/notes/KRQRCode.h"
#include "Classes/notes/KRQRNotePreviewController.h"
#include "Classes/notes/KRQRNoteViewController.h"
#include "Classes/notes/KRQRResultViewController.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRCamera/KRFocusView.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/LineStyle.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"

// The four bands meet without overlapping, because an area filled twice at 0.4 alpha would come
// out darker. With bounds of 320 by 480 and a window of side 192 at (64, 144), they are 320x144
// above, 320x144 below from y 336, and 64x192 on each side.
void KRQRMaskView::drawRect(const ui::Rect&) {
  ui::DrawingContext* ctx = ui::DrawingContext::current();
  if (!ctx) return;
  const double bw = bounds().width();
  const double bh = bounds().height();
  const ui::Rect& r = rect_;
  ctx->setFillColor(ui::Color(0, 0, 0, 0.4));
  ctx->fillRect(ui::Rect(0, 0, bw, r.minY()));
  ctx->fillRect(ui::Rect(0, r.maxY(), bw, bh - r.maxY()));
  ctx->fillRect(ui::Rect(0, r.minY(), r.minX(), r.height()));
  ctx->fillRect(ui::Rect(r.maxX(), r.minY(), bw - r.maxX(), r.height()));
  ctx->setShouldAntialias(false);
  ctx->setLineWidth(0.5);
  ctx->setLineJoin(ui::LineJoin::Bevel);
  ctx->setStrokeColor(ui::Color(0.8, 0.8, 0.8, 1));
  ctx->strokeRect(r);
}

// Covers a screen destroyed while still reading. stopRead works on members only and needs no
// shared pointer to this object, so it can run during destruction.
KRQRViewController::~KRQRViewController() { stopRead(); }

// The width comes from the screen and the height from the view, and both are read on each call.
// With a screen 320 wide and a view 480 high, the square has side 192, x 64 and y (480 - 192) / 2
// = 144.
ui::Rect KRQRViewController::scanWindow() {
  const double w = ui::Screen::mainScreen().bounds().width();
  const double v = view()->bounds().height();
  return ui::Rect(w / 5, (v - 3 * w / 5) / 2, 3 * w / 5, 3 * w / 5);
}

void KRQRViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  running_ = false;
  setTitle(QStringLiteral("扫一扫"));
  view()->setBackgroundColor(ui::Color::black());
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle(QStringLiteral("发现")));
  // Without permission or a camera, device_, session_ and preview_ stay null while the rest of the
  // screen is still built. startRead, stopRead and focusWith test for null before using them.
  if (!Tools::AVCaptureDeviceAuthorizationStatusDenied() && !KRCameraDevice::devices().empty()) {
    device_ = KRCameraDevice::devices().front();
    session_ = KRCaptureSession::make();
    if (session_->canAddInput(device_)) session_->addInput(device_);
    preview_ = KRCameraPreviewLayer::layerWithSession(session_);
    preview_->setVideoGravity(KRCameraPreviewLayer::kGravityResizeAspectFill);
    preview_->setFrame(view()->bounds());
    // Index 0 puts the preview beneath the mask, line and tip that are added afterwards.
    view()->layer()->insertSublayer(preview_, 0);
  }
  const ui::Rect window = scanWindow();
  maskView_ = std::make_shared<KRQRMaskView>(view()->bounds());
  maskView_->setRect(window);
  maskView_->setBackgroundColor(ui::Color::clear());
  view()->addSubview(maskView_);

  line_ = std::make_shared<ui::ImageView>(ui::Image::imageWithColor(ui::Color(0, 1, 0, 1), ui::Size(1, 1)));
  // The same place placeLine gives for num_ 0. The bar stays hidden until startRead has a session
  // to run.
  line_->setFrame(ui::Rect(window.minX(), window.minY(), window.width(), 2));
  upOrdown_ = false;
  num_ = 0;
  line_->setHidden(true);
  view()->addSubview(line_);

  auto tip = std::make_shared<ui::Label>();
  tip->setText(QStringLiteral("将二维码放入框内，即可自动扫描"));
  tip->setTextColor(ui::Color::white());
  tip->setBackgroundColor(ui::Color::clear());
  const ui::Size size = ui::StringDrawing::sizeWithFont(tip->text(), tip->font(),
                                                        ui::Size(view()->bounds().width(), tip->font().pointSize()));
  tip->setFrame(ui::Rect((maskView_->bounds().width() - size.width) / 2, window.maxY() + 15, size.width, size.height));
  view()->addSubview(tip);

  navigationItem()->setRightBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithTitle(
      QStringLiteral("相册"), std::weak_ptr<const void>(sharedController()),
      [weak = std::weak_ptr(sharedController())] {
        if (const auto me = std::static_pointer_cast<KRQRViewController>(weak.lock())) me->pickPicture();
      }));

  // Transparent until a tap, when focusWith moves it there, fades it in and out again.
  focusBox_ = KRFocusView::create();
  focusBox_->setAlpha(0);
  view()->addSubview(focusBox_);
  std::weak_ptr<ui::ViewController> weak = sharedController();
  view()->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
    const auto me = std::static_pointer_cast<KRQRViewController>(weak.lock());
    if (me) me->focusWith(g.locationInView(me->view().get()));
  }));
}

void KRQRViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  startRead();
}

void KRQRViewController::viewWillDisappear(bool animated) {
  KRSecondViewController::viewWillDisappear(animated);
  stopRead();
}

// Does nothing when already running or when there is no session, so repeated calls add no second
// timer. Denied permission is dealt with first, and closing that alert leaves the screen.
void KRQRViewController::startRead() {
  if (Tools::AVCaptureDeviceAuthorizationStatusDenied()) {
    auto alert = std::make_shared<ui::AlertView>(QStringLiteral("阿笺没有权限访问您的相机T_T"),
                                                 QStringLiteral("您可以在系统的[设置]-[隐私]-[相机]中开放权限"),
                                                 QStringLiteral("确定"));
    std::weak_ptr<ui::ViewController> weak = sharedController();
    UIView_Extension::showWithCompletionHandler(alert, [weak](int) {
      const auto me = weak.lock();
      if (const auto nav = me ? me->navigationController() : nullptr) nav->popViewControllerAnimated(true);
    });
    return;
  }
  if (running_ || !session_) return;
  if (!timer_ || !timer_->isValid()) {
    // Held weakly: the timer never keeps the screen alive.
    std::weak_ptr<ui::ViewController> weak = sharedController();
    timer_ = fnd::Timer::scheduledTimer(kLineInterval, true, [weak](fnd::Timer& timer) {
      if (const auto me = std::static_pointer_cast<KRQRViewController>(weak.lock())) {
        me->anim();
      } else {
        // A repeating timer goes on firing until it is invalidated, so it ends itself here once
        // the controller is gone.
        timer.invalidate();
      }
    });
  }
  session_->startRunning();
  line_->setHidden(false);
  running_ = true;
}

// May be called again at no cost: after a code was found, viewWillDisappear and the destructor
// find running_ false and return. num_, upOrdown_ and steps_ are kept, so the line goes on from
// where it stood at the next start. A frame still being decoded is not cancelled; readFrame tests
// running_ when its result arrives.
void KRQRViewController::stopRead() {
  if (!running_ || !session_) return;
  session_->stopRunning();
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
  if (line_) line_->setHidden(true);
  running_ = false;
}

void KRQRViewController::placeLine() {
  const ui::Rect window = scanWindow();
  line_->setFrame(ui::Rect(window.minX(), window.minY() + 2.0 * num_, window.width(), 2));
}

// The line runs down until its offset reaches the window's side, then back up to 0. With a side of
// 192, num_ climbs to 96 in 96 steps and falls back in another 96, so at 0.02 s a step the round
// trip takes 3.84 s.
void KRQRViewController::anim() {
  const double side = scanWindow().width();
  if (!upOrdown_) {
    ++num_;
    placeLine();
    if (2.0 * num_ >= side) upOrdown_ = true;
  } else {
    // num_ is unsigned, so taking one from 0 would wrap to a huge offset.
    if (num_ > 0) --num_;
    placeLine();
    if (num_ == 0) upOrdown_ = false;
  }
  // Ten steps of 0.02 s give a read about every 0.2 s. steps_ is independent of the line's
  // position and direction.
  if (++steps_ % kStepsPerRead == 0 && session_) readFrame(session_->currentFrame());
}

// If decoding takes longer than the time between two reads, the frames in between are skipped, not
// queued. A null frame returns before the flag is set, so it cannot block later reads.
void KRQRViewController::readFrame(const QImage& frame) {
  if (!running_ || readingFrame_ || frame.isNull()) return;
  readingFrame_ = true;
  std::weak_ptr<ui::ViewController> weak = sharedController();
  // The worker holds its own QImage and leaves the controller alone. The weak pointer is locked
  // only in the block sent back to the main queue, so the controller's state changes there.
  fnd::DispatchQueue::globalQueue()->async([weak, frame] {
    auto text = KRQRCode::textInImage(frame);
    fnd::DispatchQueue::mainQueue()->async([weak, text = std::move(text)] {
      const auto me = std::static_pointer_cast<KRQRViewController>(weak.lock());
      if (!me) return;
      // Cleared before the checks below, so that a frame without a code, or a result that came too
      // late, does not block the next read.
      me->readingFrame_ = false;
      // One code per scan: one found after the scanner stopped (a code already looked up, the screen left) is dropped.
      if (!text || !me->running_) return;
      me->stopRead();
      me->handleString(*text);
    });
  });
}

void KRQRViewController::focusWith(const ui::Point& p) {
  if (!device_ || !device_->isFocusModeSupported(2)) return;
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  if (device_->lockForConfiguration(nullptr)) {
    device_->setFocusPointOfInterest((screen.width() - p.x) / screen.width(), p.y / screen.height());
    device_->setFocusMode(1);
    device_->unlockForConfiguration();
  }
  // Held by both animation steps themselves, so they can finish even if the controller goes away
  // meanwhile.
  const auto ring = focusBox_;
  ring->setCenter(p);
  ring->setTransform(ui::AffineTransform::makeScale(1.4, 1.4));
  // The ring shrinks from 1.4 to its normal size while fading in, then grows to 1.1 while fading
  // out, 0.4 s each way.
  ui::ViewAnimation::animateWithDuration(
      0.4,
      [ring] {
        ring->setTransform(ui::AffineTransform::makeScale(1, 1));
        ring->setAlpha(1);
      },
      [ring](bool) {
        ui::ViewAnimation::animateWithDuration(0.4, [ring] {
          ring->setTransform(ui::AffineTransform::makeScale(1.1, 1.1));
          ring->setAlpha(0);
        });
      });
}

// Decodes on the calling thread, unlike readFrame. True means only that a code was found and
// passed to handleString; its lookup may still be under way or fail later.
bool KRQRViewController::readImage(const QImage& image) {
  if (!running_) return false;
  const auto text = KRQRCode::textInImage(image);
  if (!text) return false;
  // One code per scan: a second code in view while this one is looked up is ignored.
  stopRead();
  handleString(*text);
  return true;
}

void KRQRViewController::pickPicture() {
  auto picker = KRAssetsPickerController::create(std::nullopt);
  picker->setMode(KRAssetsPickerModeSingle);
  // The delegate interface is a separate base of this controller, so the pointer must be cast
  // across the hierarchy, which a static cast cannot do.
  picker->setPickerDelegate(std::dynamic_pointer_cast<KRAssetsPickerControllerDelegate>(sharedController()));
  presentViewController(picker, true);
}

void KRQRViewController::assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                                      const KRAssetList& assets) {
  // No asset, a null asset and an asset without a representation all end in a null image, which
  // readPicture reports like a picture without a code.
  const auto representation = !assets.empty() && assets.front() ? assets.front()->defaultRepresentation() : nullptr;
  const QImage image = representation ? representation->fullResolutionImage() : QImage();
  // Read once the scanner is back on screen, so that the reading its return starts is the one a code stops.
  std::weak_ptr<ui::ViewController> weak = sharedController();
  const auto presenting = picker.presentingViewController();
  const auto read = [weak, image] {
    if (const auto me = std::static_pointer_cast<KRQRViewController>(weak.lock())) me->readPicture(image);
  };
  // Without a presenting controller there is no dismissal to wait for, so the picture is read at
  // once.
  if (presenting) {
    presenting->dismissViewControllerAnimated(true, read);
  } else {
    read();
  }
}

// Does not ask for running_, unlike readImage, so a picture can be read even when there is no
// camera session.
void KRQRViewController::readPicture(const QImage& image) {
  const auto text = image.isNull() ? std::nullopt : KRQRCode::textInImage(image);
  if (!text) {
    KRToast::showErrorWithString(QStringLiteral("未发现二维码"));
    return;
  }
  stopRead();
  handleString(*text);
}

// The domain a code's host is asked at: a configured service host naming that host with a port (the stand-ins
// run on loopback ports) is taken whole, else the host alone.
QString KRQRViewController::lookupDomain(const QString& host) {
  if (host.isEmpty()) return host;
  // With "localhost:8080" configured, the host "LOCALHOST" gives "localhost:8080". An entry
  // without a port is passed over, and the first match wins.
  for (const QString& configured : KRHttpClient::domainArray()) {
    // A scheme is put in front so that the URL parser can tell the entry's host from its port.
    const auto parsed = fnd::URL::URLWithString(QStringLiteral("http://") + configured);
    if (parsed && parsed->port() && parsed->host().compare(host, Qt::CaseInsensitive) == 0) return configured;
  }
  return host;
}

void KRQRViewController::handleString(const QString& text) {
  std::weak_ptr<ui::ViewController> weak = sharedController();
  const auto url = fnd::URL::URLWithString(text);
  if (!url) {
    auto alert = std::make_shared<ui::AlertView>(QString(), text, QStringLiteral("确定"), QStringList{QStringLiteral("复制")});
    UIView_Extension::showWithCompletionHandler(alert, [weak, text](int index) {
      // Index 1 is the copy button. Copying does not need the controller, so it comes before the
      // weak pointer is locked; either button then leads back to the root.
      if (index == 1) fnd::Pasteboard::generalPasteboard()->setString(text);
      if (const auto me = std::static_pointer_cast<KRQRViewController>(weak.lock())) me->backToRootVC();
    });
    return;
  }
  // Asked at the code's host and path only, over plain web, whatever scheme, port or query the code names; the
  // client adds the couple's token only on the service's own hosts.
  const KRHttpClient client(lookupDomain(url->host()), false);
  const QString path = url->path();
  // A path without a leading slash gets one, so an address with an empty path is asked at "/".
  const auto request = client.requestWithMethod(QStringLiteral("GET"), path.startsWith(u'/') ? path : u'/' + path,
                                                QJsonObject{{QStringLiteral("action"), QStringLiteral("json")}});
  KRToast::showStatusWithString(QStringLiteral("加载中..."));
  std::make_shared<KRHttpApi>(request)->requestWithSuccess(
      [weak, text](const QJsonValue& data) {
        const auto me = std::static_pointer_cast<KRQRViewController>(weak.lock());
        if (!me) return;
        const QJsonObject reply = data.toObject();
        // A reply that is not an object, or has no string under "t", gives an empty kind and ends
        // in the unsupported-code message.
        const QString kind = reply.value(QStringLiteral("t")).toString();
        if (kind == QLatin1String("qrnote")) {
          KRToast::dismiss();
          auto note = std::make_shared<KRRestNote>(data);
          // A note stored from a phone carries its text the way the phone posts it, as "content".
          const QJsonValue shown = note->text();
          const QString content = reply.value(QStringLiteral("content")).toString();
          // A note that already has text keeps it; "content" is used only if that text is missing
          // or empty. This must come before the layout is made from the note below.
          if ((!shown.isString() || shown.toString().isEmpty()) && !content.isEmpty()) {
            auto resource = std::make_shared<KRRestText>();
            resource->setContent(content);
            note->setResource_type(KRNoteResourceTypeText);
            note->setResource({resource});
          }
          auto preview = std::make_shared<KRQRNotePreviewController>(
              KRLayoutManager::shareManager()->layoutWithDetailNoteModel(*note));
          // A missing or non-numeric level becomes 0.
          preview->setLevel(static_cast<int>(reply.value(QStringLiteral("level")).toInteger()));
          preview->setUrl(text);
          if (const auto nav = me->navigationController()) nav->pushViewController(preview, true);
        } else if (kind == QLatin1String("redirect")) {
          if (Tools::jumpToURL(fnd::URL::URLWithString(reply.value(QStringLiteral("redirect")).toString()))) {
            KRToast::dismiss();
          } else {
            KRToast::showErrorWithString(QStringLiteral("链接跳转失败"));
            me->backToRootVC();
          }
        } else if (kind == QLatin1String("resource")) {
          KRToast::dismiss();
          auto result = std::make_shared<KRQRResultViewController>(std::make_shared<KRRestQRResult>(data));
          if (const auto nav = me->navigationController()) nav->pushViewController(result, true);
        } else {
          KRToast::showErrorWithString(QStringLiteral("该版本不支持此二维码,请升级哦"));
          me->back();
        }
      },
      [weak, text](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
        // Taken down before the controller is checked, so the loading status also goes when the
        // screen has closed meanwhile.
        KRToast::dismiss();
        const auto me = std::static_pointer_cast<KRQRViewController>(weak.lock());
        if (!me) return;
        if (error.code == kRetUnwritten) {
          *handled = true;
          // The next screen is given the whole scanned text, not just the host and path that were
          // asked.
          auto entry = std::make_shared<KRQRNoteViewController>();
          entry->setUrl(text);
          if (const auto nav = me->navigationController()) nav->pushViewController(entry, true);
          return;
        }
        if (error.code == kRetOthersPrivate) {
          *handled = true;
          auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("这是别人的私密双鲤签，还是表看了啦~"),
                                                       QStringLiteral("确定"));
          UIView_Extension::showWithCompletionHandler(alert, [weak](int) {
            if (const auto again = std::static_pointer_cast<KRQRViewController>(weak.lock())) again->back();
          });
          return;
        }
        // Any other answer: an ordinary web address opens in the browser.
        if (Tools::jumpToURL(fnd::URL::URLWithString(text))) {
          *handled = true;
          return;
        }
        me->backToRootVC();
      });
}
