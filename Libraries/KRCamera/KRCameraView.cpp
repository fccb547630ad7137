/*
 * Builds the camera screen piece by piece and turns its touches into delegate calls. The bars,
 * buttons and pulse boxes are made on first request and kept, so defaultInterface() only has to
 * put them together and then attach the gestures. A tap, pan or pinch is tested against the
 * preview's frame, passed to the delegate and echoed on screen by a pulsing ring or a scaled
 * preview. Zoom lives in two numbers: the scale now in force and the scale the next pinch starts
 * from. Colours must be set before the first request for a button, because icons are tinted when
 * they are made.
 */
#include "Libraries/KRCamera/KRCameraView.h"

#include "Classes/shell/helpers/UIImage+TintColor.h"

#include "Platform/UI/Animation/LayerAnimation.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Views/Screen.h"

#include <algorithm>

namespace {

// Each string serves both as the animated key path and as the key under which the animation is
// stored, which is how draw() finds a pulse that is still running.
const QString kScaleKey = QStringLiteral("transform.scale");
const QString kOpacityKey = QStringLiteral("opacity");

// A picture that cannot be found gives null, since tinting needs an image to work on.
ui::Image::Ptr tinted(const QString& name, const ui::Color& color) {
  const ui::Image::Ptr picture = ui::Image::named(name);
  return picture != nullptr ? UIImage_TintColor::tintImageWithColor(*picture, color) : nullptr;
}

// Cancelled and failed gestures count as ended too, so an interrupted pinch still keeps its zoom
// for the next one.
bool ending(ui::GestureRecognizerState state) {
  return state == ui::GestureRecognizerState::Ended || state == ui::GestureRecognizerState::Cancelled ||
         state == ui::GestureRecognizerState::Failed;
}

}  // namespace

// Use this rather than the constructor: the preview layer is made here, and the gesture handlers
// use it without a null check.
KRCameraView::Ptr KRCameraView::create(const ui::Rect& frame, const KRCaptureSession::Ptr& session) {
  auto view = std::make_shared<KRCameraView>(frame, session);
  view->preview_ = KRCameraPreviewLayer::layerWithSession(session);
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  // With a session the preview fills the gap between the bars: on a screen 667 high it starts at
  // 65 and is 667 - 65 - 73 = 529 high. Without one it covers the whole view.
  view->preview_->setFrame(session != nullptr ? ui::Rect(0, kTopBarHeight, screen.width(),
                                                         screen.height() - kTopBarHeight - kBottomBarHeight)
                                              : view->bounds());
  if (const auto& connection = view->preview_->connection(); connection && connection->supportsVideoOrientation) {
    connection->videoOrientation = 1;
  }
  view->preview_->setVideoGravity(KRCameraPreviewLayer::kGravityResizeAspectFill);
  // The preview goes in before any subview, so the rings, grid and bars added later lie over it.
  view->layer()->addSublayer(view->preview_);
  if (session != nullptr) {
    // A session that already holds a frame shows it at once, so the preview need not wait for the
    // next one.
    const QImage frameNow = session->currentFrame();
    if (!frameNow.isNull()) view->preview_->showFrame(frameNow);
  }
  return view;
}

KRCameraView::Ptr KRCameraView::initWithCaptureSession(const KRCaptureSession::Ptr& session) {
  return create(ui::Screen::mainScreen().bounds(), session);
}

KRCameraView::KRCameraView(const ui::Rect& frame, const KRCaptureSession::Ptr&) : ui::View(frame) {
  setBackgroundColor(ui::Color::black());
  setTintColor(ui::Color::white());
}

