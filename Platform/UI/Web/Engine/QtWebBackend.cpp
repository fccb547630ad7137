// The engine module: Qt WebEngine behind the web view, opened by the program at its first page
// (Platform/UI/Web/QtWebEngine).
#include "Platform/UI/Web/WebEngineModule.h"

#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QWheelEvent>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <array>
#include <memory>
#include <set>

namespace ui {

namespace {

// What the program lent at start; set before the first page.
WebEngineHost& host() {
  static WebEngineHost lent;
  return lent;
}

// The script bridge's addresses begin with it, in any case (the page script below checks the same).
constexpr const char* kBridgeScheme = "norvurl://";

// Page side of the engine, put into every document before its own scripts. QUrl cannot hold an address such
// as "norvurl://%7B...%7D", so the engine would hand the navigation hook an empty one (and none at all for a
// frame): bridge addresses that a page opens through a link, window.open or a frame's src are passed over the
// channel as the page wrote them. A frame is heard once per address it is given, in the order given: each
// change's value is the old value of the next change to the same frame, the last one the current src; a frame
// that joins the page in one step is heard once, however it joined. It also
// reports when two animation frames have passed, after which a grab shows the page as it is now.
constexpr const char* kPageScript = R"JS(
(function () {
  if (window.__korrinShim) return;
  window.__korrinShim = true;
  var nativeSide = null, waiting = [];
  function isBridge(u) { return typeof u === 'string' && u.slice(0, 10).toLowerCase() === 'norvurl://'; }
  function send(u) { if (nativeSide) nativeSide.open(u); else waiting.push(u); }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    nativeSide = channel.objects.korrin;
    waiting.splice(0).forEach(send);
  });
  document.addEventListener('click', function (e) {
    var a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
    if (a && isBridge(a.getAttribute('href'))) { e.preventDefault(); send(a.getAttribute('href')); }
  }, true);
  var openWindow = window.open;
  window.open = function (u) {
    if (isBridge(String(u))) { send(String(u)); return null; }
    return openWindow.apply(window, arguments);
  };
  function isFrame(n) { return n.nodeType === 1 && n.tagName === 'IFRAME'; }
  new MutationObserver(function (records) {
    var steps = [], seen = new Set();
    // A container's frames are read when the records are, so a frame put into it after it joined the page is
    // found there and in its own record: one insertion.
    function added(f) { if (!seen.has(f)) { seen.add(f); steps.push({ frame: f }); } }
    records.forEach(function (r) {
      if (r.type === 'attributes') {
        if (isFrame(r.target)) steps.push({ frame: r.target, old: r.oldValue });
        return;
      }
      r.addedNodes.forEach(function (n) {
        if (n.nodeType !== 1) return;
        if (isFrame(n)) added(n);
        if (n.querySelectorAll) n.querySelectorAll('iframe').forEach(added);
      });
    });
    steps.forEach(function (step, i) {
      var value;
      for (var j = i + 1; j < steps.length && value === undefined; ++j) {
        if (steps[j].frame === step.frame && 'old' in steps[j]) value = steps[j].old;
      }
      if (value === undefined) value = step.frame.getAttribute('src');
      if (isBridge(value)) send(value);
    });
  }).observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ['src'], attributeOldValue: true });
  window.__korrinFrame = function (n) {
    requestAnimationFrame(function () { requestAnimationFrame(function () { if (nativeSide) nativeSide.frame(n); }); });
  };
})();
)JS";

// Shown in place of a page that could not be reached, with the address kept as the page's own.
constexpr const char* kFailurePage =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><meta name='viewport' content='width=device-width'>"
    "<title>无法打开网页</title></head>"
    "<body style='margin:0;padding:80px 24px;font-family:sans-serif;background:#fff;color:#666;text-align:center'>"
    "<div style='font-size:18px;color:#333'>无法打开网页</div>"
    "<div style='font-size:14px;margin-top:12px'>请检查网络后刷新重试</div>"
    "</body></html>";

