#include "Platform/UI/Web/QtWebEngine.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Console.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Web/WebEngineModule.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QStringList>

#include <unistd.h>

#include <map>
#include <memory>
#include <set>

// Qt GUI's own setter of the application's shared GL context (exported, declared in its private headers).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace ui::QtWebEngine {

namespace {

// What opening one file gave: the started module, or why not. Kept for the life of the process, as the module is.
struct Opened {
  WebEngineModule* module = nullptr;
  QString failure;
};

struct Loader {
  QString chosen;
  WebEngineModule* found = nullptr;  // the usual search's result, once it succeeded
  std::map<QString, Opened> opened;
  std::set<QString> reported;
};

Loader& loader() {
  static Loader instance;
  return instance;
}

QStringList searchPath(const Loader& l) {
  if (!l.chosen.isEmpty()) return {l.chosen};
#ifdef KORRIN_WEB_ENGINE_MODULE
  const QString built = QStringLiteral(KORRIN_WEB_ENGINE_MODULE);
#else
  const QString built;
#endif
  return fnd::Bundle::modulePlaces(QString::fromLatin1(kWebEngineFileName), built);
}

// A page's alert as our alert over the phone's window. While one shows, further ones are dropped: the page does
// not wait, so a loop of alerts would otherwise cover the phone.
void showPageAlert(const QString& message) {
  static std::weak_ptr<AlertView> showing;
  if (const auto alert = showing.lock(); alert && alert->isVisible()) return;
  const auto alert = std::make_shared<AlertView>(QString(), message, QStringLiteral("确定"));
  alert->show();
  showing = alert;
}

// The engine asks for the application's shared GL context as it starts, and fails without one. Qt makes that
// context at the application object's start when asked to before it (Qt::AA_ShareOpenGLContexts), which in a
// window loads the GL driver (software rendering, some 50 MB) whether a page is ever shown or not; it is made here
// instead, as the engine's module opens.
void makeShareContext() {
  if (QOpenGLContext::globalShareContext() != nullptr) return;
  auto* context = new QOpenGLContext(QCoreApplication::instance());
  QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
  context->create();
  qt_gl_set_global_share_context(context);
}

// The engine, opened and started on the first call; nullptr when it cannot be.
WebEngineModule* engineModule() {
  Loader& l = loader();
  if (l.chosen.isEmpty() && l.found) return l.found;
  QStringList failures;
  for (const QString& path : searchPath(l)) {
    auto known = l.opened.find(path);
    if (known == l.opened.end()) {
      makeShareContext();
      Opened opened;
      opened.module = fnd::Bundle::openModule<WebEngineModule>(path, kWebEngineEntry, QStringLiteral("web engine"),
                                                               &opened.failure);
      if (opened.module) opened.module->start(WebEngineHost{&showPageAlert});
      known = l.opened.emplace(path, opened).first;
    }
    if (known->second.module) {
      if (l.chosen.isEmpty()) l.found = known->second.module;
      return known->second.module;
    }
    failures << known->second.failure;
  }
  const QString text = QStringLiteral("web: the web engine is not available, pages stay blank (%1)")
                           .arg(failures.join(QStringLiteral("; ")));
  // Said once: every web view after the first would say it again.
  if (l.reported.insert(text).second) fnd::Console::log(text);
  return nullptr;
}

}  // namespace

void prepare() {
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
    QByteArray flags("--disable-gpu --disable-gpu-compositing");
    if (::geteuid() == 0) flags += " --no-sandbox";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  }
}

void install() {
  setWebEngineFactory([](WebEngineBackend::Events events) -> std::unique_ptr<WebEngineBackend> {
    WebEngineModule* module = engineModule();
    return module ? module->makeBackend(std::move(events)) : nullptr;
  });
}

void setModule(const QString& path) { loader().chosen = path; }

}  // namespace ui::QtWebEngine
