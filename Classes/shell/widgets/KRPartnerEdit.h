#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A record both partners can change, as one phone saw it: whether it is there, when the service last changed it
// (0 when it does not say), the text the person edits and whatever else the editor writes with it (a kind, a
// day), compared but not shown.
struct KRSharedVersion {
  bool exists = true;
  qint64 updated = 0;
  QString text;
  QString other;
};

// What an editor says when the partner got there first: "Ta 刚刚修改过…" (the partner's text follows it), the
// question before a save over it, and the word for a record the partner deleted.
struct KRPartnerEditWords {
  QString changed;
  QString question;
  QString deleted;
  // A text that means nothing to the person (a picture's key) is not quoted.
  bool quotesText = true;
};

// Guards a save over a record both partners can change. The editor's copy may be older than the service's: just
// before writing, the record is read again, and when the partner changed it since the editor started (its update
// time, text or other part differs) nothing is written: the person is told, sees the partner's version, keeps
// their own text, and the save goes on only at "仍然保存" (or at the next save, the partner's version being the
// one seen by then). A record the partner deleted is said to be deleted and is not written, however often the
// person saves, until the editor starts again from a version (adding it anew). Without an answer to the read the
// save goes on, and fails or succeeds as it would have.
class KRPartnerEdit {
 public:
  // Hands the record as the service holds it now to the callback, or nothing when the read got no answer.
  using Reader = std::function<void(std::function<void(std::optional<KRSharedVersion>)>)>;

  struct Save {
    Reader read;
    // What is about to be written: a record already holding it loses nothing.
    KRSharedVersion mine;
    std::function<void()> write;
    // The partner's version, now the one seen; the editor shows it beside the person's text.
    std::function<void(const KRSharedVersion&)> changed;
    // The partner deleted the record; the editor may start again from nothing (an add) with `setSeen`.
    std::function<void()> deleted;
    // Nothing is written this time (the person chose "再想想", or the record is gone).
    std::function<void()> stopped;
  };

  [[nodiscard]] const KRSharedVersion& seen() const { return seen_; }
  // The version the editor starts from; a record that was deleted may be added anew from nothing.
  void setSeen(const KRSharedVersion& version) {
    seen_ = version;
    gone_ = false;
  }
  [[nodiscard]] bool isChecking() const { return checking_; }

  // Whether `now` is another version than `seen`: its update time when both tell one, else its text and other
  // part; a record come or gone is always another.
  [[nodiscard]] static bool differs(const KRSharedVersion& seen, const KRSharedVersion& now);

  void save(Save save, const KRPartnerEditWords& words);

 private:
  KRSharedVersion seen_;
  bool gone_ = false;
  bool checking_ = false;
  // A read answered after the editor went away finds it gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
