#pragma once

#include "Platform/UI/Controllers/MessageComposeViewController.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the invitation overlay and the account page share: the ready-made message for the partner and the
// three ways of sending it (text message, a QQ chat, a WeChat chat). Main thread only.
namespace KRInvitation {

// The share sheet's title and keys, in the order shown.
[[nodiscard]] QString sheetTitle();
[[nodiscard]] QStringList shareKeys();
// "短信", "QQ" or "微信" for a share key; empty for any other key.
[[nodiscard]] QString labelForKey(const QString& key);

// The download page: the configured host ("couple_service"/"download_page_host"; empty or absent, the service's own
// host) with the path "/xiazai".
[[nodiscard]] QString downloadPageURL();
// The message naming the account's e-mail; never the password.
[[nodiscard]] QString message(const QString& email);

// Opens the composer over `presenter` with the message, or shows the platform's "Error" alert when the device
// cannot send text messages. Answers whether the composer opened.
bool sendSMS(const std::shared_ptr<ui::ViewController>& presenter,
             const std::weak_ptr<ui::MessageComposeViewControllerDelegate>& delegate, const QString& body);
// Dismisses the composer; a failed message gets the error toast.
void finishSMS(ui::MessageComposeViewController& composer, ui::MessageComposeResult result);
// Shares the message as text to "qq" or "wxsession"; `done` hears whether the platform answered 200.
void shareText(const QString& platform, const QString& body, const std::shared_ptr<ui::ViewController>& presenter,
               std::function<void(bool sent)> done);

}  // namespace KRInvitation
