#pragma once

#include <QString>

#include <functional>

// The outside services the service road reports to: analytics, alerts and URL opening. Analytics and alerts
// are not built yet: events go nowhere and an alert counts as dismissed by its one button at once, until the
// analytics client and the shell's alert helpers install themselves here. URLs open through the application.
// Tests install recorders. Called on the main thread.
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
