#pragma once
#include "link/PortDevices.h"

#include <QDialog>
#include <QList>
#include <QTimer>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QPushButton;
class QRadioButton;

namespace quarvelta {

class ShellContext;
class UpDownSpinner;
struct SettingsFileProblem;

// The comm port settings window: the port number and speed of Support/RSPort.cfg, written back
// on Save together with the development system's KALDEX.SFG, and a reconnection when the tool
// was online. Beside the number it shows the device the number stands for on this computer and
// which port numbers have a device present. Below it the user may give the number a device of
// their own, a local device or a serial device server's network address, kept in the tool's
// settings (PortDeviceSettings.h), not in RSPort.cfg.
class frmSetupComm final : public QDialog {
    Q_OBJECT
public:
    explicit frmSetupComm(ShellContext& shell, QWidget* parent = nullptr);
    // The application's focus changes stop reaching the window before its parts go.
    ~frmSetupComm() override;

    bool WasOnline() const { return mWasOnline; }
    // The Save button; Cancel, Esc and the close box write nothing and leave the link alone.
    void Save();
    // The Find Board button: asks, closes the link if it was open, greets the ports and shows
    // what answered; when one board did, its port and speed are filled in (Save keeps them).
    void FindBoard();
    // The port numbers Find Board looks at (empty: all).
    void SetProbePorts(QList<int> ports) { mProbePorts = std::move(ports); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* MakePortFrame();
    QGroupBox* MakeSpeedFrame();
    void MakeButtons();
    void LayOut(QGroupBox& fraCommPort, QGroupBox& fraPortSpeed);
    void WatchPortDevices();
    void CurrentSettings();
    // The port field check; on a refusal the message, and the focus back in the field.
    bool CheckPortField();
    void FocusChanged(QWidget* old, QWidget* now);
    void ShowPortDevices();
    // The device field (frmSetupCommDevice.cpp): it shows and edits the device the user gave
    // the port number in the field above; Save checks it and writes the devices.
    void MakeDeviceRow(QGroupBox& fraCommPort, QVBoxLayout& portBox);
    void PlaceDeviceInTabOrder();
    void ShowDeviceOfNumber();
    void DeviceEdited(const QString& text);
    bool CheckDeviceField();
    bool SaveDevices();
    QString DeviceLabelText(const PortDeviceInfo& p) const;
    // The "SetupComm" message for a file Save could not write; the window stays open.
    void Failed(const SettingsFileProblem& problem);

    ShellContext& mShell;
    bool mWasOnline;
    QString mShownDevices; // what the device labels show, to redraw only on a change
    QTimer mDeviceTimer;   // plugging in an adapter shows while the window is open
    QList<int> mProbePorts;
    PortDeviceMap mDevices;      // the devices given the port numbers, as edited
    PortDeviceMap mSavedDevices; // as the settings held them when the window opened
    int mDeviceNumber = 0;       // the port number whose device the device field shows

    QLineEdit* txtCommPort;
    UpDownSpinner* updCommPort;
    std::array<QRadioButton*, 2> optPortSpeed;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;
    QPushButton* cmdFindBoard;
    QLabel* lblFindBoard;
    QLabel* lblPortDevice;
    QLabel* lblPortsPresent;
    QLabel* lblDevice;
    QLineEdit* txtPortDevice;
};

} // namespace quarvelta
