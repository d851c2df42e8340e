/*
 * Lays out a group of captioned board values and two groups of sixteen slot bits, then fills them
 * from the link one address at a time. The constructor creates the labels once and keeps pointers
 * to them in arrays; later calls only change their text, colour and enabled state. Prepare puts
 * the window into its online or offline look. After that, each RefreshOnlineStep call reads one
 * entry of kIOAddress, and the step number decides which labels the answer goes to. The order of
 * that table, the Step values and the label arrays must therefore agree.
 */
#include "windows/frmDisplayIO.h"

#include "data/IOStates.h"
#include "link/RSComm.h"
#include "ui/uiControlNames.h"
#include "ui/uiUtility.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

namespace quarvelta {
namespace {

// Holds only the fixed text of a board row. The live reading goes to a second label that the
// constructor makes beside the caption.
struct BoardRow {
    const char* caption;
    const char* captionTip; // "" for none
    const char* valueTip;   // "" for none
};
// Entry i captions the label that step i fills, so reordering the rows here without reordering
// kIOAddress would put readings beside the wrong captions.
constexpr BoardRow kBoardRow[frmDisplayIO::kBoardRows] = {
    {"IN0:", "Spare", ""},
    {"IN1:", "Spare", ""},
    {"Analog Input 0:", "Spare", "W162"},
    {"Analog Input 1:", "Spare", "W164"},
    {"Analog Output 0:", "Spare", "B166"},
    {"Analog Output 1:", "Spare", "B167"},
    {"Resolver POS:", "", "W180"},
    // The RPM row reads W112 and has always named W182 in its tool tip.
    {"Resolver RPM:", "", "W182"},
    {"Resolver Period:", "", "W184"},
    {"Scale Factor:", "", "W186"},
    {"Offset:", "", "W188"},
};
// The rows after which a pair of separating lines is drawn (inputs, analog inputs, analog
// outputs, resolver values).
constexpr int kLinesAfter[] = {1, 3, 5};

// Indexed like the slot labels: entries 0 to 7 describe bits 0 to 7 of B100, and entries 8 to 15
// bits 0 to 7 of B131. Entry 8, for example, is the tip of the row captioned B131.0.
constexpr const char* kSlot00Tip[frmDisplayIO::kSlotRows] = {"Ductor Control - Auto",
                                                             "Ductor Control - Manual",
                                                             "Ductors Auto ON (from PLC)",
                                                             "Set Passcode (from PLC)",
                                                             "Alarm Reset",
                                                             "Set-up Enable",
                                                             "Spare",
                                                             "Spare",
                                                             "Ductor Feedback Sensor #1",
                                                             "Ductor Feedback Sensor #2",
                                                             "Ductor Feedback Sensor #3",
                                                             "Ductor Feedback Sensor #4",
                                                             "Ductor Feedback Sensor #5",
                                                             "Ductor Feedback Sensor #6",
                                                             "Ductor Feedback Sensor #7",
                                                             "Ductor Feedback Sensor #8"};

// Positions in kIOAddress. Steps 0 to 10 double as row indexes into lblr2630State, while the later
// ones need a branch of their own in RefreshOnlineStep.
enum Step { kF80 = 0, kF81 = 1, kLastValue = 10, kW170 = 11, kB100 = 12, kB131 = 13, kW110 = 14 };

// "(B100.0)    0:": four blanks before a one-digit bit number, two before a two-digit one
// (the slot numbers bits 8..15 as 10..17).
QString SlotCaption(const char* byte0, const char* byte1, int k) {
    // The bit restarts at 0 for the second byte, but the slot number does not. With k = 10 the bit
    // is 2, so B100 and B131 give "(B131.2)  12:".
    const int bit = k % 8;
    const QString number =
        k < 8 ? QStringLiteral("   %1").arg(bit) : QStringLiteral(" 1%1").arg(bit);
    return QStringLiteral("(%1.%2) %3:")
        .arg(QLatin1String(k < 8 ? byte0 : byte1))
        .arg(bit)
        .arg(number);
}

// The parent widget owns the label and deletes it, so the pointers kept in the member arrays are
// never deleted here.
QLabel* NamedLabel(QWidget& parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, &parent);
    label->setObjectName(name);
    return label;
}

// Even lines are sunken and odd ones raised. Lines are added in twos from index 0, so each pair
// starts with a sunken line.
QFrame* Line(QWidget& parent, int i) {
    auto* line = new QFrame(&parent);
    line->setObjectName(Indexed("Line1", i));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(i % 2 == 0 ? QFrame::Sunken : QFrame::Raised);
    return line;
}

} // namespace

