/*
 * Runs the modal window that edits the link's port number, its speed and the devices given to port
 * numbers. The constructor builds the widgets, then reads the stored settings into them, then
 * starts the timer and signals that keep the device labels current. Edits stay in the widgets and
 * in the device map until Save, which checks them, closes the link, writes the files one after
 * another and reconnects if the tool was online when the window opened. FindBoard probes the ports
 * with the link closed and just fills in the fields, so its result also goes through Save.
 */
#include "windows/frmSetupComm.h"

#include "link/BoardDetection.h"
#include "link/CommPortSettings.h"
#include "link/ErrorMessage.h"
#include "link/PortDeviceSettings.h"
#include "link/PortDevices.h"
#include "link/ProgramPaths.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "ui/ShellContext.h"
#include "ui/uiControlNames.h"
#include "ui/uiUpDown.h"
#include "ui/uiUtility.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarvelta {
namespace {

// Time in milliseconds between two listings of the ports while the window is open.
constexpr int kDeviceCheckMs = 1000;

// Ports that do not exist are left out. Network ports get a line of their own and do not count as
// present, so with a network port alone the text has both the "No device" sentence and the
// "Network ports" line. Number 3 on /dev/ttyUSB0 reads "3 = /dev/ttyUSB0".
QString PresentPortsText(const QList<PortDeviceInfo>& ports) {
    QStringList present, network;
    for (const PortDeviceInfo& p : ports)
        if (p.exists)
            (p.network ? network : present)
                << QStringLiteral("%1 = %2").arg(p.number).arg(p.device);
    QString text =
        present.isEmpty()
            ? QStringLiteral("No device of the port numbers %1 to %2 is present on "
                             "this computer.")
                  .arg(kFirstPortNumber)
                  .arg(kLastPortNumber)
            : QStringLiteral("Present on this computer: ") + present.join(QStringLiteral(", "));
    if (!network.isEmpty())
        text += QStringLiteral("\nNetwork ports: ") + network.join(QStringLiteral(", "));
    return text;
}

} // namespace

// The online state is taken once, here. FindBoard may switch OnlineMode off later, and Save then
// still knows from mWasOnline that it has to reconnect.
frmSetupComm::frmSetupComm(ShellContext& shell, QWidget* parent)
    : QDialog(parent), mShell(shell), mWasOnline(shell.Link().OnlineMode) {
    setObjectName(QStringLiteral("frmSetupComm"));
    setWindowTitle(QStringLiteral("Comm Port Settings"));
    setModal(true);
    QGroupBox* fraCommPort = MakePortFrame();
    QGroupBox* fraPortSpeed = MakeSpeedFrame();
    MakeButtons();
    LayOut(*fraCommPort, *fraPortSpeed);
    // Needs the number, speed and device fields to exist already, so it follows the frame
    // builders.
    PlaceDeviceInTabOrder();

    // The settings come before the watcher: the first ShowPortDevices call reads both the number
    // and the device map that are loaded here.
    CurrentSettings();
    WatchPortDevices();
    // Connected last, since the handler compares against fields and buttons made above.
    connect(qApp, &QApplication::focusChanged, this, &frmSetupComm::FocusChanged);

    txtCommPort->setFocus();
    SelectText(*txtCommPort);
    adjustSize();
    CenterForm(*this);
}

