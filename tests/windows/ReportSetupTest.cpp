// The "Report Set-up" dialog on its own: what it shows, the range boxes' entry and check, and
// what Ok, Full Report and Cancel store.
#include "report/ReportSetup.h"
#include "data/modUtility.h"
#include "report/modReport.h"
#include "support/LinkFixture.h"
#include "support/RunPass.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestShell.h"
#include "windows/frmReportSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>

namespace quarvelta {
namespace {

using namespace test;

// These tests drive a real report set-up dialog through mouse and key events, then compare its
// controls, the prompts it raised and the options held in report. The fixture's report object
// outlives each dialog, so a test can seed options before Open, close the dialog and read what was
// stored. Focus is part of what is tested: entering a range box, leaving it and pressing a button
// each have effects of their own, so the order of the clicks and keys matters.
class ReportSetup : public LinkFixture {
protected:
    ReportSetup() : shell(link, port, u, report, prompts, dialogs) {}

    // The dialog goes before the base fixture is torn down, while the shell and the options it was
    // built on still exist.
    void TearDown() override { dialog.reset(); }

    // Replaces any earlier dialog with a new one. Options a test wants shown must be set in report
    // before this call. This Open hides the one of LinkFixture, so the tests here do not open the
    // link.
    frmReportSetup& Open() {
        dialog = std::make_unique<frmReportSetup>(shell);
        dialog->show();
        // The focus checks and key events need the dialog to be the active window; without it
        // QApplication::focusWidget() could not be relied on.
        QApplication::setActiveWindow(dialog.get());
        return *dialog;
    }
    // Looks the control up by object name. A missing one fails the test with its name, but the
    // check is not fatal and the null pointer is still returned.
    template <class T> T* Control(const QString& name) const {
        T* w = dialog->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QCheckBox* Check(int i) const { return Control<QCheckBox>(Indexed("chkReportOptions", i)); }
    QRadioButton* Option(int i) const { return Control<QRadioButton>(Indexed("optLabels", i)); }
    QLabel* Caption(int i) const { return Control<QLabel>(Indexed("lblLabels", i)); }
    QLineEdit* Box(int i) const { return Control<QLineEdit>(Indexed("txtLabels", i)); }
    QPushButton* Button(const char* name) const {
        return Control<QPushButton>(QString::fromLatin1(name));
    }
    // Builds the object name of a control in a numbered group: "txtLabels" and 1 give
    // "txtLabels(1)".
    static QString Indexed(const char* name, int i) {
        return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
    }

    // Into a range box as Tab brings the user there.
    void TabInto(int i) {
        // The widget before the box in tab order: the "Labels" option for box 0, box 0 for box 1.
        // Starting there makes the box gain focus by a real Tab key.
        QWidget* before = i == 0 ? static_cast<QWidget*>(Option(1)) : Box(0);
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Box(i));
    }
    // Relies on the box having just been entered, with its 0 selected: the first key replaces the
    // 0, so typing 5 gives "5" and not "05". The assertion also catches a box that filters or
    // alters what is typed.
    void Type(int i, const QString& text) {
        QTest::keyClicks(Box(i), text);
        ASSERT_EQ(Box(i)->text(), text);
    }
    // Seeds a stored range directly in the options. Called before Open, it makes the dialog start
    // with "Labels" selected and both numbers shown.
    void RangeOptions(int16_t from, int16_t to) {
        report.gReportAllLabels = false;
        report.gReportLabelFrom = from;
        report.gReportLabelTo = to;
    }
    // Expects exactly one prompt since the last clear, then clears it, so that a test can call
    // this again for the next refusal.
    void ExpectRefused() {
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_EQ(prompts.Last().title, QStringLiteral("Label Range Error"));
        EXPECT_EQ(prompts.Last().text,
                  QStringLiteral("Only a number from 0 to 450 can be entered."));
        EXPECT_EQ(prompts.Last().icon, PromptIcon::Warning);
        prompts.Clear();
    }

