// The manual's viewer on its own: going back, forward and home, finding in the page, pictures
// fitted to the window's width, and the size it keeps.
#include "support/RunPass.h"
#include "ui/uiHelpViewer.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>

namespace quarvelta::test {
namespace {

// ASSERT_TRUE leaves only this helper: when the file can't be opened the test is marked failed,
// but SetUp goes on to its next line. The file is closed as f goes out of scope, so the text is on
// disk before the viewer loads it.
void WriteText(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

QString Page(const QString& body) {
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>%1"
                          "</body></html>")
        .arg(body);
}

// Each test gets its own folder of pages and a viewer showing the contents page. The stored window
// size lives outside that folder, so it is removed both before and after a test.
class HelpViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This has to come before the viewer is made, since a new viewer takes its size from this
        // key.
        ToolSettings().remove(QLatin1String(HelpViewer::kSizeKey));
        WriteText(Path("QUARVELTA.html"),
                  Page(QStringLiteral("<h1>Contents</h1><p><a href=\"one.html\">One</a></p>")));
        WriteText(Path("one.html"), Page(QStringLiteral("<h1>One</h1><p>alpha beta alpha gamma "
                                                        "<a href=\"two.html\">two</a> "
                                                        "alpha</p>")));
        WriteText(Path("two.html"), Page(QStringLiteral("<h1>Two</h1><p>Second page.</p>")));
        // Four to one, and wider than every window tried below except the one of 2000; the height
        // checks count on that ratio.
        QImage wide(1600, 400, QImage::Format_RGB32);
        wide.fill(Qt::darkCyan);
        ASSERT_TRUE(wide.save(Path("wide.png")));
        QImage small(100, 50, QImage::Format_RGB32);
        small.fill(Qt::red);
        ASSERT_TRUE(small.save(Path("small.png")));
        // The picture tests go by this order: wide in a paragraph, wide in a list, then small. The
        // 80 paragraphs below the heading leave enough page to scroll the heading up to the top of
        // the window.
        WriteText(Path("pictures.html"),
                  Page(QStringLiteral("<p><img src=\"wide.png\" alt=\"wide\"></p><ul><li><img "
                                      "src=\"wide.png\" alt=\"in a list\"></li></ul><p><img "
                                      "src=\"small.png\" alt=\"small\"></p><h2 "
                                      "id=\"after\">After</h2>") +
                       QStringLiteral("<p>More text.</p>").repeated(80)));
        viewer = std::make_unique<HelpViewer>();
        ASSERT_TRUE(viewer->OpenPage(Path("QUARVELTA.html"), QString()));
        viewer->show();
        // Press() sends keys to the application's focus widget, and there is one only while a
        // window is active. With the page focused here, a test's first key goes to the page.
        QApplication::setActiveWindow(viewer.get());
        viewer->Browser()->setFocus();
    }
    void TearDown() override {
        // The viewer goes first, so that anything it might store on its way out is removed with
        // the key.
        viewer.reset();
        ToolSettings().remove(QLatin1String(HelpViewer::kSizeKey));
    }

    static QSettings ToolSettings() {
        return QSettings(QStringLiteral("quarvelta"), QStringLiteral("quarvelta"));
    }
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QString Shown() const {
        return QFileInfo(viewer->Browser()->source().toLocalFile()).fileName();
    }
    // ASSERT_NE can't be used in a function that returns a value, so a missing control is reported
    // here and null is still returned. Callers that use the pointer further check it themselves.
    template <class T> T* Control(const char* name) const {
        T* w = viewer->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // A key as the keyboard gives it, to the widget that has the focus in the viewer.
    void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Focus is looked up anew for each key, so keys follow it from the page to the find field
        // and back. With nothing focused, the viewer itself gets the key.
        QWidget* target =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : viewer.get();
        QTest::keyClick(target, Qt::Key(key), mods);
    }
    // The selection in the page: where it starts, and its text.
    std::pair<int, QString> Selection() const {
        // With nothing selected this gives the cursor's position and an empty text.
        const QTextCursor c = viewer->Browser()->textCursor();
        return {c.selectionStart(), c.selectedText()};
    }
    // Handling one event can post another, as a resize does when it leads to a new layout, so one
    // pass may not be enough.
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Declared before the viewer and so destroyed after it: the pages outlast the window that
    // shows them.
    QTemporaryDir dir;
    std::unique_ptr<HelpViewer> viewer;
};

