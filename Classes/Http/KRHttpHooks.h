#pragma once

#include <QString>

#include <functional>

// What the service road reports outside: analytics events to the analytics client, alerts on the key window
// (reporting the pressed button; with no window, as in a program without screens, an alert counts as dismissed by
// its one button at once), URLs through the application. Called on the main thread.
class KRHttpHooks final {
 public:
  static void event(const QString& name, const QString& label);
  // Shows an alert with one (cancel) button; `dismissed` gets the index of the button that closed it.
  static void alert(const QString& title, const QString& message, const QString& cancel,
                    std::function<void(int index)> dismissed);
  static void openURL(const QString& url);
};