    modUtility u;
    modReport report;
    ScriptedFileDialogs dialogs;
    // Declared after the utility, report and file dialogs because its constructor is handed them;
    // members are built in declaration order.
    TestShell shell;
    // Last member, so it is also destroyed first if TearDown has not already released it.
    std::unique_ptr<frmReportSetup> dialog;
};

TEST_F(ReportSetup, OpensWithTheDefaultsAllSectionsAndAllLabels) {
    Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Report Set-up"));
    EXPECT_TRUE(dialog->isModal());
    const char* checks[] = {"Print Set-up Parameters", "Print Shift Data Counts",
                            "Print Label Set-up Data"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Check(i)->text(), QString::fromLatin1(checks[i]));
        EXPECT_TRUE(Check(i)->isChecked()) << i;
    }
    EXPECT_EQ(Option(0)->text(), QStringLiteral("All Labels (0-99)"));
    EXPECT_EQ(Option(1)->text(), QStringLiteral("Labels"));
    EXPECT_TRUE(Option(0)->isChecked());
    EXPECT_FALSE(Option(1)->isChecked());
    EXPECT_EQ(Caption(0)->text(), QStringLiteral("from:"));
    EXPECT_EQ(Caption(1)->text(), QStringLiteral("to:"));
    // The range boxes are empty but enabled while "All Labels" is selected, so the user can go
    // straight into one.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(Box(i)->text().isEmpty()) << i;
        EXPECT_TRUE(Box(i)->isEnabled()) << i;
    }
    EXPECT_EQ(Button("cmdFullReport")->text(), QStringLiteral("&Full Report"));
    EXPECT_EQ(Button("cmdOk")->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(Button("cmdCancel")->text(), QStringLiteral("&Cancel"));
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("fraReportOptions")), nullptr);
}

TEST_F(ReportSetup, OpensWithAStoredRangeAndWithTheLabelSectionOff) {
    RangeOptions(12, 20);
    report.gReportShift = false;
    Open();
    EXPECT_TRUE(Check(0)->isChecked());
    EXPECT_FALSE(Check(1)->isChecked());
    EXPECT_TRUE(Option(1)->isChecked());
    EXPECT_EQ(Box(0)->text(), QStringLiteral("12"));
    EXPECT_EQ(Box(1)->text(), QStringLiteral("20"));
    dialog.reset();

    // The range 12 to 20 is still stored here. With the label section off the new dialog shows
    // none of it, and neither option is selected.
    report.gReportLabels = false;
    Open();
    EXPECT_FALSE(Check(2)->isChecked());
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(Option(i)->isEnabled() || Option(i)->isChecked()) << i;
        EXPECT_FALSE(Box(i)->isEnabled()) << i;
        EXPECT_TRUE(Box(i)->text().isEmpty()) << i;
    }
}

TEST_F(ReportSetup, TheThirdBoxGreysAndClearsTheRangeAndSelectsAllLabelsAgain) {
    RangeOptions(12, 20);
    Open();
    QTest::mouseClick(Check(2), Qt::LeftButton);
    ASSERT_FALSE(Check(2)->isChecked());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Option(i)->isEnabled());
        EXPECT_FALSE(Option(i)->isChecked());
        EXPECT_FALSE(Caption(i)->isEnabled());
        EXPECT_FALSE(Box(i)->isEnabled());
        EXPECT_TRUE(Box(i)->text().isEmpty());
    }
    // Switching the section back on does not bring back 12 and 20; the choice falls to all labels
    // with empty boxes.
    QTest::mouseClick(Check(2), Qt::LeftButton);
    ASSERT_TRUE(Check(2)->isChecked());
    EXPECT_TRUE(Option(0)->isChecked());
    EXPECT_FALSE(Option(1)->isChecked());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Option(i)->isEnabled());
        EXPECT_TRUE(Caption(i)->isEnabled());
        EXPECT_TRUE(Box(i)->isEnabled());
        EXPECT_TRUE(Box(i)->text().isEmpty());
    }
    EXPECT_FALSE(report.gReportAllLabels); // nothing is stored before Ok
}

