#pragma once
// Access control: the service code that guards the developer view and taking
// the unit out of service, and the decisions of those two commands. The
// password dialog itself lives with the windows; these functions only judge
// its answer.
#include <QString>
#include <cstdint>

#include "core/prompt.h"  // PasswordAnswer

namespace accessctl {

// Default of the service code DEF_PAROLE.
inline constexpr uint16_t DEF_PAROLE_DEFAULT = 9273;

// The name the dialog is opened with: the passport user name, or
// "Неавторизованный пользователь" when it is empty.
QString passwordDialogName(const QString& passportUser);

// The answer read as a decimal number (0 when it is not one), low 16 bits.
uint16_t passwordValue(const QString& answer);

// True only for a confirmed dialog whose value equals the service code; a
// cancelled dialog never grants anything, whatever its text.
bool passwordAccepted(const PasswordAnswer& a, uint16_t DEF_PAROLE);

// aExtend, first step: switching back to the user view never asks.
bool extendNeedsPassword(bool developerViewOn);

struct ExtendDecision {
  bool switchView = false;   // invert the view flag, REFRESH_VIS, refill the editor
  bool developerView = false;  // the view after the command
  QString message;           // message box text; empty for none
};
// aExtend: answer is ignored when the developer view is on.
ExtendDecision decideExtend(bool developerViewOn, const PasswordAnswer& answer, uint16_t DEF_PAROLE);

// Restoring "ext_view" at start: the developer view only with the right code.
ExtendDecision decideStartView(bool extViewSetting, const PasswordAnswer& answer,
                               uint16_t DEF_PAROLE);

struct VivodDecision {
  bool send = false;  // prepare and queue "wrVivod"
  QString message;    // message box text; empty for none
};
// aVivod: send only with the right code.
VivodDecision decideVivod(const PasswordAnswer& answer, uint16_t DEF_PAROLE);

}  // namespace accessctl