TEST_F(HelpViewerTest, BackForwardAndHomeByTheirKeys) {
    QAction* back = Control<QAction>("actHelpBack");
    QAction* forward = Control<QAction>("actHelpForward");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    // Two links followed: contents -> one -> two.
    viewer->Browser()->setSource(QUrl::fromLocalFile(Path("one.html")));
    viewer->Browser()->setSource(QUrl::fromLocalFile(Path("two.html")));
    // Each row starts where the one before ended. Home is a new visit, not a step back: pressed on
    // one.html it drops two.html from the forward list, so forward goes off, and Backspace then
    // returns to one.html with forward on again.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* shown;
        bool back, forward;
    } steps[] = {
        {Qt::Key_Left, Qt::AltModifier, "one.html", true, true},
        {Qt::Key_Left, Qt::AltModifier, "QUARVELTA.html", false, true},
        {Qt::Key_Right, Qt::AltModifier, "one.html", true, true},
        {Qt::Key_Right, Qt::AltModifier, "two.html", true, false},
        {Qt::Key_Backspace, Qt::NoModifier, "one.html", true, true},
        {Qt::Key_Home, Qt::AltModifier, "QUARVELTA.html", true, false},
        {Qt::Key_Backspace, Qt::NoModifier, "one.html", true, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.shown);
        Press(s.key, s.mods);
        EXPECT_EQ(Shown(), QLatin1String(s.shown));
        EXPECT_EQ(back->isEnabled(), s.back);
        EXPECT_EQ(forward->isEnabled(), s.forward);
    }
    EXPECT_TRUE(viewer->isVisible());
}