// Call this after the tint colours are set and once the view is owned by a shared pointer, which
// the button targets and createGesture() rely on. The two ring holders are added before the bars,
// so a ring near an edge passes beneath them.
void KRCameraView::defaultInterface() {
  auto focusHolder = std::make_shared<ui::View>(frame());
  focusHolder->setBackgroundColor(ui::Color::clear());
  focusHolder->setOpaque(false);
  // The holder covers the whole view, so it must ignore touches or it would take them from the
  // view below.
  focusHolder->setUserInteractionEnabled(false);
  focusHolder->layer()->addSublayer(focusBox());
  addSubview(focusHolder);
  auto exposeHolder = std::make_shared<ui::View>(frame());
  exposeHolder->setBackgroundColor(ui::Color::clear());
  exposeHolder->setOpaque(false);
  exposeHolder->setUserInteractionEnabled(false);
  exposeHolder->layer()->addSublayer(exposeBox());
  addSubview(exposeHolder);
  addSubview(topContainerBar());
  addSubview(bottomContainerBar());
  topContainerBar()->addSubview(cameraButton());
  topContainerBar()->addSubview(flashButton());
  topContainerBar()->addSubview(gridButton());
  bottomContainerBar()->addSubview(triggerButton());
  bottomContainerBar()->addSubview(closeButton());
  createGesture();
}

const ui::View::Ptr& KRCameraView::topContainerBar() {
  if (topBar_ == nullptr) {
    topBar_ = std::make_shared<ui::View>(ui::Rect(0, 0, bounds().width(), kTopBarHeight));
    topBar_->setBackgroundColor(ui::Color(0, 0, 0, 1));
    topBar_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  }
  return topBar_;
}

const ui::View::Ptr& KRCameraView::bottomContainerBar() {
  if (bottomBar_ == nullptr) {
    const double H = ui::Screen::mainScreen().bounds().height();
    // The bar starts 73 above the screen's bottom and runs to the view's own bottom. On a screen
    // 667 high it starts at 594; a view of the same height gives a bar of 73, a taller view a
    // taller bar.
    bottomBar_ = std::make_shared<ui::View>(
        ui::Rect(0, H - kBottomBarHeight, bounds().width(), bounds().height() - (H - kBottomBarHeight)));
    bottomBar_->setBackgroundColor(ui::Color(0, 0, 0, 1));
    bottomBar_->setUserInteractionEnabled(true);
    bottomBar_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
  }
  return bottomBar_;
}

// The tints are baked into the images here, so a later change of either colour leaves existing
// buttons as they are. Only selectable buttons get a second image in the selected colour.
std::shared_ptr<ui::Button> KRCameraView::iconButton(const ui::Rect& frame, const QString& picture, bool selectable) {
  auto button = std::make_shared<ui::Button>(frame, ui::ButtonType::Custom);
  button->setBackgroundColor(ui::Color::clear());
  button->setImage(tinted(picture, tintColor()), ui::ControlStateNormal);
  if (selectable) button->setImage(tinted(picture, selectedTint_), ui::ControlStateSelected);
  return button;
}

const std::shared_ptr<ui::Button>& KRCameraView::cameraButton() {
  if (camera_ == nullptr) {
    camera_ = iconButton({25, 17.5, 30, 30}, QStringLiteral("flip"), true);
    // Only a weak reference to the view goes along with the handler, so the button does not keep
    // alive the view that owns it. The other buttons follow the same pattern.
    camera_->addTarget(weak_from_this(), [this](ui::Control& sender) { changeCamera(static_cast<ui::Button&>(sender)); },
                       ui::ControlEventTouchUpInside);
  }
  return camera_;
}

const std::shared_ptr<ui::Button>& KRCameraView::flashButton() {
  if (flash_ == nullptr) {
    flash_ = iconButton({bounds().width() - 55, 17.5, 30, 30}, QStringLiteral("flash"), true);
    flash_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    flash_->addTarget(weak_from_this(),
                      [this](ui::Control& sender) { flashTriggerAction(static_cast<ui::Button&>(sender)); },
                      ui::ControlEventTouchUpInside);
  }
  return flash_;
}

