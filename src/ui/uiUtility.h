#pragma once

class QLineEdit;
class QPushButton;
class QWidget;

namespace quarvelta {

// Moves a window so that it is centred on the screen it is on (the primary screen when it has
// none yet).
void CenterForm(QWidget& form);

// Selects the whole text of a text box.
void SelectText(QLineEdit& textBox);

} // namespace quarvelta

namespace quarvelta {

// A child window of the main window fills the main window's work area (does nothing for a
// window that is not inside the multiple-document area).
void MaximizeInMainWindow(QWidget& child);

} // namespace quarvelta

namespace quarvelta {

// The window's focus sink `cmdDefault` (caption "-", no action): the window moves the focus to
// it to take the focus out of a field. It can take the focus but is out of the user's way: not
// in any layout, outside the visible part of the window, and skipped by Tab.
QPushButton* MakeFocusSink(QWidget& window);

} // namespace quarvelta
