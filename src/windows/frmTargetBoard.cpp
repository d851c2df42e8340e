/*
 * Shows a target board's fault codes, program identity, network address and clock on four tabs,
 * and writes changed fields back over the link. BeginPass takes the link online once when the
 * window starts refreshing, and going online starts a first pass that reads the faults and then
 * the identity, one step at a time through a StepRunner. While that pass or a fault reset runs,
 * the regular refresh of the address and clock fields is held, so the two do not mix on the link.
 * The phase in mPhase decides which step function runs next, and each way out of a pass must set
 * it to Idle and release the refresh. Prepare has to run before the window is shown, since it sets
 * the board rules that decide which fields are visible and usable.
 */
#include "windows/frmTargetBoard.h"

#include "data/modUtility.h"
#include "link/BoardTables.h"
#include "link/ErrorMessage.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "ui/StepRunner.h"
#include "ui/uiControlNames.h"
#include "ui/uiUtility.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quarvelta {
namespace {

// Stands in the fault boxes while the window is offline.
constexpr const char* kNoBoard = "Cannot Communicate with Target Board.";

QLabel* Label(const QString& caption, QWidget* parent, const QString& name = {}) {
    auto* l = new QLabel(caption, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    // Keeps Ok the default button when one of these buttons gets the focus.
    b->setAutoDefault(false);
    return b;
}

QPlainTextEdit* DescriptionBox(int k, int lines, QWidget* parent) {
    auto* t = new QPlainTextEdit(parent);
    t->setObjectName(Indexed("txtTargetBoard", k));
    t->setReadOnly(true);
    // Tab moves on to the next control, so the keyboard user is not caught in a read-only box.
    t->setTabChangesFocus(true);
    // Room for the given number of text lines, plus 12 pixels for what surrounds the text.
    t->setFixedHeight(t->fontMetrics().lineSpacing() * lines + 12);
    return t;
}

} // namespace

// The step function captures this window but runs only after mFirstPass is started, when the
// widgets it fills exist.
frmTargetBoard::frmTargetBoard(ShellContext& shell, QWidget* parent)
    : RefreshingDialog(shell, parent),
      mFirstPass(new StepRunner(shell.Link(), *this, [this] { return FirstPassStep(); })) {
    setObjectName(QStringLiteral("frmTargetBoard"));
    setWindowTitle(QStringLiteral("Target Board Interface"));
    // A fixed single border with no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // Made before the field binding, which takes it by reference.
    cmdDefault = MakeFocusSink(*this);
    // Must exist before the pages are built, because AddField binds each entry field to it.
    mFields = new EntryFieldBinding(*this, *this, shell.UserPrompts(), *cmdDefault);

    tabTargetBoard = new QTabWidget(this);
    tabTargetBoard->setObjectName(QStringLiteral("tabTargetBoard"));
    // All four tabs in view: Tab goes from the tab bar straight into the page.
    tabTargetBoard->setUsesScrollButtons(false);
    // The double ampersand shows as a single one. The last tab uses E as its shortcut, since S
    // belongs to the tab before it.
    constexpr const char* kTabs[] = {"&Fault Codes / Status", "&Program Ident/Revision",
                                     "&Set Network Address", "S&et Time && Date"};
    for (int k = 0; k < 4; ++k) {
        auto* page = new QWidget(tabTargetBoard);
        page->setObjectName(Indexed("fraTargetBoard", k));
        fraTargetBoard[size_t(k)] = page;
        tabTargetBoard->addTab(page, QLatin1String(kTabs[k]));
    }
    BuildFaultPage(*fraTargetBoard[0]);
    BuildIdentPage(*fraTargetBoard[1]);
    BuildAddressPage(*fraTargetBoard[2]);
    BuildClockPage(*fraTargetBoard[3]);

    cmdGoOnline = Button("&Go Online", "cmdGoOnline", this);
    cmdOk = Button("&Ok", "cmdOk", this);
    cmdOk->setDefault(true);
    connect(cmdGoOnline, &QPushButton::clicked, this, &frmTargetBoard::GoOnline);
    // The refresh is stopped before the dialog closes, so no further pass starts on a window that
    // is going away.
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        Refresh().Stop();
        accept();
    });
    // Covers the ways of closing that do not go through Ok, such as Esc, which ends in reject.
    // After Ok, Stop is thus called a second time.
    connect(this, &QDialog::finished, this, [this] { Refresh().Stop(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdGoOnline);
    buttons->addWidget(cmdOk);
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize); // a fixed border: not resizable
    column->addWidget(tabTargetBoard);
    column->addLayout(buttons);
}