// The port number field with its spinner and, beside it, the device the number stands for.
QGroupBox* frmSetupComm::MakePortFrame() {
    auto* fraCommPort = new QGroupBox(QStringLiteral("Comm Port"), this);
    fraCommPort->setObjectName(QStringLiteral("fraCommPort"));
    txtCommPort = new QLineEdit(fraCommPort);
    txtCommPort->setObjectName(QStringLiteral("txtCommPort"));
    txtCommPort->setFixedWidth(txtCommPort->fontMetrics().horizontalAdvance(u'0') * 5 + 12);
    // Lets eventFilter see the key presses before the field does.
    txtCommPort->installEventFilter(this);
    updCommPort = new UpDownSpinner(fraCommPort);
    updCommPort->setObjectName(QStringLiteral("updCommPort"));
    updCommPort->SetRange(kFirstPortNumber, kLastPortNumber);
    updCommPort->SetBuddy(txtCommPort);
    // The spinner gets the same text-to-number function that Save and the device labels use, so
    // they agree on what the field says.
    updCommPort->SetValueOf(PortFieldValue);
    lblPortDevice = new QLabel(fraCommPort);
    lblPortDevice->setObjectName(QStringLiteral("lblPortDevice"));
    auto* field = new QHBoxLayout;
    field->setSpacing(0);
    field->addWidget(txtCommPort);
    field->addWidget(updCommPort);
    field->addSpacing(10);
    field->addWidget(lblPortDevice, 1);
    auto* portBox = new QVBoxLayout(fraCommPort);
    portBox->addLayout(field);
    // Comes after txtCommPort is made, because the device row connects to that field's textChanged
    // signal.
    MakeDeviceRow(*fraCommPort, *portBox);
    return fraCommPort;
}

QGroupBox* frmSetupComm::MakeSpeedFrame() {
    auto* fraPortSpeed = new QGroupBox(QStringLiteral("Port Speed"), this);
    fraPortSpeed->setObjectName(QStringLiteral("fraPortSpeed"));
    auto* speedBox = new QVBoxLayout(fraPortSpeed);
    // The order matters: index 0 is 9600 and index 1 is 19200, and CurrentSettings, Save and
    // FindBoard pick the buttons by these indexes. The shared parent frame makes the two radio
    // buttons exclude each other.
    const std::array<const char*, 2> speeds = {"9600", "19200"};
    for (size_t i = 0; i < speeds.size(); ++i) {
        optPortSpeed[i] = new QRadioButton(QLatin1String(speeds[i]), fraPortSpeed);
        optPortSpeed[i]->setObjectName(Indexed("optPortSpeed", int(i)));
        speedBox->addWidget(optPortSpeed[i]);
    }
    return fraPortSpeed;
}

