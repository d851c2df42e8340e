// The compare window by itself: rows, sorting, the section filter, its buttons.

#include "windows/frmCompare.h"
#include "data/DataTransfer.h"
#include "link/Address.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace quarvelta::test {
namespace {

// --- The window by itself ---

class CompareWindowTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so controller is complete before file copies
    // it. Both sets start equal, and a test sees just the differences it puts into file itself.
    CompareWindowTest() : controller(DefaultDataSet(VersionKey())), file(controller) {}

    // Compares the sets as they stand at the call, so a test must change file before calling it. A
    // repeated call builds a new window and then destroys the old one, so pointers to widgets of
    // the earlier window are invalid afterwards.
    frmCompare& Show() {
        result = CompareDataSets({&controller, nullptr}, {&file, nullptr});
        window = std::make_unique<frmCompare>(result, QStringLiteral("[line2.sdt]"));
        window->show();
        return *window;
    }
    QTableWidget* Table() const {
        return window->findChild<QTableWidget*>(QStringLiteral("grdDifferences"));
    }
    // The visible rows' text of a column, top to bottom.
    QStringList Column(int column) const {
        // Rows are read in their current order, so after a header click the list shows the sorted
        // order. Rows the section filter has hidden are left out.
        QStringList texts;
        for (int row = 0; row < Table()->rowCount(); ++row)
            if (!Table()->isRowHidden(row))
                texts << Table()->item(row, column)->text();
        return texts;
    }
    QString Text(const char* label) const {
        return window->findChild<QLabel*>(QLatin1String(label))->text();
    }

    // The order of these members matters: controller comes before the copy made from it, and
    // window comes last so that it is destroyed before the result it was built from.
    DataSet controller, file;
    CompareResult result;
    std::unique_ptr<frmCompare> window;
};

TEST_F(CompareWindowTest, OneRowPerDifferenceWithBothValues) {
    // The edits are made in a different order from the rows expected below: label, set-up, shift
    // here, but set-up, shift, label in the table. The row order therefore can't come from the
    // order of the edits.
    file.Value[OnItem(10, 0)] = 35;
    file.Value[kItemColourGain] = 90;
    file.Value[ShiftItem(1)] = 1200;
    Show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Compare with Controller"));
    QStringList headers;
    for (int c = 0; c < frmCompare::kColumns; ++c)
        headers << Table()->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Item", "Section", "Address", "Meaning", "Unit", "Controller",
                                    "File [line2.sdt]"}));
    EXPECT_EQ(Column(frmCompare::kItem), (QStringList{"11", "1", "174"}));
    EXPECT_EQ(Column(frmCompare::kSection),
              (QStringList{"Set-up parameters", "Shift counts", "Label 10"}));
    // B3400 is the ON address of label 10 and ductor index 0: 3100 + 30 * 10 + 0. Indexes count
    // from 0 but the meanings count ductors from 1.
    EXPECT_EQ(Column(frmCompare::kAddress), (QStringList{"B1014", "D944", "B3400"}));
    EXPECT_EQ(Column(frmCompare::kMeaning), (QStringList{"Colour gain", "Cycling count of ductor 2",
                                                         "ON duration of ductor 1, label 10"}));
    EXPECT_EQ(Column(frmCompare::kUnit), (QStringList{"%", "cycles", "0.1 can"}));
    EXPECT_EQ(Column(frmCompare::kController), (QStringList{"100", "0", "0"}));
    EXPECT_EQ(Column(frmCompare::kFile), (QStringList{"90", "1200", "35"}));
    EXPECT_EQ(Text("lblSummary"),
              QStringLiteral("Controller against [line2.sdt]: 3 of 1614 item(s) differ: set-up "
                             "parameters 1, shift counts 1, labels 1."));
    EXPECT_EQ(Text("lblShown"), QStringLiteral("3 of 3 shown"));
}