frmDisplayIO::frmDisplayIO(ShellContext& shell, QWidget* parent) : RefreshingWindow(shell, parent) {
    setObjectName(QStringLiteral("frmDisplayIO"));
    setWindowTitle(QStringLiteral("I/O Status"));
    MakeFocusSink(*this);

    // Index 0 is the board and 1 and 2 are the slots, which is why the slot loop below uses slot +
    // 1.
    const char* frameCaption[3] = {"R2600", "Slot0-0", "Slot0-1"};
    for (int f = 0; f < 3; ++f) {
        fraBMIO[size_t(f)] = new QGroupBox(QLatin1String(frameCaption[f]), this);
        fraBMIO[size_t(f)]->setObjectName(Indexed("fraBMIO", f));
    }

    auto* board = new QGridLayout(fraBMIO[0]);
    // The grid row and the line number run apart from i because separators take up grid rows too.
    // Entries 0 and 1 use rows 0 and 1, their lines rows 2 and 3, so entry 2 lands in row 4.
    int row = 0, line = 0;
    for (int i = 0; i < kBoardRows; ++i) {
        const BoardRow& r = kBoardRow[i];
        QLabel* caption = NamedLabel(*fraBMIO[0], Indexed("lblr2630", i), QLatin1String(r.caption));
        caption->setToolTip(QLatin1String(r.captionTip));
        QLabel* value = NamedLabel(*fraBMIO[0], Indexed("lblr2630State", i), QStringLiteral("-"));
        value->setToolTip(QLatin1String(r.valueTip));
        value->setMinimumWidth(60);
        board->addWidget(caption, row, 0);
        board->addWidget(value, row, 1);
        ++row;
        lblr2630[size_t(i)] = caption;
        lblr2630State[size_t(i)] = value;
        for (int after : kLinesAfter)
            if (after == i) {
                for (int pair = 0; pair < 2; ++pair)
                    board->addWidget(Line(*fraBMIO[0], line++), row++, 0, 1, 2);
            }
    }
    // By now row is 17, one past the last label. Stretching that empty row takes up spare height
    // and keeps the labels together at the top.
    board->setRowStretch(row, 1);

    for (int slot = 0; slot < 2; ++slot) {
        auto* grid = new QGridLayout(fraBMIO[size_t(slot + 1)]);
        for (int k = 0; k < kSlotRows; ++k) {
            QWidget& frame = *fraBMIO[size_t(slot + 1)];
            QLabel* caption;
            QLabel* state;
            if (slot == 0) {
                caption =
                    NamedLabel(frame, Indexed("lblSlot00", k), SlotCaption("B100", "B131", k));
                caption->setToolTip(QLatin1String(kSlot00Tip[k]));
                state = NamedLabel(frame, Indexed("lblSlot00State", k), QStringLiteral("-"));
                lblSlot00[size_t(k)] = caption;
                lblSlot00State[size_t(k)] = state;
            } else {
                caption =
                    NamedLabel(frame, Indexed("lblSlot01", k), SlotCaption("B110", "B111", k));
                // Both halves count from 1: k = 0 gives solenoid #1, k = 8 gives fault #1 and k =
                // 15 gives fault #8.
                caption->setToolTip(k < 8 ? QStringLiteral("Ductor Solenoid #%1").arg(k + 1)
                                          : QStringLiteral("Ductor Feedback Fault #%1").arg(k - 7));
                state = NamedLabel(frame, Indexed("lblSlot01State", k), QStringLiteral("-"));
                lblSlot01[size_t(k)] = caption;
                lblSlot01State[size_t(k)] = state;
            }
            state->setMinimumWidth(40);
            grid->addWidget(caption, k, 0);
            grid->addWidget(state, k, 1);
        }
        grid->setRowStretch(kSlotRows, 1);
    }

    auto* page = new QHBoxLayout(this);
    for (QGroupBox* f : fraBMIO)
        page->addWidget(f, 0, Qt::AlignTop);
    page->addStretch(1);
}