class QtWebBackend;

class BridgeEndpoint : public QObject {
  Q_OBJECT
 public:
  explicit BridgeEndpoint(QtWebBackend& owner) : owner_(owner) {}
  Q_INVOKABLE void open(const QString& address);
  Q_INVOKABLE void frame(int number);

 private:
  QtWebBackend& owner_;
};

// Chromium opens a select's list (and the like) as a popup widget of the engine's view. It stays off screen
// like the view: its picture is drawn over the page's at its place and our touches go to it. Qt still counts
// it as the open popup and hands it the window system's own mouse and key events, wherever they happen; those
// go on to the window they were meant for (the phone's), as if no popup were open.
class PopupWatch : public QObject {
 public:
  explicit PopupWatch(QtWebBackend& owner) : owner_(owner) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QtWebBackend& owner_;
};

class EnginePage : public QWebEnginePage {
 public:
  EnginePage(QtWebBackend& owner, QObject* parent) : QWebEnginePage(parent), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
  // The engine would answer these with dialogs of its own, modal windows that stop the whole application: a
  // page's alert is the program's to show over the phone's window instead (one at a time: the page does not
  // wait); a confirmation, a prompt and a file choice are answered as cancelled.
  void javaScriptAlert(const QUrl&, const QString& message) override {
    if (host().alert) host().alert(message);
  }
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }

 private:
  QtWebBackend& owner_;
};