const std::shared_ptr<ui::Button>& KRCameraView::gridButton() {
  if (grid_ == nullptr) {
    // Asking for the bar through its accessor builds it if needed, so the button can be centred
    // whatever the order of the first calls.
    const ui::Point c = topContainerBar()->bounds().center();
    grid_ = iconButton({c.x - 15, c.y - 15, 30, 30}, QStringLiteral("cameraGrid"), true);
    grid_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin);
    grid_->addTarget(weak_from_this(),
                     [this](ui::Control& sender) { addGridToCameraAction(static_cast<ui::Button&>(sender)); },
                     ui::ControlEventTouchUpInside);
  }
  return grid_;
}

const std::shared_ptr<ui::Button>& KRCameraView::triggerButton() {
  if (trigger_ == nullptr) {
    const ui::Point c = bottomContainerBar()->bounds().center();
    trigger_ = std::make_shared<ui::Button>(ui::Rect(c.x - 33, c.y - 33, 66, 66), ui::ButtonType::Custom);
    trigger_->setBackgroundColor(tintColor());
    // Half of the 66 side, which makes the shutter a circle.
    trigger_->layer()->setCornerRadius(33);
    trigger_->setImage(ui::Image::named(QStringLiteral("trigger")), ui::ControlStateNormal);
    trigger_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin);
    trigger_->addTarget(weak_from_this(), [this](ui::Control&) { triggerAction(); }, ui::ControlEventTouchUpInside);
  }
  return trigger_;
}

const std::shared_ptr<ui::Button>& KRCameraView::closeButton() {
  if (close_ == nullptr) {
    close_ = iconButton({25, bottomContainerBar()->bounds().midY() - 15, 30, 30}, QStringLiteral("close"), false);
    close_->addTarget(weak_from_this(), [this](ui::Control&) { close(); }, ui::ControlEventTouchUpInside);
  }
  return close_;
}

const std::shared_ptr<ui::Button>& KRCameraView::photoLibraryButton() {
  if (library_ == nullptr) {
    // Leaves a margin of 15 at the right: in a view 375 wide the button runs from 316 to 360.
    library_ = std::make_shared<ui::Button>(
        ui::Rect(bounds().width() - 59, bottomContainerBar()->bounds().midY() - 22, 44, 44), ui::ButtonType::Custom);
    library_->setBackgroundColor(ui::Color::white().withAlphaComponent(0.1));
    library_->layer()->setCornerRadius(4);
    library_->layer()->setBorderWidth(1);
    library_->layer()->setBorderColor(ui::Color::white().withAlphaComponent(0.3));
    library_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    library_->addTarget(weak_from_this(), [this](ui::Control&) { libraryAction(); }, ui::ControlEventTouchUpInside);
  }
  return library_;
}

// A ring of 90 across, round because its corner radius is half its side. Its own opacity stays 0,
// so only the fade in draw() makes it visible.
const ui::Layer::Ptr& KRCameraView::focusBox() {
  if (focusBox_ == nullptr) {
    focusBox_ = ui::Layer::layer();
    focusBox_->setBounds({0, 0, 90, 90});
    focusBox_->setCornerRadius(45);
    focusBox_->setBorderWidth(5);
    focusBox_->setBorderColor(ui::Color::white());
    focusBox_->setOpacity(0);
  }
  return focusBox_;
}

// Larger than the focus ring and drawn in the selected colour, so the two can be told apart when
// both pulse at the same point. The colour is read once, when the ring is made.
const ui::Layer::Ptr& KRCameraView::exposeBox() {
  if (exposeBox_ == nullptr) {
    exposeBox_ = ui::Layer::layer();
    exposeBox_->setBounds({0, 0, 110, 110});
    exposeBox_->setCornerRadius(55);
    exposeBox_->setBorderWidth(5);
    exposeBox_->setBorderColor(selectedTint_);
    exposeBox_->setOpacity(0);
  }
  return exposeBox_;
}

