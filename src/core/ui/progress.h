#pragma once
// Progress bar helpers shared by all windows.
class QProgressBar;

// When max > 0: set the bar's maximum and show it. Then set the position
// when it does not exceed the maximum.
void SETPROGRESS(QProgressBar* bar, int position, int max);
// Position 0 and hide.
void HIDEPROGRESS(QProgressBar* bar);