// --- Pages ---

void frmTargetBoard::BuildFaultPage(QWidget& page) {
    // The captions stand in the order of the fault item numbers, and the same number indexes
    // lblTargetBoard and txtTargetBoard. Changing the order of the items means changing the
    // captions with them.
    fraDescription[0] = new QGroupBox(QStringLiteral("Internal Fault Code:"), &page);
    fraDescription[1] = new QGroupBox(QStringLiteral("Communications Network Error Codes:"), &page);
    constexpr const char* kCaptions[kFaultItemCount] = {
        "Current Fault:",     "Last Fault:",         "CO-CPU Slot:",
        "Corrective Action:", "Current Comm Error:", "Last Comm Error:"};
    auto* faults = new QGridLayout(fraDescription[0]);
    auto* comm = new QGridLayout(fraDescription[1]);
    for (int k = 0; k < kFaultItemCount; ++k) {
        // Items below kCurrentCommError go to the upper group, the others to the lower one, where
        // the rows start again at 0: the item right after kCurrentCommError lands in row 1.
        QGroupBox* group = k < kCurrentCommError ? fraDescription[0] : fraDescription[1];
        QGridLayout* grid = k < kCurrentCommError ? faults : comm;
        const int row = k < kCurrentCommError ? k : k - kCurrentCommError;
        lblTargetBoard[size_t(k)] =
            Label(QLatin1String(kCaptions[k]), group, Indexed("lblTargetBoard", k));
        grid->addWidget(lblTargetBoard[size_t(k)], row, 0, Qt::AlignTop);
        // The slot item is a label alone and has no text box. ShowFaultTab therefore tests for a
        // box before writing, and PrepareOffline leaves this item out.
        if (k == kCoCpuSlot)
            continue;
        // The corrective action is the long text and gets four lines; the other boxes get one.
        txtTargetBoard[size_t(k)] = DescriptionBox(k, k == kActionFault ? 4 : 1, group);
        grid->addWidget(txtTargetBoard[size_t(k)], row, 1);
    }
    cmdResetFaults = Button("&Reset Faults", "cmdResetFaults", &page);
    connect(cmdResetFaults, &QPushButton::clicked, this, &frmTargetBoard::ResetFaults);
    auto* column = new QVBoxLayout(&page);
    column->addWidget(fraDescription[0]);
    column->addWidget(fraDescription[1]);
    column->addWidget(cmdResetFaults, 0, Qt::AlignRight);
    column->addStretch(1);
}

void frmTargetBoard::BuildIdentPage(QWidget& page) {
    // The numbering runs against the layout: frame 3 is the board's and stands on top, frame 2 is
    // the disk's and stands below.
    fraDescription[3] = new QGroupBox(QStringLiteral("In Target Board:"), &page);
    fraDescription[2] = new QGroupBox(QStringLiteral("On Disk:"), &page);
    // Both groups share the first three captions, so index 0 is the name, 1 the revision and 2 the
    // checksum in both label arrays. The last two rows exist for the file on disk alone.
    constexpr const char* kRows[] = {
        "Name:", "Revision:", "Checksum:", "Target Board:", "Rev Date:"};
    auto* inBoard = new QGridLayout(fraDescription[3]);
    for (int n = 0; n < 3; ++n) {
        inBoard->addWidget(Label(QLatin1String(kRows[n]), fraDescription[3]), n, 0);
        lblRevIdentInPLC[size_t(n)] =
            Label(QStringLiteral("-"), fraDescription[3], Indexed("lblRevIdentInPLC", n));
        inBoard->addWidget(lblRevIdentInPLC[size_t(n)], n, 1);
    }
    auto* onDisk = new QGridLayout(fraDescription[2]);
    for (int n = 0; n < 5; ++n) {
        onDisk->addWidget(Label(QLatin1String(kRows[n]), fraDescription[2]), n, 0);
        lblRevIdentOnDisk[size_t(n)] =
            Label(QStringLiteral("-"), fraDescription[2], Indexed("lblRevIdentOnDisk", n));
        onDisk->addWidget(lblRevIdentOnDisk[size_t(n)], n, 1);
    }
    inBoard->setColumnStretch(1, 1);
    onDisk->setColumnStretch(1, 1);
    auto* column = new QVBoxLayout(&page);
    column->addWidget(fraDescription[3]);
    column->addWidget(fraDescription[2]);
    column->addStretch(1);
}

