#include "Libraries/KRPasscode/KRPasscodeFlow.h"

KRPasscodeFlow::KRPasscodeFlow(int action, int failedAttempts) : action_(action), failedAttempts_(failedAttempts) {
  switch (action_) {
    case KRPasscodeActionSet:
      enterPrompt_ = QStringLiteral("输入一个密码");
      confirmPrompt_ = QStringLiteral("再次输入密码");
      break;
    case KRPasscodeActionDisable:
    case KRPasscodeActionUnlock:
      enterPrompt_ = QStringLiteral("请输入您之前的密码");
      break;
    case KRPasscodeActionChange:
      changePrompt_ = QStringLiteral("输入老密码");
      enterPrompt_ = QStringLiteral("输入新密码");
      confirmPrompt_ = QStringLiteral("重复新密码");
      break;
    default:
      break;
  }
}

KRPasscodeFlow::Outcome KRPasscodeFlow::fail() {
  ++failedAttempts_;
  phase_ = 0;
  return Outcome::Failed;
}

KRPasscodeFlow::Outcome KRPasscodeFlow::enter(const QString& entry, bool freeForm) {
  if (freeForm ? entry.isEmpty() : entry.size() < kLength) return Outcome::None;
  const QString code = freeForm ? entry : entry.left(kLength);
  switch (action_) {
    case KRPasscodeActionDisable:
    case KRPasscodeActionUnlock:
      if (code == passcode_) {
        failedAttempts_ = 0;
        return Outcome::EnteredPasscode;
      }
      if (!alternative_.isNull() && code == alternative_) {
        failedAttempts_ = 0;
        return Outcome::EnteredAlternative;
      }
      return fail();
    case KRPasscodeActionSet:
      if (phase_ == 0) {
        passcode_ = code;
        phase_ = 1;
        return Outcome::NextPhase;
      }
      if (code == passcode_) return Outcome::SetPasscode;
      phase_ = 0;
      return Outcome::Mismatch;
    case KRPasscodeActionChange:
      if (phase_ == 0) {
        if (code != passcode_) return fail();
        failedAttempts_ = 0;
        phase_ = 1;
        return Outcome::NextPhase;
      }
      if (phase_ == 1) {
        passcode_ = code;
        phase_ = 2;
        return Outcome::NextPhase;
      }
      if (code == passcode_) return Outcome::ChangedPasscode;
      phase_ = 1;
      return Outcome::Mismatch;
    default:
      return Outcome::None;
  }
}

QString KRPasscodeFlow::title() const {
  switch (action_) {
    case KRPasscodeActionSet: return QStringLiteral("密码保护");
    case KRPasscodeActionDisable:
    case KRPasscodeActionUnlock: return QStringLiteral("解锁");
    case KRPasscodeActionChange: return QStringLiteral("修改密码");
    default: return {};
  }
}

QString KRPasscodeFlow::prompt() const {
  switch (action_) {
    case KRPasscodeActionSet: return phase_ == 0 ? enterPrompt_ : confirmPrompt_;
    case KRPasscodeActionDisable:
    case KRPasscodeActionUnlock: return enterPrompt_;
    case KRPasscodeActionChange: return phase_ == 0 ? changePrompt_ : phase_ == 1 ? enterPrompt_ : confirmPrompt_;
    default: return {};
  }
}

QString KRPasscodeFlow::failureText() const {
  if (action_ == KRPasscodeActionUnlock) {
    return failedAttempts_ == 1 ? QStringLiteral("竟然输错了!!\n5次错误将自动退出登录")
                                : QStringLiteral("竟然输错%1次了,该打!!!\n5次错误将自动退出登录").arg(failedAttempts_);
  }
  return QStringLiteral("第%1次输入错误\n").arg(failedAttempts_);
}
