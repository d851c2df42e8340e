#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

class QKeyEvent;

namespace quarvelta {

// The access keys of a child window win over the main window's menu bar while the focus is in
// that window: Alt+E in the Set-up window presses "&Enable All" instead of opening the Edit
// menu. Both belong to the main window for Qt, which takes such a key as ambiguous and gives
// the first press to the menu bar. A key that exactly one visible, enabled control of the window
// carries is claimed for it before any shortcut runs, and does what an access key of its own
// does: a button is clicked, a label puts the focus into its buddy (and clicks a button buddy).
// A key the window does not carry, or carries twice, is left to Qt.
class OwnAccessKeys final : public QObject {
public:
    // A child of the window; it watches the application's key events for it.
    explicit OwnAccessKeys(QWidget& window);
    ~OwnAccessKeys() override;

    // The control of the window that Alt + the key presses, or none.
    QWidget* ControlOf(const QKeyEvent& key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> mWindow;
};

} // namespace quarvelta
