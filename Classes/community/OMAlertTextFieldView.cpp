#include "Classes/community/OMAlertTextFieldView.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Views/GradientLayer.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>

namespace {

const ui::Color kButtonTitleColor(0, 0.5, 1);

ui::Color grey(int level) { return ui::Color::fromRGBA255(level, level, level); }

std::shared_ptr<ui::Label> label(const ui::Rect& frame, const QString& text, const ui::Font& font) {
  auto l = std::make_shared<ui::Label>(frame);
  l->setText(text);
  l->setFont(font);
  l->setBackgroundColor(ui::Color::clear());
  return l;
}

std::shared_ptr<ui::TextField> field(const ui::Rect& frame, const std::optional<QString>& text) {
  auto f = std::make_shared<ui::TextField>(frame);
  f->setBackgroundColor(ui::Color::white());
  f->setContentVerticalAlignment(ui::ControlContentVerticalAlignment::Center);
  f->setFont(ui::Font::systemFontOfSize(15));
  f->layer()->setCornerRadius(5);
  f->layer()->setBorderColor(ui::Color::lightGray());
  f->layer()->setBorderWidth(0.5);
  f->setLeftView(std::make_shared<ui::View>(ui::Rect(0, 0, 5, frame.height())));
  f->setLeftViewMode(ui::TextFieldViewMode::Always);
  f->setAutocorrectionType(ui::TextAutocorrectionType::No);
  f->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
  f->setPlaceholder(QStringLiteral("1-6个字符"));
  f->setText(text.value_or(QString()));
  return f;
}

}  // namespace

OMAlertTextFieldView::OMAlertTextFieldView(ui::View::Ptr parentView)
    : ui::View(parentView ? parentView->frame() : ui::Screen::mainScreen().bounds()), parentView_(parentView) {}

OMAlertTextFieldView::Ptr OMAlertTextFieldView::alertWithTitle(const QString& title) {
  const auto info = OMUserInfo::shareInfo();
  const auto& user = info->user();
  return alertWithTitle(title, user && user->prefix().isString() ? std::optional(info->prefix()) : std::nullopt,
                        user && user->suffix().isString() ? std::optional(info->suffix()) : std::nullopt);
}

OMAlertTextFieldView::Ptr OMAlertTextFieldView::alertWithTitle(const QString& title,
                                                               const std::optional<QString>& prefix,
                                                               const std::optional<QString>& suffix) {
  auto dialog = std::make_shared<OMAlertTextFieldView>();
  dialog->buildContent(title, prefix, suffix);
  return dialog;
}

void OMAlertTextFieldView::buildContent(const QString& title, const std::optional<QString>& prefix,
                                        const std::optional<QString>& suffix) {
  const double w = bounds().width() - 40;
  containerView_ = std::make_shared<ui::View>(ui::Rect(0, 0, w, 0));

  auto titleLabel = label(ui::Rect(20, 10, w - 40, 0), title, ui::Font::boldSystemFontOfSize(20));
  titleLabel->setNumberOfLines(0);
  titleLabel->setTextAlignment(ui::TextAlignment::Center);
  const double titleHeight = titleLabel->sizeThatFits(ui::Size(w - 40, 10000)).height;
  titleLabel->setFrame(ui::Rect(20, 10, w - 40, titleHeight));
  containerView_->addSubview(titleLabel);

  const auto self = std::static_pointer_cast<OMAlertTextFieldView>(sharedView());
  const auto delegate = std::weak_ptr<ui::TextFieldDelegate>(std::shared_ptr<ui::TextFieldDelegate>(self, this));
  double y = titleLabel->frame().maxY() + 10;
  containerView_->addSubview(label(ui::Rect(10, y, 40, 30), QStringLiteral("前缀:"), ui::Font::systemFontOfSize(15)));
  prefixNameField_ = field(ui::Rect(50, y, w - 70, 30), prefix);
  prefixNameField_->setDelegate(delegate);
  containerView_->addSubview(prefixNameField_);

  y = prefixNameField_->frame().maxY() + 10;
  containerView_->addSubview(label(ui::Rect(10, y, 40, 30), QStringLiteral("后缀:"), ui::Font::systemFontOfSize(15)));
  suffixNameField_ = field(ui::Rect(50, y, w - 70, 30), suffix);
  suffixNameField_->setDelegate(delegate);
  containerView_->addSubview(suffixNameField_);

  y = suffixNameField_->frame().maxY() + 10;
  auto note = label(ui::Rect(20, y, w - 40, 30), QStringLiteral("在青禾社区中你和另一半拥有相同的前缀，后缀可分别设置"),
                    ui::Font::systemFontOfSize(12));
  note->setTextAlignment(ui::TextAlignment::Center);
  // The note takes two lines on a phone's width, and two lines of most faces are taller than 30 points: it grows
  // to its text rather than being cut.
  note->setNumberOfLines(0);
  note->setFrame(ui::Rect(20, y, w - 40, std::max(30.0, note->sizeThatFits(ui::Size(w - 40, 10000)).height)));
  note->setTextColor(ui::Color::lightGray());
  containerView_->addSubview(note);
  containerView_->setFrame(ui::Rect(0, 0, w, note->frame().maxY() + 10));
}