// Save, Cancel and Find Board, with the labels for the ports present and what Find Board found.
void frmSetupComm::MakeButtons() {
    lblPortsPresent = new QLabel(this);
    lblPortsPresent->setObjectName(QStringLiteral("lblPortsPresent"));
    lblPortsPresent->setWordWrap(true);

    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    // Enter in a field presses Save. The other two buttons have autoDefault off, so that they do
    // not become the default when they get the focus.
    cmdSave->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    cmdFindBoard = new QPushButton(QStringLiteral("&Find Board"), this);
    cmdFindBoard->setObjectName(QStringLiteral("cmdFindBoard"));
    cmdFindBoard->setAutoDefault(false);
    lblFindBoard = new QLabel(this);
    lblFindBoard->setObjectName(QStringLiteral("lblFindBoard"));
    lblFindBoard->setWordWrap(true);
    lblFindBoard->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until FindBoard has a result to show.
    lblFindBoard->hide();
    connect(cmdFindBoard, &QPushButton::clicked, this, [this] { FindBoard(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void frmSetupComm::LayOut(QGroupBox& fraCommPort, QGroupBox& fraPortSpeed) {
    auto* frames = new QHBoxLayout;
    frames->addWidget(&fraCommPort, 1);
    frames->addWidget(&fraPortSpeed);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdFindBoard);
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frames);
    layout->addWidget(lblPortsPresent);
    layout->addWidget(lblFindBoard);
    layout->addLayout(buttons);
    setMinimumWidth(440);
}

// The device labels follow the field, and the computer's ports while the window is open.
void frmSetupComm::WatchPortDevices() {
    // Fills the labels once by hand, as the number was set before the connection below existed.
    ShowPortDevices();
    connect(txtCommPort, &QLineEdit::textChanged, this, [this] { ShowPortDevices(); });
    // The timer is a member that also has a parent. Members are destroyed before the QDialog base,
    // so it has left the child list by the time the dialog deletes its children.
    mDeviceTimer.setParent(this);
    connect(&mDeviceTimer, &QTimer::timeout, this, [this] { ShowPortDevices(); });
    mDeviceTimer.start(kDeviceCheckMs);
}

// The focus leaves the window's fields while they are being destroyed: the focus handler must
// not be called on a window that is no longer whole.
frmSetupComm::~frmSetupComm() {
    disconnect(qApp, &QApplication::focusChanged, this, &frmSetupComm::FocusChanged);
}

void frmSetupComm::CurrentSettings() {
    // The user's file, or the administrator's default while the user has none; Save writes the
    // user's.
    const CommPortSettingsRead read =
        ReadCommPortSettings(CommSettingsReadPath(mShell.Link().ProgramDir()));
    // Both maps start out equal; edits change mDevices alone, and SaveDevices compares against the
    // other. They must be loaded before the number is set, because setText runs
    // ShowDeviceOfNumber, which looks the device up in mDevices.
    mSavedDevices = mDevices = UserPortDevices(mShell.Link().ProgramDir());
    txtCommPort->setText(QString::number(read.settings.port));
    // A speed other than 19200 selects 9600, so one button is checked whatever the file held.
    optPortSpeed[read.settings.speed == 19200 ? 1 : 0]->setChecked(true);
    // The fields are already filled from read.settings when a read problem is told.
    if (read.problem)
        mShell.UserPrompts().Tell(ErrorMessageText(read.problem->number, read.problem->description),
                                  QStringLiteral("SetupComm CurrentSettings"),
                                  PromptIcon::Information);
}

// Runs on each change of the number, on each device edit and on each timer tick, so it touches the
// labels just when their text differs.
void frmSetupComm::ShowPortDevices() {
    const QList<PortDeviceInfo> ports = ListPortDevices(mDevices);
    QString device;
    // The list is indexed from the first port number: that number is entry 0, the next one entry
    // 1. The validity check keeps the index in range; with an invalid number the device label is
    // left empty.
    if (PortFieldValid(txtCommPort->text()))
        device = DeviceLabelText(ports[PortFieldValue(txtCommPort->text()) - kFirstPortNumber]);
    const QString present = PresentPortsText(ports);
    // The joined text contains at least the line break, so the first call differs from the empty
    // mShownDevices and fills the labels.
    if (device + u'\n' + present == mShownDevices)
        return;
    mShownDevices = device + u'\n' + present;
    lblPortDevice->setText(device);
    lblPortsPresent->setText(present);
}

bool frmSetupComm::CheckPortField() {
    if (PortFieldValid(txtCommPort->text()))
        return true;
    mShell.UserPrompts().Tell(PortFieldMessage(), QStringLiteral("Comm Port"),
                              PromptIcon::Information);
    txtCommPort->setFocus();
    SelectText(*txtCommPort);
    return false;
}

// Leaving the port field checks it, unless the focus goes to Save (which checks it itself) or
// Cancel (which keeps nothing), or out of the window.
void frmSetupComm::FocusChanged(QWidget* old, QWidget* now) {
    // A null widget means that the focus left the application, and a widget outside this window
    // may be a message box; neither is a move to another field.
    if (old != txtCommPort || now == nullptr || now == cmdSave || now == cmdCancel ||
        !isAncestorOf(now))
        return;
    // Put off to the event loop, so that the message does not open in the middle of the focus
    // change. With this as context the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) // not after a Cancel that came first
            CheckPortField();
    });
}

// Up and Down in the port field step it as the spinner's arrows do.
bool frmSetupComm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtCommPort && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            updCommPort->StepBy(key == Qt::Key_Up ? 1 : -1);
            // The key is used up here; the line edit does not get it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmSetupComm::Save() {
    RSComm& link = mShell.Link();
    // The checks run from left to right and stop at the first refusal, so one message appears at
    // most. Nothing has been closed or written at this point.
    if (link.Busy() || !CheckPortField() || !CheckDeviceField())
        return;
    // The link is closed before the first file is written and stays closed if a write fails.
    link.CloseRSComm();
    const CommPortSettings settings{PortFieldValue(txtCommPort->text()),
                                    optPortSpeed[1]->isChecked() ? 19200 : 9600};
    // A failed write ends Save with the window open, so the user can try again. Files written
    // before the failing one keep their new contents.
    if (const auto problem = WriteCommPortSettings(link.CommSettingsFile(), settings)) {
        Failed(*problem);
        return;
    }
    // SaveDevices tells its own failure, so there is no message here.
    if (!SaveDevices())
        return;
    for (const QString& folder : DevelopmentSystemFolders(link.ProgramDir()))
        if (const auto problem = WriteKaldexPortFile(folder, settings.port)) {
            Failed(*problem);
            return;
        }
    // A tool that was offline when the window opened stays offline.
    if (!mWasOnline) {
        accept();
        return;
    }
    // SetCommMode acts on the flag, so the flag is set first. It is read again afterwards: the
    // window closes if the link is still online and otherwise stays open for another choice.
    link.OnlineMode = true;
    mShell.SetCommMode();
    if (link.OnlineMode)
        accept();
}

