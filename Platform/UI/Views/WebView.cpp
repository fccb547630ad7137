#include "Platform/UI/Views/WebView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Views/FrameScheduler.h"
#include "Platform/UI/Views/Screen.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

WebEngineFactory& factoryStore() {
  static WebEngineFactory factory;
  return factory;
}

// The longest a page waits for its screen to stop moving once it has been drawn.
constexpr double kLongestWaitForRest = 1.0;

}  // namespace

void setWebEngineFactory(WebEngineFactory factory) { factoryStore() = std::move(factory); }

bool hasWebEngine() { return static_cast<bool>(factoryStore()); }

WebView::WebView(const Rect& frame) : View(frame) {
  setBackgroundColor(std::nullopt);
  setOpaque(false);
}

WebView::~WebView() = default;

WebEngineBackend* WebView::engine() {
  if (engineMade_) {
    return engine_.get();
  }
  engineMade_ = true;
  if (!factoryStore()) {
    return nullptr;
  }
  // The engine calls back on the main thread; a view gone by then hears nothing.
  std::weak_ptr<View> weak = sharedView();
  auto self = [weak] { return std::static_pointer_cast<WebView>(weak.lock()); };
  WebEngineBackend::Events events;
  events.shouldStartLoad = [self](const QString& address) {
    auto view = self();
    return !view || !view->delegate_.shouldStartLoad || view->delegate_.shouldStartLoad(address);
  };
  events.loadStarted = [self] {
    if (auto view = self(); view && view->delegate_.didStartLoad) view->delegate_.didStartLoad();
  };
  events.progress = [self](double fraction) {
    if (auto view = self(); view && view->delegate_.progress) view->delegate_.progress(fraction);
  };
  events.loadFinished = [self](bool ok) {
    auto view = self();
    if (!view) return;
    if (ok && view->delegate_.didFinishLoad) view->delegate_.didFinishLoad();
    if (!ok && view->delegate_.didFailLoad) view->delegate_.didFailLoad(false);
  };
  events.frameReady = [self](const QImage& picture) {
    auto view = self();
    if (!view) return;
    view->frame_ = picture;
    view->frameImage_ = Image::make(picture, Screen::mainScreen().scale());
    ++view->frames_;
    view->setNeedsDisplay();
  };
  engine_ = factoryStore()(std::move(events));
  lastWidth_ = lastHeight_ = -1;
  layoutSubviews();
  return engine_.get();
}

void WebView::withEngine(std::function<void(WebEngineBackend&)> call, bool loads) {
  const bool waits = !waiting_.empty() || (!engineMade_ && factoryStore());
  if (!waits) {
    if (auto* e = engine()) call(*e);
    return;
  }
  waiting_.push_back(std::move(call));
  loadWaiting_ = loadWaiting_ || loads;
  if (waiting_.size() == 1) {
    waitingSince_ = fnd::Clock::now();
    std::weak_ptr<View> weak = sharedView();
    FrameScheduler::afterNextFrame([weak] {
      if (auto view = std::static_pointer_cast<WebView>(weak.lock())) view->openWhenShown();
    });
  }
}

void WebView::openWhenShown() {
  // The push that shows the view is still sliding in: the engine's opening would stop it halfway. Where nobody
  // draws frames there is nothing to wait for.
  if (FrameScheduler::hasListeners() && Animator::shared().needsFrames() &&
      fnd::Clock::now() - waitingSince_ < kLongestWaitForRest) {
    std::weak_ptr<View> weak = sharedView();
    FrameScheduler::afterNextFrame([weak] {
      if (auto view = std::static_pointer_cast<WebView>(weak.lock())) view->openWhenShown();
    });
    return;
  }
  auto calls = std::exchange(waiting_, {});
  loadWaiting_ = false;
  if (auto* e = engine()) {
    for (auto& call : calls) call(*e);
  }
}

void WebView::loadRequest(const QString& address) {
  withEngine([address](WebEngineBackend& e) { e.load(address); }, true);
}

void WebView::loadHTMLString(const QString& html, const QString& baseAddress) {
  withEngine([html, baseAddress](WebEngineBackend& e) { e.loadHtml(html, baseAddress); }, true);
}

void WebView::reload() {
  withEngine([](WebEngineBackend& e) { e.reload(); }, true);
}

void WebView::goBack() {
  withEngine([](WebEngineBackend& e) { e.goBack(); });
}

bool WebView::canGoBack() const { return engine_ && engine_->canGoBack(); }

bool WebView::isLoading() const { return engine_ ? engine_->isLoading() : loadWaiting_; }

QString WebView::currentAddress() const { return engine_ ? engine_->currentAddress() : QString(); }

QString WebView::pageTitle() const { return engine_ ? engine_->title() : QString(); }

void WebView::evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> done) {
  std::weak_ptr<View> weak = sharedView();
  withEngine([script, weak, done = std::move(done)](WebEngineBackend& e) mutable {
    e.evaluateJavaScript(script, [weak, done = std::move(done)](const QVariant& value) {
      if (done && !weak.expired()) done(value);
    });
  });
}

void WebView::sendKey(int qtKey, const QString& text) {
  withEngine([qtKey, text](WebEngineBackend& e) { e.sendKey(qtKey, text); });
}

void WebView::setContentInset(const EdgeInsets& insets) {
  if (insets == contentInset_) {
    return;
  }
  contentInset_ = insets;
  setNeedsLayout();
  setNeedsDisplay();
}

void WebView::layoutSubviews() {
  View::layoutSubviews();
  if (!engine_) {
    return;
  }
  const Rect area = pageArea();
  const double width = std::max(0.0, area.size.width);
  const double height = std::max(0.0, area.size.height);
  if (width == lastWidth_ && height == lastHeight_) {
    return;
  }
  lastWidth_ = width;
  lastHeight_ = height;
  const double scale = Screen::mainScreen().scale();
  engine_->resize(static_cast<int>(std::lround(width * scale)), static_cast<int>(std::lround(height * scale)), scale);
}

void WebView::drawRect(const Rect& rect) {
  auto* context = DrawingContext::current();
  if (context == nullptr || !frameImage_) {
    return;
  }
  // The picture is drawn at its own size: while a resize is on its way the old one is not stretched.
  const double scale = Screen::mainScreen().scale();
  const Point origin = pageArea().origin;
  context->drawImage(Rect(origin.x, origin.y, frame_.width() / scale, frame_.height() / scale), *frameImage_);
}

void WebView::pointer(WebEngineBackend::Pointer kind, const TouchSet& touches) {
  if (!engine_ || touches.empty()) {
    return;
  }
  const Point p = touches.front()->locationInView(this);
  const Point origin = pageArea().origin;
  const double scale = Screen::mainScreen().scale();
  engine_->sendPointer(kind, (p.x - origin.x) * scale, (p.y - origin.y) * scale);
}

void WebView::touchesBegan(const TouchSet& touches, const Event* event) {
  pointer(WebEngineBackend::Pointer::Press, touches);
}

void WebView::touchesMoved(const TouchSet& touches, const Event* event) {
  pointer(WebEngineBackend::Pointer::Move, touches);
}

void WebView::touchesEnded(const TouchSet& touches, const Event* event) {
  pointer(WebEngineBackend::Pointer::Release, touches);
}

void WebView::touchesCancelled(const TouchSet& touches, const Event* event) {
  pointer(WebEngineBackend::Pointer::Cancel, touches);
}

}  // namespace ui