TEST_F(CompareWindowTest, AHeaderClickSortsByValueAndMeaningsByTheirNumbers) {
    // Labels 2, 10 and 9 get 98, 90 and 91, so sorting by value and sorting by label number give
    // different orders.
    for (int L : {2, 10, 9})
        file.Value[OnItem(L, 0)] = 100 - L;
    file.Value[ShiftItem(0)] = -5;
    Show();
    QHeaderView* header = Table()->horizontalHeader();
    const auto clickHeader = [&](int column) {
        // The header takes its mouse events on the viewport. Five pixels in from the left edge
        // hits the section itself, not the border, where a press would start a resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
    };
    clickHeader(frmCompare::kFile);
    EXPECT_EQ(Column(frmCompare::kFile), (QStringList{"-5", "90", "91", "98"}));
    clickHeader(frmCompare::kFile); // again: the other way round
    EXPECT_EQ(Column(frmCompare::kFile), (QStringList{"98", "91", "90", "-5"}));
    // A newly clicked column starts ascending, although the previous one was left descending.
    // Plain text order would put label 10 before label 2.
    clickHeader(frmCompare::kMeaning);
    EXPECT_EQ(
        Column(frmCompare::kMeaning),
        (QStringList{"Cycling count of ductor 1", "ON duration of ductor 1, label 2",
                     "ON duration of ductor 1, label 9", "ON duration of ductor 1, label 10"}));
}

TEST_F(CompareWindowTest, TheSectionBoxShowsOneSectionFromTheKeyboard) {
    file.Value[kItemMaxCycle] = 1;
    file.Value[kItemMaxOn] = 2;
    file.Value[CycleItem(0, 0)] = 3;
    Show();
    // Access keys and focusWidget() work on the active window, so it must be activated before
    // Alt+S is sent.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier); // the label's access key
    auto* box = window->findChild<QComboBox*>(QStringLiteral("cboSection"));
    ASSERT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->currentText(), QStringLiteral("All sections"));
    // Down on the closed box moves to the next entry at once, without opening the list, and the
    // filter follows.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), QStringLiteral("Set-up parameters"));
    EXPECT_EQ(Column(frmCompare::kAddress), (QStringList{"W690", "B692"}));
    EXPECT_EQ(window->ShownRows(), 2);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_TRUE(Column(frmCompare::kAddress).isEmpty()); // no shift count differs
    QTest::keyClick(box, Qt::Key_Down);
    // Label 0, ductor index 0 has its CYCLE duration at 3110 + 30 * 0 + 2 * 0. The total of 3
    // below still counts the rows the filter hides.
    EXPECT_EQ(Column(frmCompare::kAddress), (QStringList{"W3110"}));
    EXPECT_EQ(Text("lblShown"), QStringLiteral("1 of 3 shown"));
}

TEST_F(CompareWindowTest, DownloadButtonOrCloseSayWhatTheUserChose) {
    file.Value[kItemMaxCycle] = 1;
    Show();
    // The window is still queried after it closes, so closing may only hide it; the fixture's
    // unique_ptr owns it.
    window->findChild<QPushButton*>(QStringLiteral("cmdDownload"))->click();
    EXPECT_TRUE(window->DownloadChosen());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_FALSE(window->isVisible());

    // A new window is needed here, because the earlier one already reports the download as chosen.
    Show();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->DownloadChosen());
    EXPECT_FALSE(window->isVisible());
    Show();
    window->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    EXPECT_FALSE(window->DownloadChosen());
    EXPECT_EQ(window->result(), QDialog::Rejected);
}

TEST_F(CompareWindowTest, EqualSetsSaySo) {
    Show();
    EXPECT_EQ(Table()->rowCount(), 0);
    EXPECT_EQ(Text("lblSummary"), QStringLiteral("The controller holds the values of "
                                                 "[line2.sdt]: no differences in 1614 item(s)."));
}

// --- From the main window ---

} // namespace
} // namespace quarvelta::test