TEST_F(HelpViewerTest, FindsInThePageForwardBackwardAndRoundTheEnd) {
    viewer->Browser()->setSource(QUrl::fromLocalFile(Path("one.html")));
    QWidget* bar = Control<QWidget>("fraHelpFind");
    auto* field = Control<QLineEdit>("txtHelpFind");
    auto* status = Control<QLabel>("lblHelpFindStatus");
    ASSERT_TRUE(bar && field && status);
    EXPECT_FALSE(bar->isVisible());
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("alpha"));
    // The three places of "alpha" in the page's text.
    const QString text = viewer->Browser()->document()->toPlainText();
    // The text reads "One", a line break, then "alpha beta alpha gamma two alpha", which puts the
    // three at 4, 15 and 31. They can be compared with cursor positions because the plain text has
    // one character for each position in this page.
    const int first = int(text.indexOf(QLatin1String("alpha")));
    const int second = int(text.indexOf(QLatin1String("alpha"), first + 1));
    const int third = int(text.indexOf(QLatin1String("alpha"), second + 1));
    ASSERT_GT(third, second);
    // No Enter was pressed: typing alone searches, and the longer text stays on the first match
    // instead of moving on with each letter.
    EXPECT_EQ(Selection(), std::make_pair(first, QStringLiteral("alpha")));
    // The search starts from the first match, selected by the typing, and each row goes on from
    // the match before it.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int at;
    } steps[] = {
        {Qt::Key_Return, Qt::NoModifier, second},   {Qt::Key_F3, Qt::NoModifier, third},
        {Qt::Key_Return, Qt::NoModifier, first},    // round the end
        {Qt::Key_Return, Qt::ShiftModifier, third}, // round the beginning
        {Qt::Key_F3, Qt::ShiftModifier, second},    {Qt::Key_Enter, Qt::NoModifier, third},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        Press(s.key, s.mods);
        EXPECT_EQ(Selection().first, s.at);
        // Going round either end still counts as found, so no message appears.
        EXPECT_TRUE(status->text().isEmpty());
        EXPECT_TRUE(viewer->isVisible()); // Enter finds; it does not close the viewer
    }
    // Backspace edits the text there, it does not go back a page.
    Press(Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("alph"));
    EXPECT_EQ(Shown(), QStringLiteral("one.html"));

    // Selecting the leftover "alph" lets the typed word replace it instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("zebra"));
    EXPECT_EQ(status->text(), QStringLiteral("Not found"));
    Press(Qt::Key_F3);
    EXPECT_EQ(status->text(), QStringLiteral("Not found"));
    // A failed search must also clear the earlier match, or "alpha" would still look like the
    // result.
    EXPECT_EQ(viewer->Browser()->textCursor().selectedText(), QString());

    // Escape closes the bar, the second one the viewer.
    Press(Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(viewer->isVisible());
    Press(Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(HelpViewerTest, F3AfterTheBarWasClosedFindsTheTextAgain) {
    viewer->Browser()->setSource(QUrl::fromLocalFile(Path("one.html")));
    viewer->ShowFind();
    QTest::keyClicks(Control<QLineEdit>("txtHelpFind"), QStringLiteral("gamma"));
    Press(Qt::Key_Escape);
    ASSERT_TRUE(viewer->Browser()->hasFocus());
    // textCursor() returns a copy, so the moved cursor has to be set back. Moving it to the start
    // also drops the selection left by the typing; with "gamma" still selected, the check below
    // would pass even if F3 did nothing.
    QTextCursor c = viewer->Browser()->textCursor();
    c.movePosition(QTextCursor::Start);
    viewer->Browser()->setTextCursor(c);
    Press(Qt::Key_F3);
    EXPECT_EQ(Selection().second, QStringLiteral("gamma"));
}

// The pictures of a page as they are laid out: width and height, and the width of the picture
// drawn there.
struct Shape {
    // A width or height of 0 means the page's format sets none and the picture keeps its own size.
    int width, height, drawn;
};
// Walks the blocks and their fragments in document order, giving one entry per image fragment. The
// drawn width comes from the resource the document holds under the picture's name, either a pixmap
// or the file's raw bytes; with neither it stays 0.
std::vector<Shape> Pictures(const QTextBrowser& b) {
    std::vector<Shape> out;
    const QTextDocument* doc = b.document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QTextImageFormat img = f.toImageFormat();
            const QVariant v = doc->resource(QTextDocument::ImageResource, QUrl(img.name()));
            int drawn = 0;
            if (v.typeId() == QMetaType::QPixmap)
                drawn = qRound(v.value<QPixmap>().deviceIndependentSize().width());
            else if (v.typeId() == QMetaType::QByteArray)
                drawn = QImage::fromData(v.toByteArray()).width();
            out.push_back({int(img.width()), int(img.height()), drawn});
        }
    return out;
}

TEST_F(HelpViewerTest, PicturesWiderThanTheWindowAreScaledToItAndBackOnResize) {
    ASSERT_TRUE(viewer->OpenPage(Path("QUARVELTA.html"), QStringLiteral("pictures.html")));
    QTextBrowser& b = *viewer->Browser();
    // Narrow, narrower, wide enough for the whole picture, then narrow again: the scaling has to
    // follow the window both ways, and after having been undone.
    for (const int width : {600, 420, 2000, 700}) {
        SCOPED_TRACE(width);
        viewer->resize(width, 500);
        Settle();
        const std::vector<Shape> p = Pictures(b);
        ASSERT_EQ(p.size(), 3u);
        // The viewport leaves out the vertical scroll bar, so this is the width the page really
        // has.
        const int room = b.viewport()->width();
        for (size_t i = 0; i < 2; ++i) {
            if (width >= 2000) {
                EXPECT_EQ(p[i].width, 0) << i; // as the file has it
                EXPECT_EQ(p[i].drawn, 1600) << i;
                continue;
            }
            EXPECT_LT(p[i].width, room) << i;
            // The lower bound catches a picture shrunk far more than the window asks for.
            EXPECT_GT(p[i].width, room / 2) << i;
            // Height is a whole number, hence the tolerance: a width of 563 wants a height of
            // 140.75, and 141 gives 564 while 140 gives 560.
            EXPECT_NEAR(p[i].height * 4, p[i].width, 4) << i; // aspect kept
            EXPECT_EQ(p[i].drawn, p[i].width) << i;           // drawn at its size, not stretched
        }
        if (width < 2000) {
            EXPECT_LT(p[1].width, p[0].width); // the list's indent
        }
        EXPECT_EQ(p[2].width, 0); // the small one as it is
        EXPECT_EQ(b.horizontalScrollBar()->maximum(), 0) << "the page scrolls sideways";
    }
}

// The page opens at its anchor as the pictures are laid out in the end, not as they came.
TEST_F(HelpViewerTest, AnAnchorBelowScaledPicturesIsAtTheTopOfTheWindow) {
    // Sized before the page is opened, so the pictures need scaling while the anchor is being
    // sought.
    viewer->resize(600, 500);
    Settle();
    ASSERT_TRUE(viewer->OpenPage(Path("QUARVELTA.html"), QStringLiteral("pictures.html#after")));
    Settle();
    QTextBrowser& b = *viewer->Browser();
    // Without scaled pictures above the heading the test would prove nothing.
    ASSERT_NE(Pictures(b)[0].width, 0);
    const QTextBlock heading = b.document()->find(QStringLiteral("After")).block();
    ASSERT_TRUE(heading.isValid());
    // The block's place is measured from the top of the document; taking off the scroll value
    // gives its place in the window. At 600 wide the two wide pictures are under 150 high each
    // instead of 400, so a scroll position worked out from their full size would be off by more
    // than 500.
    const qreal top = b.document()->documentLayout()->blockBoundingRect(heading).top() -
                      b.verticalScrollBar()->value();
    EXPECT_GE(top, -1);
    EXPECT_LT(top, 40);
}

TEST_F(HelpViewerTest, TheManualsContentsPageDoesNotScrollSideways) {
    const QString help = dir.filePath(QStringLiteral("manual"));
    // The real manual is copied from the source tree, so this test also depends on what its
    // contents page holds.
    QDirIterator it(QStringLiteral(QUARVELTA_SOURCE_DIR "/Help"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // The relative path keeps the subfolders, so links between pages and pictures still
        // resolve in the copy.
        const QString to =
            help + u'/' + QDir(QStringLiteral(QUARVELTA_SOURCE_DIR "/Help")).relativeFilePath(from);
        // QFile::copy creates no folders, so the target's folder must exist first.
        QDir().mkpath(QFileInfo(to).absolutePath());
        ASSERT_TRUE(QFile::copy(from, to));
    }
    viewer->resize(640, 600);
    ASSERT_TRUE(viewer->OpenPage(help + QStringLiteral("/QUARVELTA.html"), QString()));
    Settle();
    ASSERT_FALSE(Pictures(*viewer->Browser()).empty());
    EXPECT_EQ(viewer->Browser()->horizontalScrollBar()->maximum(), 0);
}

TEST_F(HelpViewerTest, KeepsTheSizeTheUserGaveIt) {
    // The fixture removes and writes a settings key, so the test insists that the settings file
    // lies under the scratch configuration folder.
    const QString scratch = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(scratch.isEmpty());
    EXPECT_TRUE(ToolSettings().fileName().startsWith(scratch)) << "not the test's own settings";
    // Opened and closed as it came: nothing is written.
    viewer->close();
    EXPECT_FALSE(ToolSettings().contains(QLatin1String(HelpViewer::kSizeKey)));
    // Closing only hid the viewer, so the same one can be shown again and resized.
    viewer->show();
    viewer->resize(900, 610);
    Settle();
    viewer->close();
    EXPECT_EQ(ToolSettings().value(QLatin1String(HelpViewer::kSizeKey)).toSize(), QSize(900, 610));
    // Never shown or resized, so its size can only come from what the first viewer stored on
    // closing.
    HelpViewer next;
    EXPECT_EQ(next.size(), QSize(900, 610));
}

} // namespace
} // namespace quarvelta::test
