/*
 * Gives an application a set of virtual hooks whose default bodies do nothing, so a subclass
 * overrides just the events it cares about. Each hook receives the application by reference, which
 * lets one delegate work without storing it. The launch and URL hooks also return an answer, true
 * and false respectively when not overridden.
 */
#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/LocalNotification.h"

#include <QByteArray>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

namespace fnd {

// A forward declaration is enough while the hooks only take references; an inline body that used
// the application would need its full definition.
class Application;

// The application's delegate: life-cycle events, remote and local notifications and inbound URLs. Every
// operation is optional.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;

  virtual bool didFinishLaunchingWithOptions(Application& application, const QVariantMap& launchOptions) {
    return true;
  }
  virtual void applicationWillResignActive(Application& application) {}
  virtual void applicationDidEnterBackground(Application& application) {}
  virtual void applicationWillEnterForeground(Application& application) {}
  virtual void applicationDidBecomeActive(Application& application) {}
  virtual void applicationWillTerminate(Application& application) {}
  virtual void applicationSignificantTimeChange(Application& application) {}

  virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application& application,
                                                                const QByteArray& deviceToken) {}
  virtual void didFailToRegisterForRemoteNotificationsWithError(Application& application, const Error& error) {}
  virtual void didReceiveRemoteNotification(Application& application, const QVariantMap& userInfo) {}
  virtual void didReceiveLocalNotification(Application& application, const LocalNotification& notification) {}

  virtual bool openURL(Application& application, const QUrl& url, const QString& sourceApplication,
                       const QVariant& annotation) {
    return false;
  }

 protected:
  // Protected, so outside code can neither create a bare delegate nor slice a derived one by
  // copying it through a base reference.
  ApplicationDelegate() = default;
  ApplicationDelegate(const ApplicationDelegate&) = default;
  ApplicationDelegate& operator=(const ApplicationDelegate&) = default;
};

}  // namespace fnd