void OMAlertTextFieldView::buildDialog() {
  if (!containerView_) {
    containerView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 300, 150));
  }
  const double w = containerView_->frame().width();
  const double h = containerView_->frame().height();
  dialogView_ = std::make_shared<ui::View>(ui::Rect(0, 0, w, h + kButtonRowHeight));

  auto gradient = ui::GradientLayer::layer();
  gradient->setFrame(dialogView_->bounds());
  gradient->setColors({grey(218), grey(233), grey(218)});
  gradient->setCornerRadius(5);
  dialogView_->layer()->insertSublayer(gradient, 0);
  dialogView_->layer()->setCornerRadius(5);
  dialogView_->layer()->setBorderWidth(1);
  dialogView_->layer()->setBorderColor(grey(198));
  dialogView_->layer()->setShadowColor(ui::Color::black());
  dialogView_->layer()->setShadowRadius(10);
  dialogView_->layer()->setShadowOpacity(0.1);
  dialogView_->layer()->setShadowOffset(ui::Size(-5, -5));
  dialogView_->addSubview(containerView_);

  auto line = std::make_shared<ui::View>(ui::Rect(0, h, w, 0.5));
  line->setBackgroundColor(ui::Color::lightGray());
  dialogView_->addSubview(line);

  std::weak_ptr<OMAlertTextFieldView> weak = std::static_pointer_cast<OMAlertTextFieldView>(sharedView());
  const auto button = [&](const QString& title, int tag, double x) {
    auto b = ui::Button::buttonWithType(ui::ButtonType::Custom);
    b->setFrame(ui::Rect(x, h, w / 2, kButtonRowHeight));
    b->setTitle(title, ui::ControlStateNormal);
    b->setTitleColor(kButtonTitleColor, ui::ControlStateNormal);
    b->setTitleColor(ui::Color::lightGray(), ui::ControlStateDisabled);
    b->titleLabel()->setFont(ui::Font::boldSystemFontOfSize(16));
    b->layer()->setCornerRadius(5);
    b->setTag(tag);
    b->addTarget(
        weak,
        [weak, tag](ui::Control&) {
          if (auto self = weak.lock()) self->buttonTapped(tag);
        },
        ui::ControlEventTouchUpInside);
    dialogView_->addSubview(b);
    return b;
  };
  cancelButton_ = button(QStringLiteral("取消"), kCancelTag, 0);
  doneButton_ = button(QStringLiteral("确定"), kDoneTag, w / 2);
  auto divider = std::make_shared<ui::View>(ui::Rect(w / 2, h, 0.5, kButtonRowHeight));
  divider->setBackgroundColor(ui::Color::lightGray());
  dialogView_->addSubview(divider);
}

void OMAlertTextFieldView::showWithCompletionHandler(CompletionHandler handler) {
  buildDialog();
  auto parent = parentView_.lock();
  if (!parent) {
    parent = ui::Window::keyWindow();
  }
  if (!parent) {
    return;
  }
  setFrame(parent->bounds());
  const ui::Rect b = bounds();
  const ui::Rect box = dialogView_->frame();
  dialogView_->setFrame(ui::Rect((b.width() - box.width()) / 2, (b.height() - kKeyboardHeight - box.height()) / 2,
                                 box.width(), box.height()));
  addSubview(dialogView_);
  parent->addSubview(sharedView());

  setBackgroundColor(ui::Color::clear());
  dialogView_->setTransform(ui::AffineTransform::makeScale(1.3, 1.3));
  dialogView_->setAlpha(0.5);
  prefixNameField_->becomeFirstResponder();
  ui::ViewAnimation::animateWithDuration(kAnimationDuration, [this] {
    setBackgroundColor(ui::Color(0, 0, 0, 0.4));
    dialogView_->setTransform(ui::AffineTransform());
    dialogView_->setAlpha(1);
  });
  completionHandler_ = std::move(handler);
}

