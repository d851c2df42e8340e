// The user manual against the tool: every menu command is described with its shortcut, every
// window has a page with its picture, and F1 opens the page of the window in front.
#include "support/ShellFixture.h"

#include "ui/HelpTopics.h"
#include "ui/uiHelpViewer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QWindow>

namespace quarvelta::test {
namespace {

// Compares the HTML pages in the source tree's help folder with the menus, window names and help
// topics of the tool. The free functions turn pages into plain text or lists of pattern matches,
// and the tests look for captions, titles, anchors and pictures in those. The checks of topics,
// contents and pictures need no window; the menu and F1 tests run on the main window of the shell
// fixture. For F1 the manual is first copied into the fixture's own directory, so a test can
// delete a page there and leave the source tree as it is.
const QString kHelpDir = QStringLiteral(QUARVELTA_SOURCE_DIR "/Help");

// A file that cannot be opened reads as an empty string, and the help topic test takes that as a
// missing page.
QString ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Gives bare file names from the top folder only, sorted by name; callers put kHelpDir in front.
QStringList ManualPages() {
    return QDir(kHelpDir).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

// What a reader sees of every page: tags stripped, entities decoded, white space as one space.
QString ManualText() {
    QString text;
    // Collapsing the white space lets a caption be found even where the HTML breaks it over two
    // lines. The space after a page keeps its last word from running into the first word of the
    // next.
    for (const QString& page : ManualPages())
        text += QTextDocumentFragment::fromHtml(ReadFile(kHelpDir + u'/' + page))
                    .toPlainText()
                    .simplified() +
                u' ';
    return text;
}

// The pattern needs one capture group, since the group's text is returned and not the whole match.
// Results keep the order of the page, duplicates included.
QStringList Matches(const QString& html, const QString& pattern) {
    QStringList r;
    for (const auto& m : QRegularExpression(pattern).globalMatch(html))
        r << m.captured(1);
    return r;
}

// A command as the manual names it: as the menu shows it, without the access-key "&". A
// trailing "..." (the command asks before it acts) may be written or left out.
QString ManualCaption(const QAction& a) {
    // text() returns a copy, so the menu keeps its access key. "Co&mpare with Controller..."
    // becomes "Compare with Controller", which is found in the manual with or without the dots.
    QString caption = a.text().remove(u'&');
    if (caption.endsWith(QStringLiteral("...")))
        caption.chop(3);
    return caption;
}

// Walks the menus depth first. An action that opens a menu goes into the list ahead of its
// entries, so menu titles have to be in the manual as well.
void CollectCommands(const QList<QAction*>& actions, QList<QAction*>& out) {
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        out << a;
        if (a->menu() != nullptr)
            CollectCommands(a->menu()->actions(), out);
    }
}

class ManualCoverageTest : public ShellFixture {};

TEST_F(ManualCoverageTest, EveryMenuCommandIsDescribedUnderItsCaptionWithItsShortcut) {
    const QString text = ManualText();
    QList<QAction*> commands;
    CollectCommands(main->menuBar()->actions(), commands);
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_FALSE(commands.isEmpty());
    for (const QAction* a : commands) {
        const QString caption = ManualCaption(*a);
        EXPECT_TRUE(text.contains(caption)) << a->objectName().toStdString() << ": \""
                                            << caption.toStdString() << "\" is not in the manual";
        // PortableText spells the key the same on every platform, as in "Ctrl+M", so it can be
        // compared with the fixed text of the manual.
        const QString key = a->shortcut().toString(QKeySequence::PortableText);
        if (key.isEmpty())
            continue;
        // The shortcut is given with the command: shortly after one mention of its caption.
        bool withKey = false;
        // A caption may be mentioned several times, or stand inside a longer one, so the search
        // goes on until one mention has the key close behind it. For a caption of 10 characters
        // found at 200, the key must lie wholly within characters 210 to 249.
        for (qsizetype at = text.indexOf(caption); at >= 0 && !withKey;
             at = text.indexOf(caption, at + 1))
            withKey = text.mid(at + caption.size(), 40).contains(key);
        EXPECT_TRUE(withKey) << caption.toStdString() << " is never given with "
                             << key.toStdString();
    }
}

// A user who reads the title bar finds the page as surely as one who chose the menu item.
TEST_F(ManualCoverageTest, EveryChildWindowsPageNamesItByItsTitleAndByItsMenuItem) {
    // The same index picks the menu item and the window, so item i has to belong to the window
    // that WindowSwitch(i) brings up.
    for (int i = 0; i < 5; ++i) {
        const QAction* item = Item(QStringLiteral("mnuWindowForm(%1)").arg(i));
        ASSERT_NE(item, nullptr);
        // "&5 I/O States": the window's name without its number.
        const QString menuName = item->text().remove(u'&').section(u' ', 1);
        SCOPED_TRACE(menuName.toStdString());
        main->WindowSwitch(i);
        const QWidget* window = main->CurrentChild();
        ASSERT_NE(window, nullptr);
        // A topic may carry an anchor; the part before "#" is the file to read, so
        // "reports.html#setup" gives "reports.html".
        const QString page = HelpTopicOf(window->objectName()).section(u'#', 0, 0);
        ASSERT_FALSE(page.isEmpty());
        const QString text = QTextDocumentFragment::fromHtml(ReadFile(kHelpDir + u'/' + page))
                                 .toPlainText()
                                 .simplified();
        EXPECT_TRUE(text.contains(window->windowTitle()))
            << page.toStdString() << " never names the title \""
            << window->windowTitle().toStdString() << "\"";
        EXPECT_TRUE(text.contains(menuName)) << page.toStdString() << " never names the item";
    }
}

// Works on the source text, so a new window without a help topic fails here even if no test opens
// it. Only names set in the literal form of the pattern are found.
TEST(ManualCoverage, EveryWindowOfTheToolHasAPlaceInTheManual) {
    // Every window and dialog the tool makes is named frm... by its objectName.
    QStringList windows;
    QDirIterator it(QStringLiteral(QUARVELTA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        windows << Matches(ReadFile(it.next()),
                           QStringLiteral(R"re(setObjectName\(QStringLiteral\("(frm\w+)"\)\))re"));
    // One known window proves that the pattern still matches the sources. Without this an empty
    // list would pass the loop unnoticed.
    ASSERT_TRUE(windows.contains(QStringLiteral("frmSetupComm")));
    for (const QString& w : windows)
        EXPECT_FALSE(HelpTopicOf(w).isEmpty()) << w.toStdString() << " has no help topic";
}

TEST(ManualCoverage, EveryHelpTopicIsAPageWithItsAnchorAndAPicture) {
    for (const HelpTopic& t : WindowHelpTopics()) {
        SCOPED_TRACE(t.window);
        const QString topic = QString::fromLatin1(t.page);
        const QString page = topic.section(u'#', 0, 0);
        // Takes all that follows the first "#": "setup" for "reports.html#setup", and an empty
        // string for a topic without an anchor, which then skips the id check.
        const QString anchor = topic.section(u'#', 1);
        const QString html = ReadFile(kHelpDir + u'/' + page);
        ASSERT_FALSE(html.isEmpty()) << page.toStdString() << " is missing";
        if (!anchor.isEmpty()) {
            EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(anchor)))
                << page.toStdString() << " has no id " << anchor.toStdString();
        }
        // The picture may be anywhere on the page, not just near the anchor, but it has to come
        // from the images folder.
        EXPECT_FALSE(Matches(html, QStringLiteral(R"re(<img src="(images/[^"]+)")re")).isEmpty())
            << page.toStdString() << " shows no picture";
    }
}

TEST(ManualCoverage, EveryPageIsInTheContentsAndEveryPictureItShowsExists) {
    const QString contents = ReadFile(kHelpDir + QStringLiteral("/QUARVELTA.html"));
    for (const QString& page : ManualPages()) {
        SCOPED_TRACE(page.toStdString());
        const QString html = ReadFile(kHelpDir + u'/' + page);
        // The contents page does not have to list itself. For the others the link must be written
        // exactly as below, right after its list tag.
        if (page != QStringLiteral("QUARVELTA.html")) {
            EXPECT_TRUE(contents.contains(QStringLiteral("<li><a href=\"%1\">").arg(page)));
        }
        for (const QString& image : Matches(html, QStringLiteral(R"re(<img src="([^"]+)")re")))
            EXPECT_TRUE(QFileInfo::exists(kHelpDir + u'/' + image)) << image.toStdString();
        // The lookahead rejects a tag that has an alt attribute before its closing bracket. So
        // <img src="a.png"> is found and fails the test, while <img src="a.png" alt="Main window">
        // is passed over.
        EXPECT_FALSE(
            html.contains(QRegularExpression(QStringLiteral(R"re(<img(?![^>]*\salt=")[^>]*>)re"))))
            << "a picture without its text";
    }
}

// --- F1 ---

class HelpKeyTest : public ShellFixture {
protected:
    // Copies the manual before the base set-up runs, so the pages are in place for whatever that
    // starts. This relies on dir being usable from construction on.
    void SetUp() override {
        // The manual beside the program, where the tool looks for it.
        QDirIterator it(kHelpDir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to =
                dir.path() + QStringLiteral("/Help/") + QDir(kHelpDir).relativeFilePath(from);
            // QFile::copy makes no folders, so the subfolder of a picture has to exist first. The
            // relative path keeps the layout, and with it the links between pages and pictures.
            QDir().mkpath(QFileInfo(to).absolutePath());
            ASSERT_TRUE(QFile::copy(from, to));
        }
        ShellFixture::SetUp();
    }

    static void PressF1(QWidget* w) { QTest::keyClick(w, Qt::Key_F1); }
    // The page the viewer shows, as "page.html#anchor".
    static QString Shown(const HelpViewer* v) {
        // Only the file name and the fragment are compared, so the place of the copied manual does
        // not matter.
        const QUrl source = v->Browser()->source();
        const QString page = QFileInfo(source.toLocalFile()).fileName();
        return source.hasFragment() ? page + u'#' + source.fragment() : page;
    }
};

TEST_F(HelpKeyTest, OpensThePageOfTheWindowThatHasTheKey) {
    struct Case {
        int window;         // Window menu item open at the time
        const char* widget; // where the key goes ("": the main window itself)
        const char* shown;
    } cases[] = {
        {0, "", "QUARVELTA.html"},
        {0, "sbrMain", "QUARVELTA.html"},
        {0, "cmdAlarmReset", "main-display.html"},
        {1, "txtSetup(0)", "setup-parameters.html"},
        {2, "frmData", "shift-data.html"},
        {4, "frmDisplayIO", "io-states.html"},
    };
    // The rows share one main window and run in order, so a viewer opened by an earlier row has to
    // move on to the next page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget);
        main->WindowSwitch(c.window);
        QWidget* w = *c.widget == '\0' ? main.get() : Control<QWidget>(QLatin1String(c.widget));
        ASSERT_NE(w, nullptr);
        PressF1(w);
        ASSERT_NE(main->Help(), nullptr);
        EXPECT_TRUE(main->Help()->isVisible());
        EXPECT_EQ(Shown(main->Help()), QLatin1String(c.shown));
    }
    EXPECT_TRUE(prompts.Messages().empty());
}

// The starting page is deliberately not the one F1 opens for the main window itself, so a viewer
// that fell back to that page would be noticed.
TEST_F(HelpKeyTest, F1InTheViewerLeavesItsPage) {
    PressF1(Control<QWidget>(QStringLiteral("cmdAlarmReset")));
    ASSERT_NE(main->Help(), nullptr);
    PressF1(main->Help()->Browser());
    EXPECT_EQ(Shown(main->Help()), QStringLiteral("main-display.html"));
}

TEST_F(HelpKeyTest, TheViewerShowsThePicturesOfThePage) {
    PressF1(Control<QWidget>(QStringLiteral("cmdAlarmReset")));
    ASSERT_NE(main->Help(), nullptr);
    // The relative name is resolved against the page being shown, and a file that cannot be read
    // gives a null variant.
    const QVariant image = main->Help()->Browser()->loadResource(
        QTextDocument::ImageResource, QUrl(QStringLiteral("images/main-window.png")));
    EXPECT_FALSE(image.isNull());
}

TEST_F(HelpKeyTest, OpensThePageOfAModalDialogInAViewerUsableBesideIt) {
    struct Case {
        const char* item;
        const char* dialog;
        const char* shown;
    } cases[] = {
        {"mnuEditCommPort", "frmSetupComm", "comm-port-settings.html"},
        {"mnuFilePrintSetup", "frmReportSetup", "reports.html#setup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        // Turns null by itself if the viewer is deleted together with its dialog, so it can still
        // be tested after the dialog has gone.
        QPointer<HelpViewer> viewer;
        bool usable = false;
        // Has to be set up before the trigger below, which does not return until the modal dialog
        // is closed. That is also why the lambda may hold references to the locals of this loop.
        WhenModal(QLatin1String(c.dialog), [&](QWidget* d) {
            PressF1(d->focusWidget() != nullptr ? d->focusWidget() : d);
            viewer = d->findChild<HelpViewer*>();
            if (viewer.isNull()) {
                // An ASSERT would leave the lambda here, skip the reject below and keep the dialog
                // open, so the failure is only recorded.
                ADD_FAILURE() << "no viewer over the dialog";
            } else {
                EXPECT_TRUE(viewer->isVisible());
                EXPECT_EQ(Shown(viewer), QLatin1String(c.shown));
                // A window the modal dialog does not block: one of its own.
                usable = d->windowHandle()->isAncestorOf(viewer->windowHandle(),
                                                         QWindow::IncludeTransients);
            }
            QMetaObject::invokeMethod(d, "reject");
        });
        Item(QLatin1String(c.item))->trigger();
        // Drops an answer that was not used, so it cannot meet the dialog of the next row. In that
        // case usable is still false and the row fails.
        answers.clear();
        EXPECT_TRUE(usable);
        EXPECT_TRUE(viewer.isNull() || !viewer->isVisible()) << "the viewer outlived its dialog";
    }
    // F1 in a dialog must not open the main window's own viewer, which the modal dialog would
    // block.
    EXPECT_TRUE(main->Help() == nullptr || !main->Help()->isVisible());
}

TEST_F(HelpKeyTest, AMissingPageIsReportedByItsName) {
    // Removes the copy made by SetUp, not the page in the source tree.
    ASSERT_TRUE(QFile::remove(dir.path() + QStringLiteral("/Help/main-display.html")));
    PressF1(Control<QWidget>(QStringLiteral("cmdAlarmReset")));
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("main-display.html")));
    EXPECT_TRUE(main->Help() == nullptr || !main->Help()->isVisible());
}

} // namespace
} // namespace quarvelta::test
