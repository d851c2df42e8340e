#pragma once

class QWidget;
class QLineEdit;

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
