#include "app/access.h"

#include "app/monitor_texts.h"

namespace accessctl {

QString passwordDialogName(const QString& passportUser) {
  return passportUser.isEmpty() ? QString::fromUtf8(monitor::kUnauthorizedUser) : passportUser;
}

uint16_t passwordValue(const QString& answer) {
  bool ok = false;
  const qlonglong v = answer.trimmed().toLongLong(&ok, 10);
  return ok ? uint16_t(qulonglong(v) & 0xFFFFu) : 0;
}

bool passwordAccepted(const PasswordAnswer& a, uint16_t DEF_PAROLE) {
  return a.accepted && passwordValue(a.text) == DEF_PAROLE;
}

bool extendNeedsPassword(bool developerViewOn) { return !developerViewOn; }

ExtendDecision decideExtend(bool developerViewOn, const PasswordAnswer& answer, uint16_t DEF_PAROLE) {
  ExtendDecision d;
  if (developerViewOn) {
    d.switchView = true;
    d.developerView = false;
    return d;
  }
  if (passwordAccepted(answer, DEF_PAROLE)) {
    d.switchView = true;
    d.developerView = true;
  } else {  // a cancelled dialog gave no right password either
    d.message = QString::fromUtf8(monitor::kWrongPassword);
  }
  return d;
}

ExtendDecision decideStartView(bool extViewSetting, const PasswordAnswer& answer,
                               uint16_t DEF_PAROLE) {
  // At start the remembered developer view is taken up as a switch from the user view.
  return extViewSetting ? decideExtend(false, answer, DEF_PAROLE) : ExtendDecision{};
}

VivodDecision decideVivod(const PasswordAnswer& answer, uint16_t DEF_PAROLE) {
  VivodDecision d;
  if (passwordAccepted(answer, DEF_PAROLE))
    d.send = true;
  else  // a cancelled dialog gave no right password either
    d.message = QString::fromUtf8(monitor::kWrongPassword);
  return d;
}

}  // namespace accessctl
