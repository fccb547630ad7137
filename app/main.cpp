// Entry point. The application shell is not built yet, so this runs what exists: it starts the
// platform's application object and reports the build.
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  // Without a display the program still runs, on Qt's offscreen platform.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Korrin"));
  std::printf("Korrin %s: the application shell is not built yet; nothing more to show.\n", KORRIN_VERSION);
  return 0;
}