void OMAlertTextFieldView::doneButtonEnable(bool enabled) {
  if (doneButton_) {
    doneButton_->setEnabled(enabled);
  }
}

void OMAlertTextFieldView::buttonTapped(int tag) {
  if (!completionHandler_) {
    close();
    return;
  }
  prefix_ = prefixNameField_ ? prefixNameField_->text() : QString();
  suffix_ = suffixNameField_ ? suffixNameField_->text() : QString();
  // The handler may close the dialog; keep it alive until the call returns.
  auto self = std::static_pointer_cast<OMAlertTextFieldView>(sharedView());
  auto handler = completionHandler_;
  handler(*self, tag == kDoneTag);
}

void OMAlertTextFieldView::close() {
  if (prefixNameField_) {
    prefixNameField_->resignFirstResponder();
  }
  if (suffixNameField_) {
    suffixNameField_->resignFirstResponder();
  }
  auto self = std::static_pointer_cast<OMAlertTextFieldView>(sharedView());
  ui::ViewAnimation::animateWithDuration(
      kAnimationDuration,
      [this] {
        setBackgroundColor(ui::Color::clear());
        if (dialogView_) {
          dialogView_->setTransform(ui::AffineTransform::makeScale(0.6, 0.6));
          dialogView_->setAlpha(0);
        }
      },
      [self](bool) {
        const auto subviews = self->subviews();
        for (const auto& sub : subviews) {
          sub->removeFromSuperview();
        }
        self->removeFromSuperview();
      });
}

QString OMAlertTextFieldView::trimBlanks(const QString& text) {
  const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && blank(text.at(from))) {
    ++from;
  }
  while (to > from && blank(text.at(to - 1))) {
    --to;
  }
  return text.mid(from, to - from);
}

std::optional<QString> OMAlertTextFieldView::nicknameError(const QString& prefix, const QString& suffix) {
  const QString p = trimBlanks(prefix);
  const QString s = trimBlanks(suffix);
  if (p.isEmpty()) {
    return QStringLiteral("前缀不能为空");
  }
  if (s.isEmpty()) {
    return QStringLiteral("后缀不能为空");
  }
  if (p.size() > 6) {
    return QStringLiteral("前缀不能超过6个字符");
  }
  if (s.size() > 6) {
    return QStringLiteral("后缀不能超过6个字符");
  }
  return std::nullopt;
}

void OMUserInfo::checkUserInfoAndGenerateComplete(std::function<void()> complete) {
  if (shareInfo()->isValidity()) {
    if (complete) {
      complete();
    }
    return;
  }
  KRHttpHooks::event(QStringLiteral("4_omela_nickname_blank_appeal"), QStringLiteral("系统弹出"));
  auto dialog = OMAlertTextFieldView::alertWithTitle(QStringLiteral("请先完善您的昵称哦"));
  dialog->showWithCompletionHandler([complete](OMAlertTextFieldView& view, bool done) {
    if (!done) {
      view.close();
      KRHttpHooks::event(QStringLiteral("4_omela_nickname_blank_dismiss"), QString());
      return;
    }
    const QString prefix = OMAlertTextFieldView::trimBlanks(view.prefix().value_or(QString()));
    const QString suffix = OMAlertTextFieldView::trimBlanks(view.suffix().value_or(QString()));
    if (const auto error = OMAlertTextFieldView::nicknameError(prefix, suffix)) {
      KRToast::showErrorWithString(*error);
      return;
    }
    view.doneButtonEnable(false);
    KRHttpHooks::event(QStringLiteral("4_omela_nickname_blank_ok"), QString());
    std::weak_ptr<OMAlertTextFieldView> weak = std::static_pointer_cast<OMAlertTextFieldView>(view.sharedView());
    OMHttpApi::apiUserWithData({{"lover_mark_prefix", prefix}, {"lover_mark_postfix", suffix}}, QStringLiteral("POST"))
        ->requestWithSuccess(
            [weak, complete](const QJsonValue& data) {
              auto self = weak.lock();
              if (self) {
                self->doneButtonEnable(true);
              }
              auto info = OMUserInfo::shareInfo();
              // A reply without a user leaves the dialog open, as a failure would.
              if (!info->takeUser(std::make_shared<OMRestUser>(data))) {
                return;
              }
              info->archiveToDisk();
              fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
                  kOMRefreshMainNotification, KRRefreshOperationReload, {}));
              if (self) {
                self->close();
              }
              if (complete) {
                complete();
              }
            },
            [weak](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
              if (auto self = weak.lock()) {
                self->doneButtonEnable(true);
              }
            });
  });
}
