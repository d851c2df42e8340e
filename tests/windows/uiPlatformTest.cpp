// The platform layer on screen: message boxes, file dialogs; and the label range dialog's
// keyboard behaviour.
#include "data/modUtility.h"
#include "ui/uiFileDialogs.h"
#include "ui/uiPrompts.h"
#include "ui/uiUtility.h"
#include "windows/frmLabelRange.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

#include "support/ModalAnswer.h"

namespace quarvelta::test {
namespace {

// The values are copied while the box is still open, so a test can compare them after the prompt
// call has returned.
struct Seen {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers the next message box with the given button and records what it showed.
[[nodiscard]] std::unique_ptr<ModalAnswer> AnswerBox(QMessageBox::StandardButton press,
                                                     Seen& seen) {
    // The handler runs later, when a box opens: press is captured by value because the parameter
    // is gone by then, while seen is captured by reference and must outlive the returned object.
    // The caller has to create the answer before it opens the box and keep it in a variable.
    return ModalAnswer::Of<QMessageBox>([press, &seen](QMessageBox* box) {
        // The list follows the member order of Seen. It is read before the click, because the
        // click closes the box.
        seen = {box->text(), box->windowTitle(), box->icon(), box->standardButtons()};
        box->button(press)->click();
    });
}

TEST(QtPromptsTest, ShowsTextsIconsAndButtonsAndReturnsTheAnswer) {
    QtPrompts prompts;
    Seen seen;
    auto answer1 = AnswerBox(QMessageBox::Retry, seen);
    // Both line-end forms in the text must come out as a single \n: the lone \r after
    // "Communicate." gives one, and \r\n\r\n gives two, not four.
    EXPECT_EQ(prompts.Ask(QStringLiteral("Cannot Communicate.\rVerify Cable.\r\n\r\nEnd"),
                          QStringLiteral("WARNING - Communication Error!"), PromptIcon::Error,
                          PromptButtons::RetryCancel),
              PromptAnswer::Retry);
    EXPECT_EQ(seen.text, QStringLiteral("Cannot Communicate.\nVerify Cable.\n\nEnd"));
    EXPECT_EQ(seen.title, QStringLiteral("WARNING - Communication Error!"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    // The whole set is compared, so a surplus button fails the test as well as a lacking one.
    EXPECT_EQ(seen.buttons, QMessageBox::Retry | QMessageBox::Cancel);

    // The handler assigns the whole struct, so nothing from the first box is left in seen when the
    // second is checked.
    auto answer2 = AnswerBox(QMessageBox::No, seen);
    EXPECT_EQ(prompts.Ask(QStringLiteral("Save Changes to File?"), QStringLiteral("QUARVELTA"),
                          PromptIcon::Question, PromptButtons::YesNoCancel),
              PromptAnswer::No);
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

TEST(QtPromptsTest, AQuestionWithAnOfferAndACheckBox) {
    QtPrompts prompts;
    const QString text = QStringLiteral("You are about to Download Data to the PLC");
    Prompts::Extras extras;
    extras.offer = QStringLiteral("&Show Differences...");
    extras.checkBox = QStringLiteral("&Verify after download");
    // This field goes both ways: it sets the check box when the question opens and holds the state
    // of the box after the call.
    extras.checked = true;
    QString offerText;
    bool shownChecked = false;
    auto offer = ModalAnswer::Of<QMessageBox>([&](QMessageBox* box) {
        // The offer is not one of the standard buttons, so it is found by its object name instead
        // of through box->button().
        auto* button = box->findChild<QPushButton*>(QStringLiteral("cmdOffer"));
        offerText = button->text();
        // Read before the next line clears it, to show that the initial true reached the box.
        shownChecked = box->checkBox()->isChecked();
        box->checkBox()->setChecked(false);
        button->click();
    });
    // Taking the offer closes the question with No, so a caller tells it from a plain No by
    // offerTaken.
    EXPECT_EQ(prompts.AskWithExtras(text, QStringLiteral("Data Download"), PromptIcon::Question,
                                    PromptButtons::YesNo, extras),
              PromptAnswer::No);
    EXPECT_TRUE(extras.offerTaken);
    EXPECT_EQ(offerText, QStringLiteral("&Show Differences..."));
    EXPECT_TRUE(shownChecked);
    EXPECT_FALSE(extras.checked); // what the box showed when it closed

    Seen seen;
    // extras is reused as the first call left it, with offerTaken true and checked false. The
    // checks below therefore show that both are written anew by each call.
    auto yes = ModalAnswer::Of<QMessageBox>([&seen](QMessageBox* box) {
        seen = {box->text(), box->windowTitle(), box->icon(), box->standardButtons()};
        box->checkBox()->setChecked(true);
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(prompts.AskWithExtras(text, QStringLiteral("Data Download"), PromptIcon::Question,
                                    PromptButtons::YesNo, extras),
              PromptAnswer::Yes);
    EXPECT_FALSE(extras.offerTaken);
    EXPECT_TRUE(extras.checked);
    EXPECT_EQ(seen.text, text);
    // The offer button is on the box here too, but does not count among the standard buttons.
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
}

TEST(QtFileDialogsTest, OpenStartsInTheFolderOfThePatternWithTheFilter) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/a.sdt");
    QFile f(file);
    // A dialog in ExistingFile mode accepts only a name that is there, so an empty file is created
    // first.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QtFileDialogs dialogs;
    QString filter, folder;
    bool mustExist = false;
    const auto answer = [&](bool choose) {
        // choose and file are copied, since the handler runs after this lambda has returned and
        // its parameter is gone. The three results are references to the test's own variables,
        // which live on.
        return ModalAnswer::Of<QFileDialog>([=, &filter, &folder, &mustExist](QFileDialog* d) {
            filter = d->selectedNameFilter();
            folder = d->directory().absolutePath();
            mustExist = d->fileMode() == QFileDialog::ExistingFile;
            if (choose) {
                d->selectFile(file);
                // accept() is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the file dialog's own version still runs.
                static_cast<QDialog*>(d)->accept(); // as the Open button does
            } else {
                d->reject();
            }
        });
    };
    auto cancel = answer(false);
    EXPECT_EQ(dialogs.OpenFile(QStringLiteral("Open"), QString::fromLatin1(kSetupFileFilter),
                               dir.path() + QStringLiteral("/*.sdt")),
              std::nullopt);
    EXPECT_EQ(filter, QStringLiteral("Setup Files(*.sdt)"));
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
    EXPECT_TRUE(mustExist);

    auto choose = answer(true);
    EXPECT_EQ(dialogs.OpenFile(QStringLiteral("Open"), QString::fromLatin1(kSetupFileFilter),
                               dir.path() + QStringLiteral("/*.sdt")),
              std::optional<QString>(QFileInfo(file).absoluteFilePath()));
}

// The detail view shows every column without scrolling, and a folder pattern starts where the
// user last chose a file.
TEST(QtFileDialogsTest, OpensShowingAllColumnsAndRemembersTheLastFolder) {
    QTemporaryDir first, second;
    QtFileDialogs dialogs;
    // -1 means the handler never ran, -2 that the dialog had no tree view, and 0 or more is the
    // number of columns cut off, so only a measured 0 passes.
    int hiddenColumns = -1;
    QString folder;
    {
        auto answer = ModalAnswer::Of<QFileDialog>([&](QFileDialog* d) {
            // Lets pending layout and resize events finish, as the widths are measured next.
            QCoreApplication::processEvents();
            auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            hiddenColumns = view == nullptr ? -2 : 0;
            // Room for a name of about 40 characters beside the size, type and date columns.
            EXPECT_GE(d->width(), d->fontMetrics().averageCharWidth() * 100);
            // A column counts as hidden when its right edge lies beyond the viewport: at position
            // 400 with size 120 it ends at 520, which is too far for a viewport 500 wide.
            for (int c = 0; view != nullptr && c < view->header()->count(); ++c)
                if (view->header()->sectionViewportPosition(c) + view->header()->sectionSize(c) >
                    view->viewport()->width())
                    ++hiddenColumns;
            // As a user does: into the other folder, then a new name typed.
            d->setDirectory(second.path());
            // The typed name has no path, so it is resolved in the folder set just before. No
            // b.txt exists there, so no overwrite question holds up accept().
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("b.txt"));
            static_cast<QDialog*>(d)->accept();
        });
        EXPECT_TRUE(dialogs.SaveFile(QStringLiteral("Export"), QStringLiteral("Text(*.txt)|*.txt|"),
                                     first.path() + QStringLiteral("/*.txt")));
    }
    EXPECT_EQ(hiddenColumns, 0);
    // The remembered folder is that of the chosen file, not the one the pattern named.
    EXPECT_EQ(dialogs.LastFolder(), QDir(second.path()).absolutePath());
    auto answer = ModalAnswer::Of<QFileDialog>([&](QFileDialog* d) {
        folder = d->directory().absolutePath();
        d->reject();
    });
    // The pattern still names the first folder, yet the dialog is expected to open in the second.
    EXPECT_EQ(dialogs.OpenFile(QStringLiteral("Open"), QString::fromLatin1(kSetupFileFilter),
                               first.path() + QStringLiteral("/*.sdt")),
              std::nullopt);
    EXPECT_EQ(folder, QDir(second.path()).absolutePath());
}

// Only a plain save asks before an existing file is chosen; a save beside the chosen file
// (whose caller names the files it replaces) does not.
TEST(QtFileDialogsTest, OnlyAPlainSaveAsksBeforeAnExistingFileIsChosen) {
    QTemporaryDir dir;
    QtFileDialogs dialogs;
    const QString filter = QStringLiteral("Kaldex Files(*.kdx)|*.kdx|");
    const QString initial = dir.path() + QStringLiteral("/*.kdx");
    const struct {
        const char* what;
        std::function<std::optional<QString>()> open;
        bool asks;
    } cases[] = {
        {"save", [&] { return dialogs.SaveFile(QStringLiteral("Save"), filter, initial); }, true},
        {"beside",
         [&] { return dialogs.SaveBesideFile(QStringLiteral("Upload"), filter, initial); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays empty if no dialog opens, and an empty optional equals neither true nor false, so
        // the comparison below then fails for both cases.
        std::optional<bool> asks;
        bool save = false;
        auto answer = ModalAnswer::Of<QFileDialog>([&](QFileDialog* d) {
            // The option is stated in the negative, hence the inversion.
            asks = !d->testOption(QFileDialog::DontConfirmOverwrite);
            save = d->acceptMode() == QFileDialog::AcceptSave;
            d->reject();
        });
        EXPECT_EQ(c.open(), std::nullopt);
        EXPECT_EQ(asks, c.asks);
        EXPECT_TRUE(save);
    }
}

TEST(UtilityTest, CenterFormAndSelectText) {
    QWidget form;
    form.resize(300, 120);
    CenterForm(form);
    // The full screen area counts, not the part left free by a taskbar. On a 1920 by 1080 screen
    // at 0,0 the 300 by 120 form goes to 810,480.
    const QRect screen = form.screen()->geometry();
    EXPECT_EQ(form.pos(), QPoint(screen.left() + (screen.width() - 300) / 2,
                                 screen.top() + (screen.height() - 120) / 2));

    QLineEdit box(QStringLiteral("12.5"));
    // Puts the cursor inside the text, so that a selection from 0 can only come from SelectText.
    box.setCursorPosition(2);
    SelectText(box);
    EXPECT_EQ(box.selectionStart(), 0);
    EXPECT_EQ(box.selectedText(), QStringLiteral("12.5"));
}

class LabelRangeDialogTest : public ::testing::Test {
protected:
    // Must stay declared before dialog, which is constructed with it; members are built in this
    // order and destroyed in reverse.
    modUtility u;
    frmLabelRange dialog{u};
    // The index is part of the object name, as in optLabels(0). Option 0 stands for all labels and
    // option 1 for a range typed into the two boxes.
    QRadioButton* Option(int i) {
        return dialog.findChild<QRadioButton*>(QStringLiteral("optLabels(%1)").arg(i));
    }
    QLineEdit* Box(int i) {
        return dialog.findChild<QLineEdit*>(QStringLiteral("txtLabels(%1)").arg(i));
    }
};

TEST_F(LabelRangeDialogTest, OpensOnAllLabelsWithTheTransferCancelled) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Label Range"));
    EXPECT_TRUE(Option(0)->isChecked());
    EXPECT_TRUE(Box(0)->text().isEmpty());
    EXPECT_TRUE(u.gTransferCancelled);
    EXPECT_EQ(u.gLabelFrom, 0);
    EXPECT_EQ(u.gLabelTo, 0);
    // Closing it any other way than Ok keeps it cancelled.
    dialog.reject();
    EXPECT_TRUE(u.gTransferCancelled);
}

TEST_F(LabelRangeDialogTest, FocusSelectsLabelsAndEnterMovesOnWithoutTyping) {
    dialog.show();
    // Keyboard focus goes only to a widget in the active window, so the dialog is shown and
    // activated before setFocus, and the events are processed before the checks.
    QApplication::setActiveWindow(&dialog);
    Box(0)->setFocus();
    QApplication::processEvents();
    // Nothing clicked this option; focus arriving in the box selected it.
    EXPECT_TRUE(Option(1)->isChecked());
    Box(0)->setText(QStringLiteral("12"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QApplication::sendEvent(Box(0), &enter);
    EXPECT_TRUE(Box(1)->hasFocus());
    EXPECT_TRUE(dialog.isVisible()); // Enter did not press Ok
    Box(1)->setText(QStringLiteral("250"));
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    EXPECT_FALSE(u.gTransferCancelled);
    EXPECT_EQ(u.gLabelFrom, 12);
    // The typed 250 is above the highest label and ends up as 99, while 12 is kept as typed.
    EXPECT_EQ(u.gLabelTo, 99);
}

TEST_F(LabelRangeDialogTest, OkWithAllLabelsGivesTheWholeRange) {
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    EXPECT_FALSE(u.gTransferCancelled);
    EXPECT_EQ(u.gLabelFrom, 0);
    // The start value 0 is also what the field holds before Ok, so it is the 99 that shows the
    // range was written.
    EXPECT_EQ(u.gLabelTo, 99);
}

} // namespace
} // namespace quarvelta::test
