#pragma once

#include <QString>

// The demo couple's phone as a few weeks of use leave it: pictures and a clip in the photo library, and a chat
// with the partner holding every kind of message in both directions. Everything is drawn or synthesised here.
namespace demophone {

struct Result {
  int photos = 0;
  int videos = 0;
  int messages = 0;
};

// Fills the phone whose sandbox root is already set (fnd::Sandbox) for the signed-in user `me` chatting with
// `partner` (the chat's user names, the couple service's user ids). A phone that has them keeps them: a second
// call adds nothing. False with the reason when a write failed.
bool seed(const QString& me, const QString& partner, Result* result, QString* error);

}  // namespace demophone
