#include "Classes/shell/widgets/KRPartnerEdit.h"

#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/UIView+Extension.h"

#include "Platform/UI/Controllers/AlertView.h"

namespace {

void ask(const QString& message, const QString& cancel, const QStringList& others, std::function<void(int)> answer) {
  UIView_Extension::showWithCompletionHandler(std::make_shared<ui::AlertView>(QString(), message, cancel, others),
                                              std::move(answer));
}

}  // namespace

bool KRPartnerEdit::differs(const KRSharedVersion& seen, const KRSharedVersion& now) {
  if (seen.exists != now.exists) return true;
  if (!now.exists) return false;
  if (seen.updated > 0 && now.updated > 0 && seen.updated != now.updated) return true;
  return seen.text != now.text || seen.other != now.other;
}

void KRPartnerEdit::save(Save save, const KRPartnerEditWords& words) {
  if (checking_ || !save.read) return;
  checking_ = true;
  const std::weak_ptr<bool> alive = alive_;
  const Reader read = save.read;
  read([this, alive, save = std::move(save), words](std::optional<KRSharedVersion> now) {
    if (alive.expired()) return;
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
