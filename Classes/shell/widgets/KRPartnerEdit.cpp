#include "Classes/shell/widgets/KRPartnerEdit.h"

#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/UIView+Extension.h"

#include "Platform/UI/Controllers/AlertView.h"

#include <QStringList>

#include <algorithm>

namespace {

void ask(const QString& message, const QString& cancel, const QStringList& others, std::function<void(int)> answer) {
  UIView_Extension::showWithCompletionHandler(std::make_shared<ui::AlertView>(QString(), message, cancel, others),
                                              std::move(answer));
}

bool sameValues(const std::vector<KRSharedField>& a, const std::vector<KRSharedField>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const KRSharedField& x, const KRSharedField& y) { return x.value == y.value; });
}

// "描述", "描述和重复", "日期、描述和重复".
QString namesOf(const QStringList& names) {
  if (names.size() < 2) return names.value(0);
  return names.mid(0, names.size() - 1).join(QStringLiteral("、")) + QStringLiteral("和") + names.back();
}

// A field as the question shows it: the editor's own words as they are, what the person typed quoted.
QString lineOf(const KRSharedField& field) {
  if (!field.shown.isEmpty()) return field.name + QStringLiteral("：") + field.shown;
  return field.name + QStringLiteral("：“") + (field.value.isEmpty() ? QStringLiteral("（空）") : field.value) +
         QStringLiteral("”");
}

}  // namespace

bool KRPartnerEdit::differs(const KRSharedVersion& seen, const KRSharedVersion& now) {
  if (seen.exists != now.exists) return true;
  if (!now.exists) return false;
  if (seen.updated > 0 && now.updated > 0 && seen.updated != now.updated) return true;
  return seen.text != now.text || seen.other != now.other || !sameValues(seen.fields, now.fields);
}

void KRPartnerEdit::save(Save save, const KRPartnerEditWords& words) {
  if (checking_ || !save.read) return;
  checking_ = true;
  const std::weak_ptr<bool> alive = alive_;
  const Reader read = save.read;
  read([this, alive, save = std::move(save), words](std::optional<KRSharedVersion> now) {
    if (alive.expired()) {
      // The editor went while its check was on the way (a 确认 landing on a page already leaving): nothing is
      // written, and the status it put up, which takes every touch, must not stay over the screen left behind.
      if (const auto shown = KRToast::current(); shown && shown->kind == KRToast::Kind::Status) KRToast::dismiss();
      return;
    }
    checking_ = false;
    const auto write = [&save] {
      if (save.write) save.write();
    };
    const auto stop = [&save] {
      if (save.stopped) save.stopped();
    };
    if (!now) {
      write();
      return;
    }
    if (!now->exists && (seen_.exists || gone_)) {
      seen_ = *now;
      gone_ = true;
      KRToast::dismiss();
      if (save.deleted) save.deleted();
      stop();
      ask(words.deleted, QStringLiteral("好的"), {}, {});
      return;
    }
    if (!differs(seen_, *now)) {
      write();
      return;
    }
    if (!save.mine.fields.empty()) {
      saveFields(save, *now, words);
      return;
    }
    seen_ = *now;
    if (now->text == save.mine.text && now->other == save.mine.other) {
      // The record already holds these words: nothing of the partner's is lost.
      write();
      return;
    }
    KRToast::dismiss();
    if (save.changed) save.changed(*now);
    const QString shown = now->text.isEmpty() ? QStringLiteral("（空）") : now->text;
    ask(words.quotesText ? words.changed + QStringLiteral("：\n“") + shown + QStringLiteral("”\n") + words.question
                         : words.changed + QStringLiteral("。\n") + words.question,
        QStringLiteral("再想想"), {QStringLiteral("仍然保存")},
        [write = save.write, stopped = save.stopped](int index) {
          if (index == 1) {
            if (write) write();
          } else if (stopped) {
            stopped();
          }
        });
  });
}

void KRPartnerEdit::saveFields(const Save& save, const KRSharedVersion& now, const KRPartnerEditWords& words) {
  const KRSharedVersion opened = seen_;
  seen_ = now;
  KRSharedVersion merged = now;
  QStringList theirs;
  QStringList mine;
  for (std::size_t i = 0; i < save.mine.fields.size() && i < now.fields.size(); ++i) {
    const KRSharedField& own = save.mine.fields[i];
    const KRSharedField& current = now.fields[i];
    // Against a record this editor never saw (both added it), every field is the person's and the partner's.
    const bool known = opened.exists && i < opened.fields.size();
    const bool touched = !known || own.value != opened.fields[i].value;
    if (!known || current.value != opened.fields[i].value) theirs << lineOf(current);
    if (!touched) continue;
    merged.fields[i].value = own.value;
    merged.fields[i].shown = own.shown;
    if (own.value != current.value) mine << own.name;
  }
  if (save.changed) save.changed(merged);
  const auto write = save.write;
  const auto stopped = save.stopped;
  // The partner changed none of the fields, or the person's changes write none over hers.
  if (theirs.isEmpty() || mine.isEmpty()) {
    if (write) write();
    return;
  }
  KRToast::dismiss();
  ask(words.changed + QStringLiteral("：\n") + theirs.join(QLatin1Char('\n')) + QLatin1Char('\n') +
          words.question.arg(namesOf(mine)),
      QStringLiteral("再想想"), {QStringLiteral("仍然保存")}, [write, stopped](int index) {
        if (index == 1) {
          if (write) write();
        } else if (stopped) {
          stopped();
        }
      });
}
