// File > Open from Backup...: a version of a controller's set-up taken from a backup
// repository (made here through the repository code, two versions of two controllers) as the
// working data set, from the main window on a simulated board.
#include "support/ShellFixture.h"

#include "data/SetupFile.h"
#include "fleet/BackupRepository.h"
#include "windows/frmOpenBackup.h"

#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <map>

namespace quarvelta::test {
namespace {

// Opens versions from a small backup repository through the dialog and checks the working data
// set, the caption and the files on disk afterwards. SetUp makes two commits, the first with the
// older data set for press-1 and press-2, the second with the newer one for press-1 only, and then
// records the content of the files. A test that goes through the menu queues its input with
// AnswerDialog before it triggers the item, then compares what the dialog showed and what was
// loaded. Comparing the file tree with the record shows whether opening wrote anything.
const QString kAuthor = QStringLiteral("Maintenance <maint@example.com>");

class OpenFromBackupTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        repoDir = dir.filePath(QStringLiteral("backup"));
        // The two sets share the shift count 40 and differ only in the maximum ON duration, 150
        // against 180, so a comparison tells which version was opened.
        older = Version(150, 40);
        newer = Version(180, 40);
        QString why;
        auto repo = BackupRepository::Open(repoDir, true, &why);
        ASSERT_TRUE(repo) << why.toStdString();
        // One commit covers both controllers, with a message line for each. The version list is
        // expected to show only the chosen controller's line without its name, so "press-1: first
        // backup" appears as "first backup". An empty result means the commit failed, with the
        // reason in why.
        ASSERT_FALSE(repo->Commit({{QStringLiteral("press-1/setup.sdt"), SerializeSetupFile(older)},
                                   {QStringLiteral("press-2/setup.sdt"), SerializeSetupFile(older)},
                                   {QStringLiteral("press-1/setup.txt"), "first\n"}},
                                  QStringLiteral("press-1: first backup\npress-2: first backup\n"),
                                  kAuthor, &why)
                         .isEmpty())
            << why.toStdString();
        // Leaves press-2 alone, so press-1 has two versions and press-2 still has one.
        ASSERT_FALSE(
            repo->Commit({{QStringLiteral("press-1/setup.sdt"), SerializeSetupFile(newer)}},
                         QStringLiteral("press-1: 1 value differs: Maximum ON Duration "
                                        "150 -> 180\n"),
                         kAuthor, &why)
                .isEmpty())
            << why.toStdString();
        // Taken after the commits, since they write into the repository, which lies inside the
        // recorded directory.
        before = Tree();
    }
    // The working data set's defaults with the maximum ON duration and a shift count set.
    DataSet Version(int maxOn, int shift) const {
        DataSet d = u.gDefaultDataSet;
        d.Version = u.gVersionKey;
        d.Value[kItemMaxOn] = maxOn;
        d.Value[size_t(ShiftItem(3))] = shift;
        return d;
    }
    // Every file under the program directory (the repository among them) with its content.
    std::map<QString, QByteArray> Tree() const {
        std::map<QString, QByteArray> files;
        // Hidden also takes in hidden files and folders, so a change there shows up in the
        // comparison too. Empty folders are not recorded.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // The question mark keeps a file that cannot be read apart from an empty one.
            files[it.filePath()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
        }
        return files;
    }
    // Answers the dialog: the folder typed and Enter, the controller and version rows chosen,
    // then the button pressed; what the version list showed is kept.
    void AnswerDialog(const QString& folder, int controller, int version, const char* button) {
        // Only queues the input; the lambda runs later, when the dialog is up. It therefore holds
        // copies of the arguments, as this call has returned by then.
        WhenModal(QStringLiteral("frmOpenBackup"), [=, this](QWidget* w) {
            auto* text = w->findChild<QLineEdit*>(QStringLiteral("txtRepository"));
            text->setFocus();
            QTest::keyClicks(text, folder);
            QTest::keyClick(text, Qt::Key_Return);
            // Read right after Enter, before choosing a row could change the line.
            status = w->findChild<QLabel*>(QStringLiteral("lblStatus"))->text();
            auto* controllers = w->findChild<QListWidget*>(QStringLiteral("lstControllers"));
            // Names and version rows are appended, so a test that shows the dialog more than once
            // has to clear what it compares.
            for (int i = 0; i < controllers->count(); ++i)
                controllerNames << controllers->item(i)->text();
            // Choosing the controller fills the version list, so this must come before the
            // versions are read. With an empty list row 0 selects nothing.
            controllers->setCurrentRow(controller);
            auto* versions = w->findChild<QTreeWidget*>(QStringLiteral("grdVersions"));
            for (int i = 0; i < versions->topLevelItemCount(); ++i)
                versionRows << versions->topLevelItem(i)->text(frmOpenBackup::kCommit) + u' ' +
                                   versions->topLevelItem(i)->text(frmOpenBackup::kSummary);
            // A folder that is no repository gives no versions, and there is then no item to
            // select.
            if (version < versions->topLevelItemCount())
                versions->setCurrentItem(versions->topLevelItem(version));
            w->findChild<QPushButton*>(QLatin1String(button))->click();
        });
    }

    QString repoDir;
    DataSet older, newer;
    std::map<QString, QByteArray> before;
    QString status;
    QStringList controllerNames, versionRows;
};

