// The comm port window's device field: the device the user gives a port number (a local device
// or a serial device server's network address), shown for the number in the port field, checked
// and written on Save.
#include "windows/frmSetupComm.h"

#include "link/CommPortSettings.h"
#include "link/PortDeviceSettings.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "ui/ShellContext.h"
#include "ui/uiUtility.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarvelta {
namespace {

constexpr int kErrPathAccess = 75;
constexpr int kDeviceFieldChars = 32;

// The devices as they are written: trimmed, the empty ones left out.
PortDeviceMap Cleaned(const PortDeviceMap& devices) {
    PortDeviceMap clean;
    for (auto it = devices.cbegin(); it != devices.cend(); ++it)
        if (!it.value().trimmed().isEmpty())
            clean.insert(it.key(), it.value().trimmed());
    return clean;
}

} // namespace

void frmSetupComm::MakeDeviceRow(QGroupBox& fraCommPort, QVBoxLayout& portBox) {
    lblDevice = new QLabel(QStringLiteral("&Device:"), &fraCommPort);
    lblDevice->setObjectName(QStringLiteral("lblDevice"));
    txtPortDevice = new QLineEdit(&fraCommPort);
    txtPortDevice->setObjectName(QStringLiteral("txtPortDevice"));
    txtPortDevice->setMinimumWidth(txtPortDevice->fontMetrics().horizontalAdvance(u'0') *
                                   kDeviceFieldChars);
    txtPortDevice->setToolTip(QStringLiteral(
        "The device of this port number: a local device such as /dev/ttyUSB0, or a serial "
        "device server's port, tcp://HOST:PORT (raw TCP) or rfc2217://HOST:PORT. Empty: the "
        "number's usual device, shown greyed."));
    lblDevice->setBuddy(txtPortDevice);
    auto* row = new QHBoxLayout;
    row->addWidget(lblDevice);
    row->addWidget(txtPortDevice, 1);
    portBox.addLayout(row);
    connect(txtCommPort, &QLineEdit::textChanged, this, [this] { ShowDeviceOfNumber(); });
    connect(txtPortDevice, &QLineEdit::textEdited, this, &frmSetupComm::DeviceEdited);
}

// Tab goes from the number to the speed, as before the field was there; the device comes
// after the speed (and Alt+D reaches it at once).
void frmSetupComm::PlaceDeviceInTabOrder() {
    setTabOrder(txtCommPort, optPortSpeed[0]);
    setTabOrder(optPortSpeed[0], optPortSpeed[1]);
    setTabOrder(optPortSpeed[1], txtPortDevice);
}

void frmSetupComm::ShowDeviceOfNumber() {
    if (!PortFieldValid(txtCommPort->text())) {
        mDeviceNumber = 0;
        txtPortDevice->clear();
        txtPortDevice->setPlaceholderText({});
        txtPortDevice->setEnabled(false);
        return;
    }
    mDeviceNumber = PortFieldValue(txtCommPort->text());
    txtPortDevice->setEnabled(true);
    txtPortDevice->setText(mDevices.value(mDeviceNumber));
    txtPortDevice->setPlaceholderText(PortDevice(mDeviceNumber));
}

void frmSetupComm::DeviceEdited(const QString& text) {
    if (mDeviceNumber == 0)
        return;
    if (text.trimmed().isEmpty())
        mDevices.remove(mDeviceNumber);
    else
        mDevices.insert(mDeviceNumber, text);
    ShowPortDevices();
}

QString frmSetupComm::DeviceLabelText(const PortDeviceInfo& p) const {
    QString state = p.network  ? QStringLiteral("network port")
                    : p.exists ? QStringLiteral("present")
                               : QStringLiteral("not present");
    if (PortDeviceFromEnvironment(p.number) && !mDevices.value(p.number).trimmed().isEmpty())
        state += QStringLiteral("; QUARVELTA_COM%1 sets it in place of the device given below")
                     .arg(p.number);
    return QStringLiteral("= %1 (%2)").arg(p.device, state);
}

// Every device given is checked, not only the one shown: the first that cannot be used is
// shown with its number, and the focus goes to it.
bool frmSetupComm::CheckDeviceField() {
    for (auto it = mDevices.cbegin(); it != mDevices.cend(); ++it) {
        const std::optional<QString> problem = PortDeviceProblem(it.value());
        if (!problem)
            continue;
        const int number = it.key();
        txtCommPort->setText(QString::number(number));
        mShell.UserPrompts().Tell(*problem, QStringLiteral("Comm Port"), PromptIcon::Information);
        txtPortDevice->setFocus();
        SelectText(*txtPortDevice);
        return false;
    }
    return true;
}

bool frmSetupComm::SaveDevices() {
    const PortDeviceMap devices = Cleaned(mDevices);
    if (devices == mSavedDevices)
        return true; // no settings file is made for nothing
    const QString path = PortDeviceSettingsPath(mShell.Link().ProgramDir());
    if (const std::optional<QString> why = WritePortDeviceMap(path, devices)) {
        Failed(SettingsFileProblem{kErrPathAccess, *why + u'.'});
        return false;
    }
    mSavedDevices = devices;
    return true;
}

} // namespace quarvelta