class QtWebBackend final : public WebEngineBackend {
 public:
  explicit QtWebBackend(Events events) : events_(std::move(events)), endpoint_(*this), popupWatch_(*this) {
    view_ = new QWebEngineView;
    view_->installEventFilter(&popupWatch_);
    page_ = new EnginePage(*this, view_);
    view_->setPage(page_);
    view_->setAttribute(Qt::WA_DontShowOnScreen);
    // The engine's own context menu would be a window of its own, with entries for a desktop browser.
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    // The engine's error page speaks the host's language and names desktop remedies: ours is the phone's.
    page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    channel_ = new QWebChannel(page_);
    channel_->registerObject(QStringLiteral("korrin"), &endpoint_);
    page_->setWebChannel(channel_);
    QWebEngineScript script;
    script.setName(QStringLiteral("korrin"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(channelScript() + QString::fromUtf8(kPageScript));
    page_->scripts().insert(script);
    QObject::connect(page_, &QWebEnginePage::loadingChanged, view_, [this](const QWebEngineLoadingInfo& info) {
      loadingChanged(info);
    });
    QObject::connect(page_, &QWebEnginePage::loadProgress, view_, [this](int percent) {
      if (loading_ && events_.progress) events_.progress(percent / 100.0);
    });
    grabTimer_.setSingleShot(true);
    QObject::connect(&grabTimer_, &QTimer::timeout, view_, [this] { grabNow(); });
    view_->resize(375, 667);
    view_->show();
    live().insert(this);
  }

  ~QtWebBackend() override {
    live().erase(this);
    shutDown();
  }

  // The engine goes down with the application object: pages still held by screens that outlive it (statics
  // end after main) are closed while the application quits. One closed after that is left to the process end.
  void shutDown() {
    grabTimer_.stop();
    if (view_ == nullptr || QCoreApplication::instance() == nullptr) return;
    page_->setWebChannel(nullptr);
    // Its popups hide while it goes: nothing may reach the engine by then.
    QWebEngineView* view = view_;
    view_ = nullptr;
    page_ = nullptr;
    delete view;
  }

  // Never destroyed: backends held by statics end after it would.
  static std::set<QtWebBackend*>& live() {
    static auto* backends = new std::set<QtWebBackend*>;
    return *backends;
  }

  void load(const QString& address) override {
    if (page_ == nullptr) return;
    asked_ = true;
    page_->load(QUrl(address));
  }
  void loadHtml(const QString& html, const QString& baseAddress) override {
    if (page_ == nullptr) return;
    asked_ = true;
    page_->setHtml(html, QUrl(baseAddress));
  }
  void reload() override {
    if (page_ == nullptr) return;
    // Reloading the failure page tries its address again.
    if (showingFailure_) {
      asked_ = true;
      page_->load(failedAddress_);
      return;
    }
    // A page with nothing in its history has nothing to reload: the engine says nothing of it.
    if (page_->history()->currentItem().isValid()) asked_ = true;
    page_->triggerAction(QWebEnginePage::Reload);
  }
  // Back goes to the last page that loaded: failure pages and the failed tries behind them are history entries
  // too, but nothing a person could go back to.
  void goBack() override {
    const int index = previousPage();
    if (index < 0) return;
    asked_ = true;
    page_->history()->goToItem(page_->history()->itemAt(index));
  }
  [[nodiscard]] bool canGoBack() const override { return previousPage() >= 0; }
  [[nodiscard]] bool isLoading() const override { return loading_ || asked_; }
  [[nodiscard]] QString currentAddress() const override {
    return page_ ? page_->url().toString(QUrl::FullyEncoded) : QString();
  }
  [[nodiscard]] QString title() const override { return page_ ? page_->title() : QString(); }

  void evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> done) override {
    if (page_ == nullptr) return;
    QPointer<QWebEngineView> alive(view_);
    page_->runJavaScript(script, [this, alive, done = std::move(done)](const QVariant& value) {
      if (!alive) return;
      if (done) done(value);
      requestFrame();
    });
  }

  void resize(int widthPixels, int heightPixels, double pixelRatio) override {
    if (view_ == nullptr) return;
    view_->resize(std::max(1, widthPixels), std::max(1, heightPixels));
    view_->setZoomFactor(pixelRatio);
    pixelRatio_ = pixelRatio;
    requestFrame();
  }

  void sendPointer(Pointer kind, double x, double y) override {
    QWidget* target = view_ ? view_->focusProxy() : nullptr;
    if (target == nullptr) return;
    QPointF local(x, y);
    // With a popup open, a touch on it is its own; one beside it closes it, as a click beside a list does, and
    // goes nowhere else.
    if (kind == Pointer::Press) {
      touchInPopup_ = false;
      touchClosesPopup_ = false;
      if (QWidget* popup = openPopup()) {
        touchInPopup_ = popupRect(popup).contains(local);
        touchClosesPopup_ = !touchInPopup_;
      }
    }
    if (touchClosesPopup_) {
      if (kind == Pointer::Press) sendKey(Qt::Key_Escape, {});
      return;
    }
    if (kind == Pointer::Cancel) {
      if (!pressed_) {
        (void)dragAsScroll(kind, target, local);
        return;
      }
      kind = Pointer::Release;  // a list's press already went in; it is let go
    }
    if (touchInPopup_) {
      QWidget* popup = openPopup();
      if (popup == nullptr) return;
      local -= popupRect(popup).topLeft();
      target = popup;
    }
    if (!touchInPopup_ && dragAsScroll(kind, target, local)) {
      requestFrame();
      return;
    }
    const QPointF global = target->mapToGlobal(local);
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons held = pressed_ ? Qt::LeftButton : Qt::NoButton;
    if (kind == Pointer::Press) {
      type = QEvent::MouseButtonPress;
      button = Qt::LeftButton;
      held = Qt::LeftButton;
      pressed_ = true;
    } else if (kind == Pointer::Release) {
      type = QEvent::MouseButtonRelease;
      button = Qt::LeftButton;
      held = Qt::NoButton;
      pressed_ = false;
    }
    QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    requestFrame();
  }

  // On a phone a finger that moves scrolls the page and one that stays taps it: the page hears the press only
  // when the finger lifts without having moved, and a moving finger turns the page as a wheel would. A mouse
  // drag would select text instead.
  bool dragAsScroll(Pointer kind, QWidget* target, const QPointF& local) {
    switch (kind) {
      case Pointer::Press:
        touchStart_ = touchLast_ = local;
        scrolling_ = false;
        return true;
      case Pointer::Move: {
        if (!scrolling_ && QLineF(touchStart_, local).length() < kTapSlopPoints * pixelRatio_) return true;
        scrolling_ = true;
        const QPointF step = local - touchLast_;
        touchLast_ = local;
        // Wheel angles of 120 turn a page by 60 pixels (three lines of 20).
        QWheelEvent wheel(local, target->mapToGlobal(local), step.toPoint(), (step * 2).toPoint(), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
        return true;
      }
      case Pointer::Cancel:
        scrolling_ = false;
        return true;
      case Pointer::Release:
        if (scrolling_) {
          scrolling_ = false;
          return true;
        }
        // A tap: the press where the finger came down, then the release.
        {
          QMouseEvent press(QEvent::MouseButtonPress, touchStart_, target->mapToGlobal(touchStart_), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
          QCoreApplication::sendEvent(target, &press);
        }
        pressed_ = true;
        return false;
    }
    return false;
  }

  void sendKey(int qtKey, const QString& text) override {
    QWidget* target = view_ ? view_->focusProxy() : nullptr;
    if (target == nullptr) return;
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    requestFrame();
  }

  bool decideNavigation(const QUrl& url) {
    if (failurePending_) {
      return true;  // our own failure page, not the page's navigation
    }
    if (!url.isValid()) {
      return false;  // nothing could load it; a bridge address comes over the channel
    }
    return !events_.shouldStartLoad || events_.shouldStartLoad(url.toString(QUrl::FullyEncoded));
  }

  // What the page's side passes over the channel. Any script of the page can call it, so it opens no more than
  // a link could: a bridge address is only heard, a web address asked about and loaded, anything else refused.
  void bridgeAddress(const QString& address) {
    if (page_ == nullptr || !events_.shouldStartLoad) return;
    if (address.startsWith(QLatin1String(kBridgeScheme), Qt::CaseInsensitive)) {
      (void)events_.shouldStartLoad(address);
      return;
    }
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
      return;
    }
    if (events_.shouldStartLoad(address)) page_->load(url);
  }

  // A popup of the engine's view is about to show: kept off screen, drawn into the page's picture.
  void popupShowing(QWidget* popup) {
    if (view_ == nullptr || popup->parentWidget() != view_) return;
    popup->setAttribute(Qt::WA_DontShowOnScreen);
    popup_ = popup;
    requestFrame();
  }

  void popupHidden(QWidget* popup) {
    if (popup == popup_) requestFrame();
  }

  void frameReported(int number) {
    if (number == frameRequest_) {
      // The grab shows the last frame delivered: one more frame's time after the page drew.
      followUps_ = 0;
      grabTimer_.start(16);
    }
  }

 private:
  static QString channelScript() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  void loadingChanged(const QWebEngineLoadingInfo& info) {
    asked_ = false;
    switch (info.status()) {
      case QWebEngineLoadingInfo::LoadStartedStatus:
        showingFailure_ = failurePending_;
        failurePending_ = false;
        loading_ = true;
        if (events_.loadStarted) events_.loadStarted();
        break;
      case QWebEngineLoadingInfo::LoadSucceededStatus:
        loading_ = false;
        notePageEntry(showingFailure_);
        requestFrame();
        if (events_.loadFinished) events_.loadFinished(true);
        break;
      case QWebEngineLoadingInfo::LoadFailedStatus:
        loading_ = false;
        // An error entry the engine committed for the address counts as a failure too.
        if (page_ && unreachable(info) && page_->history()->currentItem().url() == info.url()) notePageEntry(true);
        requestFrame();
        if (events_.loadFinished) events_.loadFinished(false);
        if (page_ && unreachable(info)) showFailure(info.url());
        break;
      case QWebEngineLoadingInfo::LoadStoppedStatus:
        // A navigation refused by the hook or stopped: nothing loaded, nothing to report.
        loading_ = false;
        break;
    }
  }

  // Nothing came back from the address (a server's own error page is shown as it is).
  static bool unreachable(const QWebEngineLoadingInfo& info) {
    constexpr int kAborted = -3;  // the net layer's code for a load stopped by a newer one
    switch (info.errorDomain()) {
      case QWebEngineLoadingInfo::ConnectionErrorDomain:
      case QWebEngineLoadingInfo::DnsErrorDomain:
      case QWebEngineLoadingInfo::CertificateErrorDomain:
      case QWebEngineLoadingInfo::HttpErrorDomain:  // the net layer's refusals, a blocked port among them
        return true;
      case QWebEngineLoadingInfo::InternalErrorDomain:
        return info.errorCode() != kAborted;
      default:
        return false;
    }
  }

  // The entry now shown replaces whatever stood at its place and after it.
  void notePageEntry(bool failure) {
    if (page_ == nullptr) return;
    const int index = page_->history()->currentItemIndex();
    failedEntries_.erase(failedEntries_.lower_bound(index), failedEntries_.end());
    if (failure) failedEntries_.insert(index);
  }

  [[nodiscard]] int previousPage() const {
    if (page_ == nullptr) return -1;
    for (int index = page_->history()->currentItemIndex() - 1; index >= 0; --index) {
      if (!failedEntries_.contains(index)) return index;
    }
    return -1;
  }

  void showFailure(const QUrl& address) {
    failedAddress_ = address;
    failurePending_ = true;
    asked_ = true;
    page_->setHtml(QString::fromUtf8(kFailurePage), address);
  }

  void requestFrame() {
    if (page_ == nullptr) return;
    const int number = ++frameRequest_;
    page_->runJavaScript(QStringLiteral("window.__korrinFrame && window.__korrinFrame(%1);").arg(number));
    // A page without the script (an error page, a document still being made) is grabbed after a while anyway.
    if (!grabTimer_.isActive()) {
      followUps_ = 0;
      grabTimer_.start(250);
    }
  }

  void grabNow() {
    if (view_ == nullptr) return;
    // The compositor hands its frame over a little after the page drew it, later still on a busy machine: the
    // picture is taken again a few times after a change, and passed on only when it differs.
    QImage picture = view_->grab().toImage();
    if (QWidget* popup = openPopup()) {
      QPainter painter(&picture);
      painter.drawImage(popupRect(popup).topLeft(), popup->grab().toImage());
    }
    if (followUps_ < kFollowUpDelaysMs.size()) {
      grabTimer_.start(kFollowUpDelaysMs[followUps_++]);
    }
    if (picture == lastPicture_) return;
    lastPicture_ = picture;
    if (events_.frameReady) events_.frameReady(picture);
  }

  [[nodiscard]] QWidget* openPopup() const { return popup_ && popup_->isVisible() ? popup_.data() : nullptr; }

  // Where the popup is drawn on the page, in page pixels (both are top-level widgets on the same screen). The
  // engine places it within the screen, which may reach past the page: it is moved back onto the page then.
  [[nodiscard]] QRectF popupRect(const QWidget* popup) const {
    QRectF rect(popup->geometry().topLeft() - view_->geometry().topLeft(), popup->size());
    rect.moveLeft(std::clamp(rect.left(), 0.0, std::max(0.0, view_->width() - rect.width())));
    rect.moveTop(std::clamp(rect.top(), 0.0, std::max(0.0, view_->height() - rect.height())));
    return rect;
  }

  static constexpr std::array<int, 5> kFollowUpDelaysMs{30, 60, 120, 250, 500};
  std::size_t followUps_ = 0;
  QImage lastPicture_;

  QUrl failedAddress_;
  bool failurePending_ = false;
  bool showingFailure_ = false;
  std::set<int> failedEntries_;  // history indexes of failure pages and failed tries
  Events events_;
  BridgeEndpoint endpoint_;
  QWebEngineView* view_ = nullptr;
  EnginePage* page_ = nullptr;
  QWebChannel* channel_ = nullptr;
  QTimer grabTimer_;
  PopupWatch popupWatch_;
  QPointer<QWidget> popup_;
  bool touchInPopup_ = false;
  bool touchClosesPopup_ = false;
  int frameRequest_ = 0;
  bool loading_ = false;
  // A navigation asked for that the engine has not reported on yet: the page loads from the ask on. The engine
  // says it started a while later (long at its first start on a busy machine), and a picture of the page as it
  // was may come meanwhile. Asked while the page is idle, it is followed by a start; while it loads, the engine
  // says nothing of it until the end of the whole load.
  bool asked_ = false;
  bool pressed_ = false;
  static constexpr double kTapSlopPoints = 10;
  double pixelRatio_ = 1;
  QPointF touchStart_;
  QPointF touchLast_;
  bool scrolling_ = false;
};

void BridgeEndpoint::open(const QString& address) { owner_.bridgeAddress(address); }

void BridgeEndpoint::frame(int number) { owner_.frameReported(number); }

bool PopupWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    // The engine's widgets, popups among them, are children of its view.
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) child->installEventFilter(this);
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->windowType() != Qt::Popup) return false;
  switch (event->type()) {
    case QEvent::Show:
      // Sent before the window would be shown: it never is.
      owner_.popupShowing(widget);
      return false;
    case QEvent::Hide:
      owner_.popupHidden(widget);
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      if (!event->spontaneous()) return false;
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPointF global = mouse->globalPosition();
      QWidget* target = QApplication::widgetAt(global.toPoint());
      if (target != nullptr && target->window() != widget) {
        QMouseEvent copy(mouse->type(), target->mapFromGlobal(global), global, mouse->button(), mouse->buttons(),
                         mouse->modifiers());
        QCoreApplication::sendEvent(target, &copy);
      }
      return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      if (!event->spontaneous()) return false;
      const auto* key = static_cast<QKeyEvent*>(event);
      QWidget* window = QApplication::activeWindow();
      QWidget* target = window != nullptr && window->focusWidget() != nullptr ? window->focusWidget() : window;
      if (target != nullptr && target->window() != widget) {
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(target, &copy);
      }
      return true;
    }
    case QEvent::Wheel:
      return event->spontaneous();
    default:
      return false;
  }
}

bool EnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  return !isMainFrame || owner_.decideNavigation(url);
}

class QtWebEngineModule final : public WebEngineModule {
 public:
  void start(WebEngineHost lent) override {
    host() = std::move(lent);
    // Our view draws the page's pictures; the engine's view is never on screen. Its Qt Quick scene drawn through
    // OpenGL would make the top-level widget holding it a native GL window, and Qt shows that window whatever the
    // widget asks: an unpainted window over the phone that takes every pointer event. Drawn in software, the
    // engine's widget stays a plain offscreen one. Set before the engine makes its first Qt Quick window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
      for (QtWebBackend* backend : QtWebBackend::live()) backend->shutDown();
    });
  }

  std::unique_ptr<WebEngineBackend> makeBackend(WebEngineBackend::Events events) override {
    return std::make_unique<QtWebBackend>(std::move(events));
  }
};

}  // namespace

}  // namespace ui

// The module is built with hidden visibility: this is all it shows.
extern "C" __attribute__((visibility("default"))) ui::WebEngineModule* KORRIN_WEB_ENGINE_ENTRY() {
  static ui::QtWebEngineModule module;
  return &module;
}

#include "QtWebBackend.moc"