TEST_F(OpenFromBackupTest, TheOlderVersionOpensAsTheWorkingDataSetOfflineWithNothingWritten) {
    GoOnline();
    before = Tree(); // going online keeps the port's settings
    // Controller row 0 is press-1. Its versions are listed newest first, so row 1 is the first
    // commit with 150.
    AnswerDialog(repoDir, 0, 1, "cmdOpen");
    Item(QStringLiteral("mnuFileOpenBackup"))->trigger();

    EXPECT_EQ(controllerNames, (QStringList{QStringLiteral("press-1"), QStringLiteral("press-2")}));
    ASSERT_EQ(versionRows.size(), 2);
    EXPECT_TRUE(versionRows[0].endsWith(
        QStringLiteral(" 1 value differs: Maximum ON Duration 150 -> 180")));
    EXPECT_TRUE(versionRows[1].endsWith(QStringLiteral(" first backup")));
    EXPECT_EQ(u.gDataSet, older);
    // The opened set counts as unchanged, yet it belongs to no file, which is why the Save further
    // down has to ask for a name.
    EXPECT_FALSE(u.DataSetChanged());
    EXPECT_TRUE(u.gFileUntitled);
    // A row is the commit, a space and the summary; its first seven characters are the short
    // commit id that the caption shows in brackets.
    const QString commit = versionRows[1].left(7);
    EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("QUARVELTA - [press-1 of ")));
    EXPECT_TRUE(main->windowTitle().endsWith(u'(' + commit + QStringLiteral(")]")));
    EXPECT_EQ(Mode(), QStringLiteral("OFFLINE"));
    EXPECT_TRUE(prompts.Messages().empty());
    // Covers the repository as well, so opening a version must leave no trace in it.
    EXPECT_EQ(Tree(), before);

    // A later Save asks for a file name.
    dialogs.Reset();
    Item(QStringLiteral("mnuFileSave"))->trigger();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].title, QStringLiteral("Save As"));
}

TEST_F(OpenFromBackupTest, CancelOrAFolderThatIsNoRepositoryLeavesTheDataSetAsItWas) {
    const DataSet working = u.gDataSet;
    const QString caption = main->windowTitle();
    const struct {
        const char* what;
        QString folder;
        const char* status; // the start of the status line after Enter
    } cases[] = {
        {"cancelled", repoDir, ""},
        {"no repository", dir.filePath(QStringLiteral("nothing")),
         "This folder is not a backup repository: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        controllerNames.clear();
        // A controller and a version are chosen before Cancel, which shows that selecting alone
        // does not touch the working data set.
        AnswerDialog(c.folder, 0, 0, "cmdCancel");
        Item(QStringLiteral("mnuFileOpenBackup"))->trigger();
        answers.clear();
        EXPECT_EQ(status.left(int(strlen(c.status))), QLatin1String(c.status))
            << status.toStdString();
        // The status text doubles as the flag for a bad folder: the row that expects one must list
        // no controllers, and the cancelled row must list some.
        EXPECT_EQ(controllerNames.isEmpty(), *c.status != '\0');
        EXPECT_EQ(u.gDataSet, working);
        EXPECT_EQ(main->windowTitle(), caption);
        EXPECT_EQ(Tree(), before);
    }
}

// Unsaved changes are asked about first; Cancel there opens no dialog.
TEST_F(OpenFromBackupTest, UnsavedChangesAreAskedAboutBeforeTheDialog) {
    // Makes the working data set differ from its saved state, which brings up the question about
    // saving.
    u.gDataSet.Value[kItemMaxOn] = 99;
    prompts.Answer(PromptAnswer::Cancel);
    Item(QStringLiteral("mnuFileOpenBackup"))->trigger();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Save Changes to File?"));
    EXPECT_EQ(u.gDataSet.Value[kItemMaxOn], 99);

    prompts.Clear();
    prompts.Answer(PromptAnswer::No);
    // Controller row 1 is press-2, whose only version is the older set, though press-1 has a newer
    // one.
    AnswerDialog(repoDir, 1, 0, "cmdOpen");
    Item(QStringLiteral("mnuFileOpenBackup"))->trigger();
    // The commit id is not known beforehand, so it is taken from the row itself. value(0) gives an
    // empty string for an empty list, so a missing row fails the comparison instead of reading
    // past the end.
    EXPECT_EQ(versionRows,
              QStringList{versionRows.value(0).left(7) + QStringLiteral(" first backup")});
    EXPECT_EQ(u.gDataSet, older);
}

// Browse... chooses the folder through the file dialogs.
TEST_F(OpenFromBackupTest, BrowseChoosesTheRepositoryFolder) {
    dialogs.Answer(repoDir);
    // Built directly and never run with exec(), so the clicks below act at once and the dialog can
    // still be examined afterwards.
    frmOpenBackup dialog(*main, main.get());
    dialog.findChild<QPushButton*>(QStringLiteral("cmdBrowse"))->click();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].folder);
    EXPECT_EQ(dialog.findChild<QListWidget*>(QStringLiteral("lstControllers"))->count(), 2);
    auto* open = dialog.findChild<QPushButton*>(QStringLiteral("cmdOpen"));
    // No row has been chosen here, so the dialog itself must have selected a version once the
    // folder was read.
    ASSERT_TRUE(open->isEnabled());
    open->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Without any choice by the user the selection is the newest version of the first controller,
    // press-1 with 180.
    EXPECT_EQ(dialog.SetupBytes(), SerializeSetupFile(newer));
}

} // namespace
} // namespace quarvelta::test