// Makes the label, text box and spinner of one field, with the limits from the field table, and
// files them under the same index. The caller places them in its grid, using the text box's parent
// widget for the entry.
void frmTargetBoard::AddField(QWidget& parent, int i) {
    const TargetField& f = TargetFieldOf(i);
    lblSetupDesc[size_t(i)] = Label(QLatin1String(f.caption), &parent, Indexed("lblSetupDesc", i));
    const EntryFieldWidgets w =
        MakeEntryField(parent, QStringLiteral("Setup"), i, f.minimum, f.maximum);
    w.row->setFixedWidth(60);
    // A shortcut letter in the caption leads to the text box.
    lblSetupDesc[size_t(i)]->setBuddy(w.text);
    mFields->Bind(*w.text, *w.spinner,
                  EntryFieldOptions(QStringLiteral("Set-up") + QLatin1String(f.caption)));
    txtSetup[size_t(i)] = w.text;
    updSetup[size_t(i)] = w.spinner;
}

void frmTargetBoard::BuildAddressPage(QWidget& page) {
    fraDescription[4] = new QGroupBox(QStringLiteral("Target Board Network Address:"), &page);
    auto* grid = new QGridLayout(fraDescription[4]);
    for (int i = 0; i < kFirstClockField; ++i) {
        AddField(*fraDescription[4], i);
        grid->addWidget(lblSetupDesc[size_t(i)], i, 0);
        grid->addWidget(txtSetup[size_t(i)]->parentWidget(), i, 1);
    }
    lblNetworkAddComment = Label({}, fraDescription[4], QStringLiteral("lblNetworkAddComment"));
    lblNetworkAddComment->setWordWrap(true);
    // The comment has a fixed place in row 2, so the fields before kFirstClockField may take no
    // more than rows 0 and 1.
    grid->addWidget(lblNetworkAddComment, 2, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    auto* column = new QVBoxLayout(&page);
    column->addWidget(fraDescription[4]);
    column->addStretch(1);
}

void frmTargetBoard::BuildClockPage(QWidget& page) {
    auto* grid = new QGridLayout(&page);
    lblTargetBoardTime =
        Label(QStringLiteral("Target Board Time:"), &page, QStringLiteral("lblTargetBoardTime"));
    lblTargetBoardDate =
        Label(QStringLiteral("Target Board Date:"), &page, QStringLiteral("lblTargetBoardDate"));
    lblCurrTime = Label(QStringLiteral("XX : XX : XX"), &page, QStringLiteral("lblCurrTime"));
    lblCurrDate = Label(QStringLiteral("XX - XX - XX"), &page, QStringLiteral("lblCurrDate"));
    cmdSetToCurrTime = Button("Set to Current &Time", "cmdSetToCurrTime", &page);
    cmdSetToCurrDate = Button("Set to Current &Date", "cmdSetToCurrDate", &page);
    connect(cmdSetToCurrTime, &QPushButton::clicked, this, &frmTargetBoard::SetToCurrentTime);
    connect(cmdSetToCurrDate, &QPushButton::clicked, this, &frmTargetBoard::SetToCurrentDate);
    // Time: caption row 0, fields row 1, current time row 2; the date likewise below.
    for (int block = 0; block < 2; ++block) {
        // The time block starts at row 0 and the date block at row 3, which leaves row 6 for the
        // note.
        const int top = block * 3;
        grid->addWidget(block == 0 ? lblTargetBoardTime : lblTargetBoardDate, top + 1, 0);
        for (int c = 0; c < 3; ++c) {
            // The clock fields are numbered straight through, three for the time and then three
            // for the date: block 1, column 2 is kFirstClockField + 5. The field table has to keep
            // this order.
            const int i = kFirstClockField + block * 3 + c;
            AddField(page, i);
            grid->addWidget(lblSetupDesc[size_t(i)], top, 1 + c, Qt::AlignHCenter);
            grid->addWidget(txtSetup[size_t(i)]->parentWidget(), top + 1, 1 + c);
        }
        grid->addWidget(block == 0 ? cmdSetToCurrTime : cmdSetToCurrDate, top + 1, 4);
        grid->addWidget(
            Label(block == 0 ? QStringLiteral("Current Time:") : QStringLiteral("Current Date:"),
                  &page),
            top + 2, 0);
        grid->addWidget(block == 0 ? lblCurrTime : lblCurrDate, top + 2, 1, 1, 3);
    }
    auto* note = new QLabel(QStringLiteral("Only the T2930 Display Module and the P6136 "
                                           "Communications CO-CPU board are equipped with real "
                                           "time clocks."),
                            &page);
    note->setObjectName(QStringLiteral("lblTimeDateNote(1)"));
    note->setWordWrap(true);
    grid->addWidget(Label(QStringLiteral("Note:"), &page), 6, 0, Qt::AlignTop);
    grid->addWidget(note, 6, 1, 1, 4);
    // An empty last row takes up the spare height, so the rows above stay together.
    grid->setRowStretch(7, 1);
}

// --- InitializeForm ---

bool frmTargetBoard::InitializeForm(ShellContext& shell, const QString& programFilePath,
                                    QWidget* parent) {
    // The window lives on the stack for as long as RunModal lasts. If Prepare fails it has already
    // told the reason, and the window is not shown.
    frmTargetBoard window(shell, parent);
    if (!window.Prepare(programFilePath))
        return false;
    shell.RunModal(window);
    return true;
}

// Fills in what is known without the board: the program file's identity and the rules for its
// board type. It returns false before touching any control if the file cannot be read.
bool frmTargetBoard::Prepare(const QString& programFilePath) {
    const DiskIdentRead read = ReadDiskIdent(programFilePath);
    if (read.error) {
        Shell().UserPrompts().Tell(ErrorMessageText(read.error->number, read.error->description),
                                   QString::fromLatin1(kInitializeFormTitle),
                                   PromptIcon::Information);
        return false;
    }
    mDisk = read.ident;
    mBoardCode = ProgramFileCode(programFilePath);
    // The rules decide whether the slot label, the second address and the clock rows can be used.
    // StartFirstPass reads them again each time the link comes up.
    mRules = RulesOfBoard(mBoardCode);

    lblNetworkAddComment->setText(
        QStringLiteral("Each P6100 board connected to the P6100 Network must be assigned a unique "
                       "network address between 1 and 32.\r\n\r\nSystem function sfunc19(); "
                       "configures the P7330 serial communication for the R2600 processor."));
    // Hidden while the window brings the link up by itself; PrepareOffline shows it when a manual
    // attempt makes sense.
    cmdGoOnline->hide();
    lblTargetBoard[kCoCpuSlot]->setVisible(mRules.slotShown);
    // A field hidden here stays out of use: the online and offline code passes over it by asking
    // whether its label is hidden.
    ShowField(0, true);
    ShowField(1, mRules.secondAddress);
    if (mRules.secondAddress)
        txtSetup[1]->clear();
    // A dash stands in each clock field until the board's value has been read.
    for (int i = kFirstClockField; i < kTargetFieldCount; ++i) {
        txtSetup[size_t(i)]->setText(QStringLiteral("-"));
        EnableField(i, mRules.clockUsable);
    }
    EnableClockRows(mRules.clockUsable);

    // The indexes follow the caption rows of BuildIdentPage.
    lblRevIdentOnDisk[0]->setText(mDisk.name);
    lblRevIdentOnDisk[1]->setText(QString::number(mDisk.revision));
    lblRevIdentOnDisk[2]->setText(QString::number(mDisk.checksum));
    lblRevIdentOnDisk[3]->setText(BoardTypeName(mBoardCode));
    lblRevIdentOnDisk[4]->setText(HexFileDate(mDisk.hexFile));
    return true;
}

// --- Controls ---

void frmTargetBoard::ShowField(int i, bool shown) {
    lblSetupDesc[size_t(i)]->setVisible(shown);
    txtSetup[size_t(i)]->parentWidget()->setVisible(shown);
}

// Switches the whole field, so that the spinner cannot change a value whose text box is greyed.
void frmTargetBoard::EnableField(int i, bool enabled) {
    lblSetupDesc[size_t(i)]->setEnabled(enabled);
    txtSetup[size_t(i)]->setEnabled(enabled);
    updSetup[size_t(i)]->setEnabled(enabled);
}

void frmTargetBoard::EnableClockRows(bool enabled) {
    lblTargetBoardTime->setEnabled(enabled);
    lblTargetBoardDate->setEnabled(enabled);
    cmdSetToCurrTime->setEnabled(enabled);
    cmdSetToCurrDate->setEnabled(enabled);
}

void frmTargetBoard::ShowClock() {
    const QDateTime now = mNow();
    // Passes can come more often than once a second; the labels are rewritten just when the second
    // has changed.
    if (now.time().second() == mLastSecond)
        return;
    mLastSecond = now.time().second();
    lblCurrTime->setText(CurrentTimeText(now));
    lblCurrDate->setText(CurrentDateText(now));
}

// --- Refresh cycle ---

void frmTargetBoard::BeginPass() {
    // Done on the first pass alone. If the link is lost later, the window does not reconnect by
    // itself; that is left to the Go Online button.
    if (!mWentOnline) {
        // The window brings the link online by itself when it opens.
        mWentOnline = true;
        CenterForm(*this);
        GoOnline();
    }
    ShowClock();
}

void frmTargetBoard::GoOnline() {
    RSComm& link = Shell().Link();
    // Nothing to do when already online, and an exchange in progress is not disturbed.
    if (link.OnlineMode || link.Busy())
        return;
    // An error left from an earlier connection must be cleared first, as the refresh and the
    // identity steps do no reading while it is set.
    link.CommError = false;
    link.OnlineMode = true;
    Shell().SetCommMode();
}

void frmTargetBoard::PrepareOnline() {
    // A new online period may tell a fault file error again.
    mFaultErrorShown = false;
    StartFirstPass();
}

void frmTargetBoard::PrepareOffline() {
    cmdGoOnline->show();
    cmdResetFaults->setEnabled(false);
    // Index 2 is missing because the slot item has no text box.
    for (int k : {0, 1, 3, 4, 5})
        txtTargetBoard[size_t(k)]->setPlainText(QLatin1String(kNoBoard));
    // The identity last read stays visible but greyed, which marks it as not current.
    for (QLabel* l : lblRevIdentInPLC)
        l->setEnabled(false);
    // isHidden reports whether the field itself was hidden. isVisible would also be false for
    // fields on a tab that is not in front, and those would then be passed over.
    for (int i = 0; i < kTargetFieldCount; ++i)
        if (!lblSetupDesc[size_t(i)]->isHidden())
            EnableField(i, false);
    EnableClockRows(false);
}

// Reads one field per call, with the step number as the field index. It returns false on a
// communication error and true otherwise, even when this field brought no value.
bool frmTargetBoard::RefreshOnlineStep(int step) {
    RSComm& link = Shell().Link();
    mDataRead = link.RSRead(QLatin1String(TargetFieldOf(step).address));
    if (link.CommError)
        return false;
    if (link.LastResult() != LinkResult::Ok)
        return true; // not read (its answer was lost): the field keeps what it showed
    QLineEdit& field = *txtSetup[size_t(step)];
    // The address fields depend on being shown, the clock fields on being enabled, which the board
    // rules decide. A board without a usable clock thus keeps its dashes.
    const bool writable =
        step < kFirstClockField ? !field.parentWidget()->isHidden() : field.isEnabled();
    // A field the user is typing in is left alone, so the board's value does not overwrite an
    // unfinished entry.
    if (writable && !mFields->State().Editing(step))
        field.setText(TwoDigitText(mDataRead));
    return true;
}

// --- First pass ---

bool frmTargetBoard::FirstPassRunning() const {
    return mPhase != Phase::Idle;
}

void frmTargetBoard::HoldCycle(bool hold) {
    // Pause and Resume are called only on a change, so repeated holds do not add up. After a fault
    // reset StartFirstPass holds again without effect, and the single release in EndFirstPass is
    // enough.
    if (hold == mCycleHeld)
        return;
    mCycleHeld = hold;
    if (hold)
        Refresh().Pause();
    else
        Refresh().Resume();
}

// Runs when the link comes up and again after a fault reset, so that the window shows the board's
// state after the reset.
void frmTargetBoard::StartFirstPass() {
    // Stays off until the fault pass reports that a reset is possible; see ShowFaultTab.
    cmdResetFaults->setEnabled(false);
    for (QLabel* l : lblRevIdentInPLC)
        l->setEnabled(true);
    // Enables each field that is shown, which includes the clock fields; the next step takes those
    // back if the board's clock cannot be used.
    for (int i = 0; i < kTargetFieldCount; ++i)
        if (!lblSetupDesc[size_t(i)]->isHidden())
            EnableField(i, true);
    if (!mRules.clockUsable)
        for (int i = kFirstClockField; i < kTargetFieldCount; ++i)
            EnableField(i, false);
    EnableClockRows(mRules.clockUsable);

    // Builds a fresh pass in place of any earlier one. It is told whether the slot label is shown.
    mFaultPass.emplace(Shell().Link(), !lblTargetBoard[kCoCpuSlot]->isHidden());
    mPhase = Phase::Faults;
    // The refresh is held before the runner starts, so that the two do not read in turns.
    HoldCycle(true);
    mFirstPass->Start();
}

// Does one piece of work per call: Now asks for another call, Stop ends the run. The phases go
// from Reset, if a reset was asked for, to Faults, then Ident, then Idle.
StepRunner::Next frmTargetBoard::FirstPassStep() {
    switch (mPhase) {
    case Phase::Reset:
        return ResetStep();
    case Phase::Faults:
        return FaultStep();
    case Phase::Ident:
        return IdentStep();
    case Phase::Idle:
        break;
    }
    return StepRunner::Next::Stop;
}

StepRunner::Next frmTargetBoard::ResetStep() {
    switch (mReset->Next()) {
    case FaultReset::Step::Continue:
        return StepRunner::Next::Now;
    case FaultReset::Step::Written:
        // The finished reset is dropped before the new pass begins, and a fault file error may be
        // told once more.
        mReset.reset();
        mFaultErrorShown = false;
        StartFirstPass();
        return StepRunner::Next::Now;
    case FaultReset::Step::Stopped:
        break;
    }
    // The reset gave up. The refresh must be released here, since EndFirstPass is not reached on
    // this path.
    mReset.reset();
    mPhase = Phase::Idle;
    HoldCycle(false);
    return StepRunner::Next::Stop;
}

StepRunner::Next frmTargetBoard::FaultStep() {
    const FaultStatusPass::Step step = mFaultPass->Next();
    // Shown after each step, so the texts appear as they are read and not all at the end.
    ShowFaultTab(mFaultPass->Tab());
    if (step == FaultStatusPass::Step::Continue)
        return StepRunner::Next::Now;
    // A failed fault pass does not end the first pass: the message is told, then the identity is
    // read as after a success.
    if (step == FaultStatusPass::Step::Failed && !mFaultErrorShown) {
        // Told once per online period: the file does not mend itself between two passes.
        mFaultErrorShown = true;
        TellFirstPassError(Shell().UserPrompts(), *mFaultPass->Error());
    }
    // Dropped only now, because the tab and the error shown above belong to it.
    mFaultPass.reset();
    mPhase = Phase::Ident;
    mIdentByte = 0;
    return StepRunner::Next::Now;
}

void frmTargetBoard::ShowFaultTab(const FaultTab& tab) {
    for (int k = 0; k < kFaultItemCount; ++k) {
        // Only captions and texts that the pass has set are changed; the others keep what they
        // show.
        if (tab.caption[size_t(k)])
            lblTargetBoard[size_t(k)]->setText(*tab.caption[size_t(k)]);
        if (tab.text[size_t(k)] && txtTargetBoard[size_t(k)] != nullptr)
            txtTargetBoard[size_t(k)]->setPlainText(*tab.text[size_t(k)]);
    }
    // This can only switch the button on. Switching it off is left to StartFirstPass, ResetFaults
    // and PrepareOffline.
    if (tab.resetEnabled)
        cmdResetFaults->setEnabled(true);
}

StepRunner::Next frmTargetBoard::IdentStep() {
    RSComm& link = Shell().Link();
    // While the link is busy the step is tried again without moving on, so no byte is skipped.
    if (link.Busy())
        return StepRunner::Next::Now;
    // Counted before the read, so a byte whose answer is lost is passed over and not asked for
    // again. After a communication error the remaining bytes are counted off without reading, and
    // the pass still comes to its end.
    const int n = mIdentByte++;
    if (!link.CommError) {
        const QString value = link.RSRead(IdentAddress(n));
        if (!link.CommError && link.LastResult() == LinkResult::Ok) {
            // A name shorter than eight characters is padded with zero bytes, which show nothing.
            const int code = int(std::clamp<qint64>(LeadingNumber(value), 0, 255));
            // A value of 65 adds the letter A, 0 adds nothing, and 300 would have been limited to
            // 255.
            const QString c = code == 0 ? QString() : QString(QChar(ushort(code)));
            // Byte 0 replaces the label, which removes the dash or the name from an earlier pass;
            // bytes 1 to 7 are appended to it. Byte 8 is the checksum and goes to label 2, and
            // what follows is the revision in label 1, so the order read is not the order shown.
            if (n == 0)
                lblRevIdentInPLC[0]->setText(c);
            else if (n < 8)
                lblRevIdentInPLC[0]->setText(lblRevIdentInPLC[0]->text() + c);
            else if (n == 8)
                lblRevIdentInPLC[2]->setText(value);
            else
                lblRevIdentInPLC[1]->setText(value);
        }
    }
    return mIdentByte < kIdentBytes ? StepRunner::Next::Now : EndFirstPass();
}

StepRunner::Next frmTargetBoard::EndFirstPass() {
    // After an error the button keeps its state, so it can still be there for another try.
    if (!Shell().Link().CommError)
        cmdGoOnline->hide();
    mPhase = Phase::Idle;
    HoldCycle(false);
    return StepRunner::Next::Stop;
}

void frmTargetBoard::ResetFaults() {
    // The running pass is tested first, so the question is not asked when the answer could not be
    // acted on.
    if (FirstPassRunning() || !ConfirmFaultReset(Shell().UserPrompts()))
        return;
    cmdResetFaults->setEnabled(false);
    // Offline there is no board to reset, and the button stays off until a later pass enables it.
    if (!Shell().Link().OnlineMode)
        return;
    mReset.emplace(Shell().Link());
    // The phase is set before the runner starts, because FirstPassStep chooses its work by it.
    // ResetStep leads on to a full first pass once the reset is written.
    mPhase = Phase::Reset;
    HoldCycle(true);
    mFirstPass->Start();
}

// --- Entries and the clock buttons ---

void frmTargetBoard::CommitEntry(int i, int32_t value) {
    RSComm& link = Shell().Link();
    // An entry made offline or after a communication error is not sent. The number goes out as
    // decimal text to the field's address.
    if (link.OnlineMode && !link.CommError)
        link.RSWrite(QLatin1String(TargetFieldOf(i).address), QString::number(value));
}

void frmTargetBoard::SpinnerChanged(int i) {
    mFields->State().CommitWithoutCheck(i);
}

void frmTargetBoard::SetToCurrentTime() {
    WriteClock(ClockSet::Time);
}

void frmTargetBoard::SetToCurrentDate() {
    WriteClock(ClockSet::Date);
}

void frmTargetBoard::WriteClock(ClockSet set) {
    RSComm& link = Shell().Link();
    // Checked once for all three writes; a click while the link is busy does nothing.
    if (!link.OnlineMode || link.Busy())
        return;
    // The clock is read afresh for each write.
    for (int n = 0; n < 3 && !link.CommError; ++n) {
        // ClockWrite gives the address and value of part n, from 0 to 2, of the time or the date.
        // An error on one part stops the loop, so the parts after it are not written.
        const auto [address, value] = ClockWrite(set, n, mNow());
        link.RSWrite(QLatin1String(address), value);
    }
    // Called even when an error ended the loop early.
    mFields->HoldRefresh();
}

} // namespace quarvelta
