#pragma once
// A list of serial ports that reads the ports present again each time it
// is opened: a USB adapter plugged in after start appears without a restart.
// What is chosen or typed stays chosen, listed or not.
#include <QComboBox>
#include <QStringList>
#include <functional>

class PortComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

  // The ports present (the window's own scan); unset, the list stays as it is.
  std::function<QStringList()> scan;

  // Lists `ports`, keeping the current text: appended when the scan lacks it.
  void setPorts(const QStringList& ports);

  void showPopup() override;
};
