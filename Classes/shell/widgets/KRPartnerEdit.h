#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One of the parts an editor of several writes, named as the question names it ("描述", "重复"), with its value
// and, when the value means nothing to the person (a kind's number, pictures' keys), the words that show it.
struct KRSharedField {
  QString name;
  QString value;
  QString shown;
};

// A record both partners can change, as one phone saw it: whether it is there, when the service last changed it
// (0 when it does not say), the text the person edits and whatever else the editor writes with it (a kind, a
// day), compared but not shown. An editor that writes several parts the person changes one by one hands them as
// fields instead, the same ones in the same order in every version.
struct KRSharedVersion {
  bool exists = true;
  qint64 updated = 0;
  QString text;
  QString other;
  std::vector<KRSharedField> fields = {};
};

// What an editor says when the partner got there first: "Ta 刚刚修改过…" (the partner's text follows it), the
// question before a save over it, and the word for a record the partner deleted.
struct KRPartnerEditWords {
  QString changed;
  // With fields, "%1" stands for the names of those the person changed ("仍要保存你修改的%1吗？").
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
// With fields, each part is taken on its own: the question names every field the partner changed with its new
// value, and the version written is the partner's with only the fields the person changed laid over it; a
// partner's change of fields the person left alone is kept, and so asks nothing when it touched nothing else.
class KRPartnerEdit {
 public:
  // Hands the record as the service holds it now to the callback, or nothing when the read got no answer.
  using Reader = std::function<void(std::function<void(std::optional<KRSharedVersion>)>)>;

  struct Save {
    Reader read;
    // What is about to be written: a record already holding it loses nothing.
    KRSharedVersion mine;
    std::function<void()> write;
    // The partner's version, now the one seen; the editor shows it beside the person's text. With fields it comes
    // with the person's changes laid over it, before any write: the editor takes its fields, so those the person
    // left alone hold the partner's values and are written so.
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
  // The fields' part of a save once the record is read: `now` differs from the version seen and is there.
  void saveFields(const Save& save, const KRSharedVersion& now, const KRPartnerEditWords& words);

  KRSharedVersion seen_;
  bool gone_ = false;
  bool checking_ = false;
  // A read answered after the editor went away finds it gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
