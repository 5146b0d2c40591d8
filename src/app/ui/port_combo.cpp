#include "app/ui/port_combo.h"

#include <QSignalBlocker>

void PortComboBox::setPorts(const QStringList& ports) {
  const QString current = currentText();
  QStringList items = ports;
  if (!current.trimmed().isEmpty() && !items.contains(current)) items << current;
  QStringList listed;
  for (int i = 0; i < count(); ++i) listed << itemText(i);
  if (listed == items) return;  // nothing changed: the open list stays as it was
  {
    // The choice does not change, so no one is told of one.
    const QSignalBlocker quiet(this);
    clear();
    addItems(items);
    if (current.isEmpty()) setCurrentIndex(-1);
    else setCurrentIndex(int(items.indexOf(current)));
    if (isEditable()) setEditText(current);
  }
}

void PortComboBox::showPopup() {
  if (scan) setPorts(scan());
  QComboBox::showPopup();
}
