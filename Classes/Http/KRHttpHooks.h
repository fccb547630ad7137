#pragma once

#include <QString>

#include <functional>

// The outside services the service road reports to that are not built yet: analytics, alerts and URL
// opening. Each has a plain default here and is replaced by the real subsystem as it arrives (the shell's
// alert helpers, the analytics client, the application's URL opening); tests install recorders. Called on
// the main thread.
class KRHttpHooks final {
 public:
  using AnalyticsSink = std::function<void(const QString& event, const QString& label)>;
  // Shows an alert with one (cancel) button; `dismissed` gets the index of the button that closed it.
  using AlertPresenter = std::function<void(const QString& title, const QString& message, const QString& cancel,
                                            std::function<void(int index)> dismissed)>;
  using URLOpener = std::function<void(const QString& url)>;

  static void event(const QString& name, const QString& label);
  static void alert(const QString& title, const QString& message, const QString& cancel,
                    std::function<void(int index)> dismissed);
  static void openURL(const QString& url);

  static void setAnalyticsSink(AnalyticsSink sink);
  static void setAlertPresenter(AlertPresenter presenter);
  static void setURLOpener(URLOpener opener);
};
