#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the message centre asks of screens and services that sit above it or are not built yet. The shell's
// spine installs the real ones; a hook left empty does nothing (a question left empty answers "no").
// Called on the main thread.
struct KRMessageCenterHooks {
  // The screen on top, as far as routing needs to know it.
  struct TopScreen {
    enum class Kind { Other, Passcode, Chat, NoteDetail, WebPage, Tree, Bud, Grove };
    Kind kind = Kind::Other;
    // WebPage: the address shown; Tree, Bud, Grove: the decimal id shown.
    QString value;
  };
  std::function<TopScreen()> topScreen;

  // Screens a payload opens. The openers answer whether the selected tab could take the screen (it has a
  // navigation controller). Without showChat the chat session manager presents the chat.
  std::function<void()> showChat;
  std::function<bool()> openDailyCompanion;
  std::function<bool()> openMall;
  std::function<bool(const QString& noteId)> openNoteDetail;
  std::function<void(const QString& text)> openComposer;
  // An alert with the notice's text; `withLink` adds the second button. `done` hears whether it was chosen.
  std::function<void(const QString& message, bool withLink, std::function<void(bool openLink)> done)> showNotice;
  // The tab bar redraws its badges (the chat session manager and the chat screen ask for it too).
  std::function<void()> refreshBadge;
  // The chat's unread count with the partner; without it, the chat session manager's.
  std::function<int()> chatUnreadCount;

  // The community: whether its user is signed in, and its message call (GET "/api/v3/message/" with the
  // parameters); `done` gets the reply's data, or nothing after a failure.
  std::function<bool()> communityUserValid;
  std::function<void(const QJsonObject& parameters, std::function<void(std::optional<QJsonValue> data)> done)>
      fetchCommunityMessages;
};
