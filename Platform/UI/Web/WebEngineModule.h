#pragma once

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Views/WebView.h"

#include <QString>

#include <functional>
#include <memory>

// Qt WebEngine (Chromium, Qt Quick and the channel, some 25 MB of code with its own libraries) lives in a shared
// module of its own (Platform/UI/Web/Engine), opened at the first web view: a start that shows no page does not
// map or bind it. The module links nothing of ours; what it needs of the program comes in through the host
// below. It is built with the same compiler, flags and sanitizers, so C++ types cross as they are.
namespace ui {

// What the program lends the engine.
struct WebEngineHost {
  // A page's alert, to be shown over the phone's window.
  std::function<void(const QString& message)> alert;
};

class WebEngineModule {
 public:
  virtual ~WebEngineModule() = default;
  // Once, before the first page, with the application object standing.
  virtual void start(WebEngineHost host) = 0;
  virtual std::unique_ptr<WebEngineBackend> makeBackend(WebEngineBackend::Events events) = 0;
};

// The module's one exported function (extern "C").
#define KORRIN_WEB_ENGINE_ENTRY korrin_web_engine_v1
inline constexpr char kWebEngineEntry[] = KORRIN_MODULE_ENTRY_NAME(KORRIN_WEB_ENGINE_ENTRY);
// The module's file name, as the build makes it.
inline constexpr char kWebEngineFileName[] = "libkorrin_web_engine.so";

}  // namespace ui
