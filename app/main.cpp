// Entry point. The application shell is not built yet, so this runs what exists: it starts the
// platform's application object and reports the build.
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Korrin"));
  std::printf("Korrin %s: the application shell is not built yet; nothing more to show.\n", KORRIN_VERSION);
  return 0;
}