void KRCameraView::draw(const ui::Layer::Ptr& box, const ui::Point& point, bool remove) {
  if (box == nullptr) return;
  // Clearing the animations first is what lets the check below pass, so a new tap moves the ring
  // at once. Without it a running pulse wins and the call does nothing.
  if (remove) box->removeAllAnimations();
  if (box->animationForKey(kScaleKey) != nullptr || box->animationForKey(kOpacityKey) != nullptr) return;
  box->setPosition(point);
  // Both animations last 0.8 seconds, so the ring shrinks to 70 percent (the focus ring from 90 to
  // 63) just as it fades out.
  auto scale = ui::LayerAnimation::animationWithKeyPath(kScaleKey);
  scale->setFromValue(1.0);
  scale->setToValue(0.7);
  scale->setDuration(0.8);
  auto fade = ui::LayerAnimation::animationWithKeyPath(kOpacityKey);
  fade->setFromValue(1.0);
  fade->setToValue(0.0);
  fade->setDuration(0.8);
  box->addAnimation(scale, kScaleKey);
  box->addAnimation(fade, kOpacityKey);
}

// Needs a view already owned by a shared pointer, so it cannot run from the constructor. Call it
// once: each call adds a further set of recognizers, while the fields remember only the latest.
void KRCameraView::createGesture() {
  const auto me = std::static_pointer_cast<KRCameraView>(sharedView());
  singleTap_ = std::make_shared<ui::TapGestureRecognizer>();
  singleTap_->addTarget(me, &KRCameraView::tapToFocus);
  singleTap_->setNumberOfTapsRequired(1);
  singleTap_->setNumberOfTouchesRequired(1);
  doubleTap_ = std::make_shared<ui::TapGestureRecognizer>();
  doubleTap_->addTarget(me, &KRCameraView::tapToExpose);
  doubleTap_->setNumberOfTapsRequired(2);
  doubleTap_->setNumberOfTouchesRequired(1);
  // The single tap waits until a double tap is ruled out; otherwise each double tap would also set
  // the focus.
  singleTap_->requireGestureRecognizerToFail(doubleTap_);
  pinch_ = std::make_shared<ui::PinchGestureRecognizer>();
  pinch_->addTarget(me, &KRCameraView::handlePinch);
  pan_ = std::make_shared<ui::PanGestureRecognizer>();
  pan_->addTarget(me, &KRCameraView::hanldePanGestureRecognizer);
  pan_->setMinimumNumberOfTouches(1);
  pan_->setMaximumNumberOfTouches(1);
  const auto self = std::dynamic_pointer_cast<ui::GestureRecognizerDelegate>(sharedView());
  singleTap_->setDelegate(self);
  doubleTap_->setDelegate(self);
  pinch_->setDelegate(self);
  pan_->setDelegate(self);
  addGestureRecognizer(singleTap_);
  addGestureRecognizer(doubleTap_);
  addGestureRecognizer(pinch_);
  addGestureRecognizer(pan_);
}

bool KRCameraView::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
  // Looks only at the touched view itself, not at its parents. A touch without a view is accepted.
  return std::dynamic_pointer_cast<ui::Control>(touch.view()) == nullptr;
}

void KRCameraView::triggerAction() {
  if (const auto d = delegate()) d->cameraViewStartRecording();
}

void KRCameraView::close() {
  if (const auto d = delegate()) d->closeCamera();
}

void KRCameraView::libraryAction() {
  if (const auto d = delegate()) d->openLibrary();
}

void KRCameraView::addGridToCameraAction(ui::Button& button) {
  const auto d = delegate();
  if (d == nullptr) return;
  // The delegate is told the state before the flip: the first tap sends false and leaves the
  // button selected.
  d->cameraViewShowGridView(*this, button.isSelected());
  button.setSelected(!button.isSelected());
}

void KRCameraView::flashTriggerAction(ui::Button& button) {
  const auto d = delegate();
  if (d == nullptr) return;
  // Flipped before the call, so the mode sent matches the button's new look: 1 when selected, 0
  // when not. Without a delegate the button stays as it was.
  button.setSelected(!button.isSelected());
  d->triggerFlashForMode(button.isSelected() ? 1 : 0);
}

