#pragma once

#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/View.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace ui {

// What a web view asks of a browser engine. The engine itself lives in its own library (korrin_web), so only
// the programs that show pages load it; they install it with setWebEngineFactory at start.
class WebEngineBackend {
 public:
  struct Events {
    // A main-frame navigation is about to start; false cancels it. The address is the page's text as asked,
    // which may be no valid URL at all (the script bridge's addresses are not).
    std::function<bool(const QString& address)> shouldStartLoad;
    std::function<void()> loadStarted;
    std::function<void(double fraction)> progress;
    std::function<void(bool ok)> loadFinished;
    // A new picture of the page, at the pixel size asked for.
    std::function<void(const QImage& frame)> frameReady;
  };

  virtual ~WebEngineBackend() = default;

  virtual void load(const QString& address) = 0;
  virtual void loadHtml(const QString& html, const QString& baseAddress) = 0;
  virtual void reload() = 0;
  virtual void goBack() = 0;
  [[nodiscard]] virtual bool canGoBack() const = 0;
  [[nodiscard]] virtual bool isLoading() const = 0;
  [[nodiscard]] virtual QString currentAddress() const = 0;
  [[nodiscard]] virtual QString title() const = 0;
  // The result arrives later on the main thread, as a JSON-like value (nothing for undefined).
  virtual void evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
  // Pixel size and the CSS pixel ratio the page is laid out with.
  virtual void resize(int widthPixels, int heightPixels, double pixelRatio) = 0;
  // Pointer and key input in page pixels. A cancelled touch ends without acting.
  enum class Pointer { Press, Move, Release, Cancel };
  virtual void sendPointer(Pointer kind, double x, double y) = 0;
  virtual void sendKey(int qtKey, const QString& text) = 0;
};

using WebEngineFactory = std::function<std::unique_ptr<WebEngineBackend>(WebEngineBackend::Events events)>;
// Without a factory a web view stays blank and loads nothing.
void setWebEngineFactory(WebEngineFactory factory);
[[nodiscard]] bool hasWebEngine();

// A page composited into our view tree: the engine renders offscreen at the screen's scale, the last picture
// is drawn as this view's content, and touches and keys go back to the page. Making a view's page and starting a
// load hold the main thread up (the engine's own opening at a run's first page; a page, its navigation and the
// engine's first pictures at every later one), so what is first asked of the page waits until the screen that
// shows the view has been drawn and has stopped moving (a second at most): the tap that opened the screen is
// answered at once, the screen slides in whole, and the page loads behind it; a page waiting so is loading.
class WebView : public View {
 public:
  using Ptr = std::shared_ptr<WebView>;

  struct Delegate {
    std::function<bool(const QString& address)> shouldStartLoad;
    std::function<void()> didStartLoad;
    std::function<void(double fraction)> progress;
    std::function<void()> didFinishLoad;
    std::function<void(bool ok)> didFailLoad;
  };

  explicit WebView(const Rect& frame = {});
  ~WebView() override;

  void setDelegate(Delegate delegate) { delegate_ = std::move(delegate); }

  void loadRequest(const QString& address);
  void loadHTMLString(const QString& html, const QString& baseAddress);
  void reload();
  void goBack();
  [[nodiscard]] bool canGoBack() const;
  // From the ask for a page (a load, a reload, back) to the end of its load, failed or refused included.
  [[nodiscard]] bool isLoading() const;
  // The address shown now (after redirects and in-page moves), empty before the first load.
  [[nodiscard]] QString currentAddress() const;
  [[nodiscard]] QString pageTitle() const;
  void evaluateJavaScript(const QString& script, std::function<void(const QVariant&)> done = {});

  // The edges of the view that bars cover (the controller adds them, as it does to a scroll view's insets): the
  // page is laid out in the rest, drawn there and touched there.
  [[nodiscard]] const EdgeInsets& contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& insets);

  void sendKey(int qtKey, const QString& text = {});
  // The picture drawn now; null before the engine delivered one.
  [[nodiscard]] const QImage& lastFrame() const { return frame_; }
  // Counts pictures received, so a caller can wait for the next one.
  [[nodiscard]] std::uint64_t frameCount() const { return frames_; }

  void layoutSubviews() override;
  void drawRect(const Rect& rect) override;
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesMoved(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

 private:
  WebEngineBackend* engine();
  // Runs the call on the engine, now or, before this view's page is made, once the screen has been shown.
  void withEngine(std::function<void(WebEngineBackend&)> call, bool loads = false);
  void openWhenShown();
  void pointer(WebEngineBackend::Pointer kind, const TouchSet& touches);
  [[nodiscard]] Rect pageArea() const { return bounds().inset(contentInset_); }

  std::unique_ptr<WebEngineBackend> engine_;
  bool engineMade_ = false;
  std::vector<std::function<void(WebEngineBackend&)>> waiting_;
  bool loadWaiting_ = false;
  double waitingSince_ = 0;
  Delegate delegate_;
  EdgeInsets contentInset_;
  QImage frame_;
  Image::Ptr frameImage_;
  std::uint64_t frames_ = 0;
  double lastWidth_ = -1;
  double lastHeight_ = -1;
};

}  // namespace ui
