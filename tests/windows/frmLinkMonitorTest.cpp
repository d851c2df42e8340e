// The link monitor window on a simulated board: rows as the link works, failures marked with
// their causes, pause, filter, Save with the passcode masked, and the link left unobserved
// once it has gone; View > Link Monitor beside the open child window.

#include "windows/frmLinkMonitor.h"
#include "link/LinkMonitorModel.h"
#include "link/LinkTrace.h"
#include "link/ProgramFileHelpers.h"
#include "support/LinkFixture.h"
#include "support/ModalAnswer.h"
#include "support/RunPass.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace quarvelta::test {
namespace {

// Lets a trace observe the link and checks what the monitor window makes of it. Work on the link
// reaches the trace at once, while the table takes it up on Refresh or when a pause ends, so the
// cases act on the link, refresh and then read cells from the model. Faults on the board produce
// the failures, and they are set relative to the bytes received so far so that they hit the next
// operation. The trace must be watching before the link is opened, or the greeting would be
// missing from the rows.
class LinkMonitorTest : public LinkFixture {
protected:
    LinkMonitorTest() : trace(clock) {
        trace.Watch(link);
        window = new frmLinkMonitor(trace, dialogs, prompts);
        window->show();
        // Access keys and focus checks need an active window.
        QApplication::setActiveWindow(window);
    }
    // The window uses the trace and the dialogs, so it is deleted here, before the members are
    // destroyed. If it was closed and has deleted itself, the QPointer is null and the delete does
    // nothing.
    ~LinkMonitorTest() override { delete window.data(); }

    template <class T> T* Control(const QString& name) const {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    LinkMonitorModel& Model() const { return window->Model(); }
    QString Cell(int row, int column) const { return Model().index(row, column).data().toString(); }
    bool Marked(int row) const {
        // A row counts as marked when its time cell supplies a background colour; unmarked rows
        // supply none.
        return Model().index(row, LinkMonitorModel::kTime).data(Qt::BackgroundRole).isValid();
    }
    // The operations shown, as "operation subject".
    QStringList Shown() const {
        QStringList r;
        // The address text is cut to 14 characters, just enough for "port 1 at 9600" and more than
        // any address read here needs.
        for (int row = 0; row < Model().rowCount(); ++row)
            r << Cell(row, LinkMonitorModel::kOperation) + u' ' +
                     Cell(row, LinkMonitorModel::kAddress).left(14);
        return r;
    }

    LinkTrace trace;
    ScriptedFileDialogs dialogs;
    QPointer<frmLinkMonitor> window;
};

TEST_F(LinkMonitorTest, ShowsEachOperationWithFailuresMarkedAndTheirCausesUnder) {
    board.PokeWord(690, 480);
    link.OpenRSComm(port);
    link.RSRead(QStringLiteral("W690"));
    // One past the bytes received so far is the next byte the board gets, the first one of the
    // read of B692.
    board.Faults().wrongEchoAt = board.BytesReceived() + 1;
    link.RSRead(QStringLiteral("B692"));
    EXPECT_EQ(Model().rowCount(), 0) << "shown by the refresh, not byte by byte";
    window->Refresh();
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("greeting port 1 at 9600"),
                                    QStringLiteral("mode switch read"), QStringLiteral("read W690"),
                                    QStringLiteral("read B692")}));
    EXPECT_EQ(Cell(2, LinkMonitorModel::kValue), QStringLiteral("480"));
    // The word is read as two bytes, low byte first. 690 is 02B2H and 480 is 01E0H, so E0 comes
    // from 02B2H and 01 from 02B3H, each after an echo of 02.
    EXPECT_EQ(Cell(2, LinkMonitorModel::kOut), QStringLiteral("02 B2 02 B3"));
    EXPECT_EQ(Cell(2, LinkMonitorModel::kIn), QStringLiteral("02 E0 02 01"));
    EXPECT_EQ(Cell(2, LinkMonitorModel::kResult), QStringLiteral("ok 0 ms"));
    EXPECT_FALSE(Marked(2));
    EXPECT_TRUE(Cell(3, LinkMonitorModel::kResult).startsWith(QStringLiteral("wrong echo")));
    EXPECT_TRUE(Marked(3));

    board.Faults().silent = true; // the next mode switch gets no answer; Cancel
    link.RSWrite(QStringLiteral("B692"), QStringLiteral("5"));
    window->Refresh();
    // Four rows were there already; the mode switch, its three causes and the write make nine.
    ASSERT_EQ(Model().rowCount(), 9); // the mode switch, its three causes, the write
    EXPECT_EQ(Cell(4, LinkMonitorModel::kOperation), QStringLiteral("mode switch"));
    EXPECT_EQ(Cell(8, LinkMonitorModel::kOperation), QStringLiteral("write"));
    for (int row = 5; row < 8; ++row) {
        EXPECT_TRUE(Model().IsCauseRow(row));
        EXPECT_TRUE(Marked(row));
        // A cause is a sentence rather than an address, so its cell spans from the address column
        // to the last one.
        EXPECT_EQ(Control<QTableView>(QStringLiteral("grdTraffic"))
                      ->columnSpan(row, LinkMonitorModel::kAddress),
                  LinkMonitorModel::kColumnCount - LinkMonitorModel::kAddress);
    }
    EXPECT_EQ(Cell(5, LinkMonitorModel::kOperation), QStringLiteral("likely cause 1"));
    EXPECT_TRUE(Cell(5, LinkMonitorModel::kAddress).contains(QStringLiteral("the cable")));
    // Cause rows are not counted as operations: nine rows less three causes give six. The failures
    // are the read with the wrong echo, the mode switch and the write.
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lblCounts"))->text(),
              QStringLiteral("6 operations, 3 failed"));
}

