#pragma once

#include <QString>

#include <functional>

// The outside services the service road reports to: analytics, alerts and URL opening. Analytics is not built
// yet: events go nowhere until the analytics client installs itself here. Alerts show on the key window and
// report the pressed button; with no window (a program without screens) an alert counts as dismissed by its one
// button at once. URLs open through the application. Tests install recorders, which take the place of both.
// Called on the main thread.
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