void KRCameraView::changeCamera(ui::Button& button) {
  button.setSelected(!button.isSelected());
  // Going to the other camera first switches off a flash that is on, through the same path as a
  // tap, so the delegate hears mode 0 before switchCamera(). The flash button is then disabled
  // until the camera is switched back.
  if (button.isSelected() && flashButton()->isSelected()) flashTriggerAction(*flashButton());
  flashButton()->setEnabled(!button.isSelected());
  if (const auto d = delegate()) d->switchCamera();
}

void KRCameraView::tapToFocus(ui::GestureRecognizer& recognizer) {
  const ui::Point p = recognizer.locationInView(this);
  const auto d = delegate();
  // Taps on the bars or outside the preview are dropped here.
  if (d == nullptr || !preview_->frame().contains(p)) return;
  // The delegate wants preview coordinates, while the ring is placed in the view's own. With the
  // preview starting at 65, a tap at (100, 265) is sent as (100, 200) and the ring appears at
  // (100, 265).
  d->cameraViewFocusAtPoint(*this, {p.x, p.y - preview_->frame().minY()});
  drawFocusBoxAtPointOfInterest(p, true);
}

void KRCameraView::tapToExpose(ui::GestureRecognizer& recognizer) {
  const ui::Point p = recognizer.locationInView(this);
  const auto d = delegate();
  if (d == nullptr || !preview_->frame().contains(p)) return;
  d->cameraViewExposeAtPoint(*this, {p.x, p.y - preview_->frame().minY()});
  drawExposeBoxAtPointOfInterest(p, true);
}

void KRCameraView::hanldePanGestureRecognizer(ui::GestureRecognizer& recognizer) {
  if (const auto d = delegate()) {
    const std::optional<bool> hasFocus = d->cameraViewHasFocus();
    // Only a definite false stops the drag; a delegate that gives no answer lets it go on.
    if (hasFocus.has_value() && !*hasFocus) return;
  }
  const ui::Point p = recognizer.locationInView(this);
  drawFocusBoxAtPointOfInterest({p.x, p.y - preview_->frame().minY()}, true);
  // While the finger moves only the ring is drawn. The delegate is asked to focus once, at the
  // end, with the same bounds check as a tap.
  if (ending(recognizer.state())) tapToFocus(recognizer);
}

void KRCameraView::handlePinch(ui::PinchGestureRecognizer& recognizer) {
  // One finger outside the preview is enough to ignore this step of the pinch; the scale reached
  // so far stays.
  bool allInside = true;
  for (std::size_t i = 0; i < recognizer.numberOfTouches(); ++i) {
    if (!preview_->frame().contains(recognizer.locationOfTouch(i, this))) {
      allInside = false;
      break;
    }
  }
  if (allInside) {
    // The recognizer's scale counts from the start of the pinch, so it multiplies the zoom kept
    // from the last one. Starting at 2.0, a spread of 1.8 gives 3.6, which is clamped to 3.0.
    scaleNum_ = std::clamp(preScaleNum_ * recognizer.scale(), kMinScale, kMaxScale);
    // Must come before the delegate is told, because it may lower scaleNum_ to the camera's own
    // maximum: with a maximum of 2.5, the 3.0 above becomes 2.5 and that is what is sent.
    doPinch();
    if (const auto d = delegate()) d->cameraCaptureScale(scaleNum_);
  }
  // Kept even when the last step fell outside the preview, so the next pinch carries on from the
  // zoom in force.
  if (ending(recognizer.state())) preScaleNum_ = scaleNum_;
}

void KRCameraView::doPinch() {
  const auto d = delegate();
  if (d == nullptr) return;
  const std::optional<double> maximum = d->cameraMaxScale();
  // Without a known maximum the preview is not scaled at all, though scaleNum_ keeps its new
  // value.
  if (!maximum.has_value()) return;
  if (*maximum < scaleNum_) scaleNum_ = *maximum;
  preview_->setAffineTransform(ui::AffineTransform::makeScale(scaleNum_, scaleNum_));
}

void KRCameraView::pinchCameraViewWithScalNum(double scale) {
  scaleNum_ = std::clamp(scale, kMinScale, kMaxScale);
  doPinch();
  preScaleNum_ = scale;
}
