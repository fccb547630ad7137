#pragma once

#include <QList>
#include <QString>

#include <optional>

// The program's one modal status display, a facade over the platform's shared progress display
// (ui::ProgressHUD): each call replaces what is shown. Status and progress lie over a clear mask that takes
// every touch until dismissed or replaced; success and error hide by themselves after the display's own time.
// Calls belong on the main thread; one made elsewhere is carried there.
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
  // An error that must be read: for its display time it stays up, and what is asked meanwhile (a toast or a
  // dismissal) waits for its end.
  static void showHeldErrorWithString(const QString& text);
  // progress 0 to 1.
  static void showProgress(float progress, const QString& string);
  static void dismiss();

  // What the display shows now (nothing once it is dismissed or has hidden itself), and every toast shown
  // since the last clear, in order; clearing also hides the display.
  [[nodiscard]] static std::optional<Shown> current();
  [[nodiscard]] static QList<Shown> history();
  static void clearHistory();
};