void frmSetupComm::Failed(const SettingsFileProblem& problem) {
    // The link stays closed; the main window shows so before the message.
    if (mWasOnline)
        mShell.SetCommMode();
    mShell.UserPrompts().Tell(ErrorMessageText(problem.number, problem.description),
                              QStringLiteral("SetupComm"), PromptIcon::Information);
}

} // namespace quarvelta

namespace quarvelta {
namespace {

const QString kFindBoard = QStringLiteral("Find Board");

// What each present port answered, under the boards found.
QString FindingsText(const DetectionResult& result) {
    const QList<PortFinding> boards = result.Boards();
    QString bf = BoardsFoundText(boards);
    // Makes a sentence of the text: "no board" would become "No board.".
    QStringList lines{bf.left(1).toUpper() + bf.mid(1) + u'.'};
    if (boards.size() == 1)
        lines << QStringLiteral("Its port and speed are filled in; Save keeps them.");
    // Absent ports get no line. A finding of several lines is joined with semicolons, so that each
    // present port takes one line.
    for (const PortFinding& f : result.ports)
        if (f.present)
            lines << QStringLiteral("Port %1 (%2): ").arg(QString::number(f.number), f.device) +
                         FindingText(f).split(u'\n').join(QStringLiteral("; "));
    return lines.join(u'\n');
}

} // namespace

// Writes no settings. Save is what keeps a port and speed filled in here.
void frmSetupComm::FindBoard() {
    RSComm& link = mShell.Link();
    if (link.Busy())
        return;
    QString question;
    if (link.OnlineMode)
        question = QStringLiteral("The link to the board on port %1 is closed first.\r\r")
                       .arg(link.PortNumber());
    question += QStringLiteral(
        "Find Board sends the attention byte (FF) to every serial port present on this "
        "computer and every network port given here, at 9600 and at 19200 bit/s, and waits "
        "for the board's answer: a device other than the board on one of those ports receives "
        "that byte too. Ports that another program is using are left alone.\r\rFind the "
        "board?");
    if (mShell.UserPrompts().Ask(question, kFindBoard, PromptIcon::Question,
                                 PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    if (link.OnlineMode) {
        // The ports are probed with the link closed, so that the port it had is probed too;
        // Save reconnects, as after any change made while online.
        link.OnlineMode = false;
        mShell.SetCommMode();
    }
    // The device map goes in as edited, so a device typed a moment ago can be tried before it is
    // saved.
    DetectionOptions options;
    options.ports = mProbePorts;
    options.devices = mDevices;         // as shown, saved or not
    options.observer = link.Observer(); // the monitor and the trace see the probes
    SteadyClock clock;
    // Each override cursor needs its own restore, so no return may come between this call and the
    // one after the detection.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DetectionResult result =
        DetectBoards(mShell.UserPrompts(), clock, link.ProgramDir(), options);
    QApplication::restoreOverrideCursor();
    const QList<PortFinding> boards = result.Boards();
    // With no board, or with several, there is no single choice to fill in and the fields stay as
    // they were. Setting the number also updates the device field and labels through textChanged.
    if (boards.size() == 1) {
        txtCommPort->setText(QString::number(boards.first().number));
        optPortSpeed[boards.first().speed == 19200 ? 1 : 0]->setChecked(true);
    }
    lblFindBoard->setText(FindingsText(result));
    lblFindBoard->show();
    // The result label has just appeared and may hold many lines, so the window is sized again.
    adjustSize();
}

} // namespace quarvelta