void frmDisplayIO::ShowState(QLabel& label, bool on) {
    // Works on a copy of the label's own palette, so that only the text colour changes: blue for
    // on, dark red for off.
    QPalette p = label.palette();
    p.setColor(QPalette::WindowText, on ? QColor(0, 0, 255) : QColor(192, 0, 0));
    label.setPalette(p);
    label.setText(on ? QStringLiteral("ON") : QStringLiteral("off"));
}

// Shared by both modes. Readings go back to "-" even when going online, so nothing from an earlier
// session passes for a fresh value before its step has run.
void frmDisplayIO::Prepare(bool enabled) {
    for (QGroupBox* f : fraBMIO)
        f->setEnabled(enabled);
    for (int i = 0; i < kBoardRows; ++i) {
        lblr2630[size_t(i)]->setEnabled(enabled);
        lblr2630State[size_t(i)]->setEnabled(enabled);
        lblr2630State[size_t(i)]->setText(QStringLiteral("-"));
    }
    for (int k = 0; k < kSlotRows; ++k) {
        for (QLabel* label : {lblSlot00[size_t(k)], lblSlot00State[size_t(k)], lblSlot01[size_t(k)],
                              lblSlot01State[size_t(k)]})
            label->setEnabled(enabled);
        // The slot states also get their colour reset; otherwise a dash would stay red on a label
        // that last showed "off".
        for (QLabel* state : {lblSlot00State[size_t(k)], lblSlot01State[size_t(k)]}) {
            QPalette p = state->palette();
            p.setColor(QPalette::WindowText, QColor(0, 0, 255));
            state->setPalette(p);
            state->setText(QStringLiteral("-"));
        }
    }
}

int frmDisplayIO::OnlineStepCount() {
    // The address table sets the length of a pass. An address added at its end would be read, but
    // shown only once RefreshOnlineStep has a branch for it.
    return int(kIOAddress.size());
}

bool frmDisplayIO::RefreshOnlineStep(int step) {
    RSComm& link = Shell().Link();
    // Stored before the checks, so DataRead() gives whatever the latest read returned, even if no
    // label was updated from it.
    mDataRead = link.RSRead(QLatin1String(kIOAddress[size_t(step)]));
    // Returning false reports a communication error to the caller. An answer that is merely not Ok
    // returns true instead, so the two cases must stay separate.
    if (link.CommError)
        return false;
    if (link.LastResult() != LinkResult::Ok)
        return true; // not read (its answer was lost): the field keeps what it showed
    // The order of the tests matters: steps 0 and 1 are also below kLastValue, and without this
    // first branch their raw text would be shown in place of ON or off.
    if (step == kF80 || step == kF81)
        ShowState(*lblr2630State[size_t(step)], InputOn(mDataRead));
    else if (step <= kLastValue)
        lblr2630State[size_t(step)]->setText(mDataRead);
    else if (step == kB100 || step == kB131)
        for (int b = 0; b < 8; ++b)
            ShowState(*lblSlot00State[size_t((step == kB131 ? 8 : 0) + b)], BitOf(mDataRead, b));
    else if (step == kW110)
        for (int b = 0; b < 16; ++b)
            ShowState(*lblSlot01State[size_t(b)], BitOf(mDataRead, b));
    // W170 is read in every pass and shown nowhere.
    return true;
}

} // namespace quarvelta