TEST_F(LinkMonitorTest, PauseHoldsTheTableAndResumingShowsWhatCameMeanwhile) {
    Open();
    window->Refresh();
    const int before = Model().rowCount();
    auto* pause = Control<QPushButton>(QStringLiteral("cmdPause"));
    QTest::keyClick(window, Qt::Key_P, Qt::AltModifier); // an access key clicks a moment later
    ASSERT_TRUE(QTest::qWaitFor([&] { return pause->isChecked(); }, 5000));
    link.RSRead(QStringLiteral("B692"));
    link.RSRead(QStringLiteral("B693"));
    window->Refresh();
    EXPECT_EQ(Model().rowCount(), before);
    // Two reads count as three operations because the first read after opening brings a mode
    // switch with it.
    EXPECT_TRUE(Control<QLabel>(QStringLiteral("lblCounts"))
                    ->text()
                    .endsWith(QStringLiteral("paused: 3 more not shown yet")));
    pause->click();
    EXPECT_EQ(Model().rowCount(), before + 3);
}

TEST_F(LinkMonitorTest, TheFilterShowsTheRowsHoldingItsTextOrOnlyTheFailures) {
    Open();
    link.RSRead(QStringLiteral("W690"));
    link.RSRead(QStringLiteral("B692"));
    board.Faults().wrongEchoAt = board.BytesReceived() + 1;
    link.RSRead(QStringLiteral("B693"));
    window->Refresh();
    QTest::keyClick(window, Qt::Key_I, Qt::AltModifier); // F&ilter: its field takes the focus
    auto* filter = Control<QLineEdit>(QStringLiteral("txtFilter"));
    ASSERT_EQ(QApplication::focusWidget(), filter);
    // Typed in lower case on purpose: the filter ignores case and still finds W690.
    QTest::keyClicks(filter, QStringLiteral("w690"));
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("read W690")});
    filter->clear();
    Control<QCheckBox>(QStringLiteral("chkFailures"))->click();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("read B693")});
    // What comes while filtered is filtered too.
    link.RSRead(QStringLiteral("B694"));
    window->Refresh();
    // The read of B694 succeeds, so the failures filter keeps it out and the row count stays at
    // one.
    EXPECT_EQ(Model().rowCount(), 1);
}

TEST_F(LinkMonitorTest, SaveWritesTheRowsShownWithThePasscodeMasked) {
    Open();
    link.RSWrite(QStringLiteral("W1298"), QStringLiteral("4660"));
    link.RSRead(QStringLiteral("B692"));
    window->Refresh();
    // Row 2, since the greeting and the mode switch come before the write.
    ASSERT_EQ(Cell(2, LinkMonitorModel::kAddress), QStringLiteral("W1298"));
    EXPECT_EQ(Cell(2, LinkMonitorModel::kValue), QStringLiteral("****"));
    // The raw bytes are masked as well as the value: 4660 is 1234H and could be read straight from
    // the hex bytes 34 and 12.
    EXPECT_EQ(Cell(2, LinkMonitorModel::kOut), QStringLiteral("** ** ** ** ** **"));
    const QString path = dir.path() + QStringLiteral("/monitor.txt");
    dialogs.Answer(path);
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.calls.empty(); }, 5000));
    EXPECT_TRUE(dialogs.calls[0].save);
    const QStringList saved = QString::fromUtf8(ReadFile(path)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(saved.size(), 1 + Model().rowCount());
    EXPECT_TRUE(saved[0].startsWith(QStringLiteral("# QUARVELTA link monitor, saved ")));
    EXPECT_TRUE(saved[3].contains(QStringLiteral("W1298")));
    EXPECT_TRUE(saved[3].contains(QStringLiteral("****")));
    EXPECT_FALSE(saved.join(u'\n').contains(QStringLiteral("4660")));
    EXPECT_TRUE(prompts.Messages().empty());

    dialogs.Answer(dir.path()); // a folder is no file to save into
    Control<QPushButton>(QStringLiteral("cmdSave"))->click();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("LinkMonitor Save"));
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Error Number = 75\r\n\r\n")));
}

TEST_F(LinkMonitorTest, OnceClosedItLeavesTheLinkUnobserved) {
    EXPECT_EQ(link.Observer(), &trace);
    window->close();
    // The closed window is deleted by a deferred event. No event loop is running here to deliver
    // it, so it is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // The trace still exists at this point, so it is the window's going that must have taken the
    // observer off the link.
    EXPECT_EQ(link.Observer(), nullptr);
}

} // namespace
} // namespace quarvelta::test