TEST_F(ReportSetup, EnteringABoxShowsAZeroToTypeOverAndEnterStoresAndMovesOn) {
    RangeOptions(12, 20);
    Open();
    // Selecting all labels empties the boxes that showed 12 and 20. That is why entering box 0
    // below stores 0 as the lower bound, where a box still showing 12 would keep it.
    Option(0)->setChecked(true);
    TabInto(0);
    EXPECT_EQ(Box(0)->text(), QStringLiteral("0"));
    EXPECT_EQ(Box(0)->selectedText(), QStringLiteral("0"));
    EXPECT_TRUE(Option(0)->isChecked());   // only typing chooses the range
    EXPECT_EQ(report.gReportLabelFrom, 0); // the box was empty: its stored bound is 0

    QTest::keyClicks(Box(0), QStringLiteral("5"));
    EXPECT_EQ(Box(0)->text(), QStringLiteral("5"));
    EXPECT_TRUE(Option(1)->isChecked());
    // Return checks the entry, stores both bounds and moves the focus on, which in turn puts a 0
    // to type over into the second box.
    QTest::keyClick(Box(0), Qt::Key_Return);
    EXPECT_EQ(report.gReportLabelFrom, 5);
    EXPECT_EQ(report.gReportLabelTo, 0); // the empty "to:" box counts as 0
    EXPECT_EQ(QApplication::focusWidget(), Box(1));
    EXPECT_EQ(Box(1)->text(), QStringLiteral("0"));
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(ReportSetup, TabbingPastTheRangeBoxesToOkKeepsAllLabels) {
    Open();
    ASSERT_TRUE(Option(0)->isChecked());
    TabInto(0);
    QTest::keyClick(Box(0), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Box(1));
    EXPECT_TRUE(Box(0)->text().isEmpty()); // the 0 to type over went with the focus
    QTest::keyClick(Box(1), Qt::Key_Tab);
    // One more control lies between the "to:" box and Ok, so the key goes to whichever widget has
    // the focus now.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Button("cmdOk"));
    EXPECT_TRUE(Option(0)->isChecked());
    EXPECT_FALSE(Option(1)->isChecked());
    EXPECT_TRUE(Box(0)->text().isEmpty() && Box(1)->text().isEmpty());
    QTest::keyClick(Button("cmdOk"), Qt::Key_Space);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(report.gReportAllLabels);
    // With all labels chosen the effective range is 0 to 99, whatever the range boxes could hold.
    EXPECT_EQ(report.LabelRange(), std::make_pair(0, 99));
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(ReportSetup, WhatIsTypedInARangeBoxChoosesLabelsAndAClickIntoItDoesNot) {
    const struct {
        const char* what;
        std::function<void(QLineEdit*)> act;
        // Whether the action is expected to move the choice from "All Labels" to "Labels".
        bool labels;
    } cases[] = {
        {"a digit", [](QLineEdit* b) { QTest::keyClicks(b, QStringLiteral("7")); }, true},
        {"backspace", [](QLineEdit* b) { QTest::keyClick(b, Qt::Key_Backspace); }, true},
        {"delete", [](QLineEdit* b) { QTest::keyClick(b, Qt::Key_Delete); }, true},
        {"a click into it",
         [](QLineEdit* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }, false},
        {"the cursor keys",
         [](QLineEdit* b) {
             // End and Home move the cursor and drop the selection but change no text, so the
             // choice must stay.
             QTest::keyClick(b, Qt::Key_End);
             QTest::keyClick(b, Qt::Key_Home);
         },
         false},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(testing::Message() << c.what << " in box " << i);
            // A new dialog for each action and box, so that a choice made by one case cannot carry
            // over into the next.
            Open();
            QTest::mouseClick(Box(i), Qt::LeftButton, {}, Box(i)->rect().center());
            ASSERT_EQ(QApplication::focusWidget(), Box(i));
            QApplication::processEvents(); // the click's own cursor, then the whole 0 selected
            ASSERT_EQ(Box(i)->selectedText(), QStringLiteral("0"));
            EXPECT_TRUE(Option(0)->isChecked());
            c.act(Box(i));
            EXPECT_EQ(Option(1)->isChecked(), c.labels);
            EXPECT_EQ(Option(0)->isChecked(), !c.labels);
            dialog.reset();
        }
    }
}

// Entering replaces the shown 12 with 0 on screen only. After 5 and Tab the range is 5 to 20,
// because the second box still showed 20 when the first was checked.
TEST_F(ReportSetup, ABoxThatShowsANumberIsEnteredWithZeroAndKeepsTheStoredBound) {
    RangeOptions(12, 20);
    Open();
    TabInto(0);
    EXPECT_EQ(Box(0)->text(), QStringLiteral("0"));
    EXPECT_EQ(Box(0)->selectedText(), QStringLiteral("0"));
    EXPECT_EQ(report.gReportLabelFrom, 12);
    QTest::keyClicks(Box(0), QStringLiteral("5"));
    QTest::keyClick(Box(0), Qt::Key_Tab);
    EXPECT_EQ(report.gReportLabelFrom, 5);
    EXPECT_EQ(report.gReportLabelTo, 20);
    EXPECT_EQ(QApplication::focusWidget(), Box(1));
}

TEST_F(ReportSetup, EntriesOutsideZeroTo450OrNotANumberAreRefusedAndKeepTheFocus) {
    const struct {
        const char* text;
        // The accepted fractions show halves going to the even number: 2.5 is stored as 2 and 3.5
        // as 4. By that rule 450.5 would become 450, yet it is refused, so the limit applies to
        // the number as typed.
        int stored; // -1: refused
    } cases[] = {
        {"451", -1}, {"-1", -1}, {"abc", -1}, {"450.5", -1}, {"450", 450},
        {"0", 0},    {"99", 99}, {"2.5", 2},  {"3.5", 4},    {" 7 ", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Puts 12 and 20 back for each case; a lower bound still at 12 then proves that a refused
        // entry stored nothing.
        RangeOptions(12, 20);
        Open();
        TabInto(0);
        Type(0, QString::fromLatin1(c.text));
        QTest::keyClick(Box(0), Qt::Key_Return);
        EXPECT_EQ(report.gReportLabelTo, 20);
        if (c.stored < 0) {
            ExpectRefused();
            EXPECT_TRUE(Box(0)->text().isEmpty());
            // The refused text is cleared but the focus stays, so the user can type again at once.
            EXPECT_EQ(QApplication::focusWidget(), Box(0));
            EXPECT_EQ(report.gReportLabelFrom, 12);
        } else {
            EXPECT_TRUE(prompts.Messages().empty());
            EXPECT_EQ(report.gReportLabelFrom, c.stored);
            EXPECT_EQ(QApplication::focusWidget(), Box(1));
        }
        dialog.reset();
        prompts.Clear();
    }
}

TEST_F(ReportSetup, ARefusedEntryStopsTheClickOrButtonThatWouldTakeTheFocus) {
    Open();
    TabInto(0);
    Type(0, QStringLiteral("abc"));
    // The click would move the focus out of the box, which triggers the check of "abc" before the
    // check box can react.
    QTest::mouseClick(Check(1), Qt::LeftButton);
    ExpectRefused();
    EXPECT_TRUE(Check(1)->isChecked()); // the click did not happen
    EXPECT_EQ(QApplication::focusWidget(), Box(0));
    EXPECT_TRUE(Box(0)->text().isEmpty());

    // The empty box is no number either; Ok by its access key checks it before closing.
    QTest::keyClick(Box(0), Qt::Key_O, Qt::AltModifier);
    // The button is pressed (animated) for a moment before it acts.
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return !prompts.Messages().empty() || !dialog->isVisible(); }));
    // The wait above also ends if the dialog closes, so this call and the visibility check tell a
    // refusal from an accepted Ok.
    ExpectRefused();
    EXPECT_TRUE(dialog->isVisible());

    // Cancel needs no valid entry.
    QTest::mouseClick(Button("cmdCancel"), Qt::LeftButton);
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(ReportSetup, OkStoresTheSectionsAndTheRange) {
    Open();
    QTest::mouseClick(Check(0), Qt::LeftButton);
    TabInto(0);
    Type(0, QStringLiteral("5"));
    QTest::keyClick(Box(0), Qt::Key_Return);
    // No TabInto is needed: Return in the first box has already moved the focus here and selected
    // the 0.
    Type(1, QStringLiteral("7"));
    QTest::keyClick(Box(1), Qt::Key_Return);
    QTest::mouseClick(Button("cmdOk"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(report.gReportSetup);
    EXPECT_TRUE(report.gReportShift);
    EXPECT_TRUE(report.gReportLabels);
    EXPECT_FALSE(report.gReportAllLabels);
    EXPECT_EQ(report.gReportLabelFrom, 5);
    EXPECT_EQ(report.gReportLabelTo, 7);
    EXPECT_EQ(report.LabelRange(), std::make_pair(5, 7));
}

TEST_F(ReportSetup, OkWithEmptyBoxesStoresZeroAndAllLabelsStoresTheOption) {
    RangeOptions(12, 20);
    Open();
    QTest::mouseClick(Option(1), Qt::LeftButton); // already selected; the boxes keep 12 and 20
    // Clearing from code is not typing and gives the box no focus, so Ok meets two truly empty
    // boxes and stores 0 for each.
    Box(0)->clear();
    Box(1)->clear();
    QTest::mouseClick(Button("cmdOk"), Qt::LeftButton);
    EXPECT_FALSE(report.gReportAllLabels);
    EXPECT_EQ(report.gReportLabelFrom, 0);
    EXPECT_EQ(report.gReportLabelTo, 0);

    // This dialog opens on the stored range 0 to 0, so "Labels" is selected and the click on "All
    // Labels" is a real change.
    Open();
    QTest::mouseClick(Option(0), Qt::LeftButton);
    QTest::mouseClick(Button("cmdOk"), Qt::LeftButton);
    EXPECT_TRUE(report.gReportAllLabels);
}

TEST_F(ReportSetup, FullReportThenCancelLeavesTheStoredOptions) {
    report.gReportSetup = false;
    report.gReportLabels = false;
    Open();
    // Full Report only resets the controls on screen and leaves the dialog open; the stored
    // options checked after Esc are still those set at the top.
    QTest::mouseClick(Button("cmdFullReport"), Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Check(i)->isChecked()) << i;
    EXPECT_TRUE(Option(0)->isChecked());
    EXPECT_TRUE(Box(0)->text().isEmpty() && Box(1)->text().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog.get(), Qt::Key_Escape); // Esc is Cancel
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(report.gReportSetup);
    EXPECT_TRUE(report.gReportShift);
    EXPECT_FALSE(report.gReportLabels);
    EXPECT_TRUE(report.gReportAllLabels);
}

TEST_F(ReportSetup, FullReportByItsAccessKeyFromABoxLeavesNoEmptyBoxWithTheFocus) {
    RangeOptions(12, 20);
    Open();
    TabInto(0);
    Type(0, QStringLiteral("5"));
    QTest::keyClick(Box(0), Qt::Key_F, Qt::AltModifier);
    // The access key acts after the button's short press animation, so the test waits for the
    // option to change.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Option(0)->isChecked(); }));
    EXPECT_EQ(QApplication::focusWidget(), Button("cmdFullReport"));
    EXPECT_TRUE(Box(0)->text().isEmpty());
    EXPECT_EQ(report.gReportLabelFrom, 5); // checked on the way out
    // Had the focus stayed in the emptied box, leaving it would be refused as no number. Tabbing
    // on from the button must therefore raise no prompt.
    QTest::keyClick(Button("cmdFullReport"), Qt::Key_Tab);
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(ReportSetup, ARangeAcceptedInABoxStaysStoredAfterCancel) {
    RangeOptions(12, 20);
    report.gReportShift = false;
    Open();
    TabInto(0);
    Type(0, QStringLiteral("3"));
    // This Tab stores 3 and 20, then puts a 0 in the "to:" box. The click below leaves that box,
    // which is checked in turn and stores the 0 over the 20.
    QTest::keyClick(Box(0), Qt::Key_Tab);
    QTest::mouseClick(Check(1), Qt::LeftButton);
    QTest::mouseClick(Button("cmdCancel"), Qt::LeftButton);
    EXPECT_EQ(report.gReportLabelFrom, 3);
    EXPECT_EQ(report.gReportLabelTo, 0); // the "to:" box showed 0 once entered
    EXPECT_FALSE(report.gReportShift);   // the check box is not stored
    EXPECT_FALSE(report.gReportAllLabels);
}

} // namespace
} // namespace quarvelta
