#pragma once

#include <QList>
#include <QString>

#include <optional>

// The program's one modal status display. Until the screens exist it keeps what it was asked to show, so
// the shell and the tests can see the texts; the platform's progress display takes over behind these same
// operations.
class KRToast final {
 public:
  enum class Kind { Status, Success, Error, Progress };
  struct Shown {
    Kind kind = Kind::Status;
    QString text;
    float progress = 0;
  };

  static void showStatusWithString(const QString& text);
  static void showSuccessWithString(const QString& text);
  static void showErrorWithString(const QString& text);
  static void showProgress(float progress, const QString& string);
  static void dismiss();

  // What is on screen now (nothing once dismissed), and everything shown since the last clear.
  [[nodiscard]] static std::optional<Shown> current();
  [[nodiscard]] static QList<Shown> history();
  static void clearHistory();
};
