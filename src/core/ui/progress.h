#pragma once
// Progress bar helpers shared by all windows.
class QProgressBar;

// When max > 0: set the bar's maximum and show it. Then set the position
// when it does not exceed the maximum.
void SETPROGRESS(QProgressBar* bar, int position, int max);
// Position 0 and hide.
void HIDEPROGRESS(QProgressBar* bar);

// A progress bar's state for a window not made yet: it takes the same calls
// as the bar and leaves a bar made later as those calls would have left it.
class ProgressState {
 public:
  void set(int position, int max);  // as SETPROGRESS
  void hide();                      // as HIDEPROGRESS
  // Nothing was said: a bar made now is left as it is made.
  bool untouched() const { return !touched_; }
  void applyTo(QProgressBar* bar) const;

 private:
  void setValue(int v);
  bool touched_ = false;
  bool shown_ = false;
  // A new bar's range and value (0..100, no value yet).
  int max_ = 100;
  int value_ = -1;
};
