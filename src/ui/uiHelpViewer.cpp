/*
 * Shows help pages in a non-modal window and leads a key press on a widget to the help page for
 * it. OpenPage loads a page into the browser; the browser's source-changed signal then runs
 * FitImages, which shrinks wide pictures to the page, and each resize of the browser runs it
 * again. The find bar, the F3 actions and Enter meet in FindNext, which keeps the browser's text
 * cursor as the place to search from. The window size goes to the user's settings when the window
 * hides and is read back by the constructor. Separately, HelpKeyFilter hands F1 with its widget to
 * a callback, and HelpTopicAt finds the topic nearest to a widget.
 */
#include "ui/uiHelpViewer.h"

#include "ui/HelpTopics.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <vector>

namespace quarvelta {
namespace {

// Where a scaled picture keeps the name of its file.
constexpr int kPictureFile = QTextFormat::UserProperty + 1;
// Narrower than this the pictures are left as they are: there is no page to fit them to.
constexpr int kNarrowest = 48;
constexpr const char* kNotFound = "Not found";

QSettings ToolUserSettings() {
    return QSettings(QStringLiteral("quarvelta"), QStringLiteral("quarvelta"));
}

// A document resource may come as an image, a pixmap or the raw bytes of a file. Another type, or
// bytes that cannot be decoded, gives a null image, which FitImages leaves unscaled.
QImage PictureOf(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QImage:
        return v.value<QImage>();
    case QMetaType::QPixmap:
        return v.value<QPixmap>().toImage();
    case QMetaType::QByteArray:
        return QImage::fromData(v.toByteArray());
    default:
        return {};
    }
}

// The room a picture in block b has across the page.
qreal RoomIn(const QTextBlock& b, qreal pageWidth) {
    const QTextDocument* doc = b.document();
    const QTextBlockFormat f = b.blockFormat();
    // In a list the indent comes from the list's format, not from the block's own. With a page of
    // 676, no margins, an indent of 1 and an indent width of 40, the room is 636.
    const int indent = b.textList() != nullptr ? b.textList()->format().indent() : f.indent();
    return pageWidth - f.leftMargin() - f.rightMargin() - f.textIndent() -
           indent * doc->indentWidth();
}

} // namespace

HelpViewer::HelpViewer(QWidget* parent) : QDialog(parent), mBrowser(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("QUARVELTA Help"));
    setModal(false);
    setSizeGripEnabled(true);
    mBrowser->setObjectName(QStringLiteral("txtHelp"));
    mBrowser->setOpenExternalLinks(true);
    mBrowser->document()->setUndoRedoEnabled(false); // scaling pictures is no edit
    mBrowser->installEventFilter(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // QDialog turns its push buttons into auto-default ones, so Enter could press Close while the
    // user is reading or searching.
    buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildToolBar());
    layout->addWidget(mBrowser);
    layout->addWidget(BuildFindBar());
    layout->addWidget(buttons);
    // Runs once the new page is in the document. The picture cache is keyed by the name written in
    // the page, and the same relative name may mean another file on another page, so it is emptied
    // when the page changes. A jump to an anchor in the same page differs only in the fragment and
    // keeps the cache.
    connect(mBrowser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        const QString page = url.adjusted(QUrl::RemoveFragment).toString();
        if (page != mShownPage) {
            mPictures.clear();
            mShownPage = page;
        }
        FitImages();
        // The anchor was scrolled to before the pictures got their size.
        if (url.hasFragment())
            mBrowser->scrollToAnchor(url.fragment());
    });
    // With nothing stored, toSize gives an invalid size and the window opens at 720 by 640.
    const QSize kept = ToolUserSettings().value(QLatin1String(kSizeKey)).toSize();
    resize(kept.isValid() && !kept.isEmpty() ? kept : QSize(720, 640));
    // Read back from the window, not taken from the stored value, because resize keeps to the
    // layout's limits. hideEvent compares with this to tell whether the size has changed.
    mRestoredSize = size();
}

QToolBar* HelpViewer::BuildToolBar() {
    auto* tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("tbrHelp"));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto add = [&](const char* name, const QString& text, QStyle::StandardPixmap icon,
                         const QList<QKeySequence>& keys) {
        QAction* a = tools->addAction(style()->standardIcon(icon), text);
        a->setObjectName(QLatin1String(name));
        a->setShortcuts(keys);
        // Gives for example "Back (Alt+Left)", with the keys spelled as the platform spells them.
        a->setToolTip(QStringLiteral("%1 (%2)").arg(
            text, QKeySequence::listToString(keys, QKeySequence::NativeText)));
        return a;
    };
    mBack = add("actHelpBack", QStringLiteral("Back"), QStyle::SP_ArrowBack,
                {QKeySequence(Qt::ALT | Qt::Key_Left)});
    mForward = add("actHelpForward", QStringLiteral("Forward"), QStyle::SP_ArrowForward,
                   {QKeySequence(Qt::ALT | Qt::Key_Right)});
    mHome = add("actHelpHome", QStringLiteral("Home"), QStyle::SP_DirHomeIcon,
                {QKeySequence(Qt::ALT | Qt::Key_Home)});
    tools->addSeparator();
    QAction* find = add("actHelpFind", QStringLiteral("Find"), QStyle::SP_FileDialogContentsView,
                        {QKeySequence::Find});
    // There is no history yet; from here on the browser's two availability signals switch these
    // actions.
    mBack->setEnabled(false);
    mForward->setEnabled(false);
    connect(mBack, &QAction::triggered, mBrowser, &QTextBrowser::backward);
    connect(mForward, &QAction::triggered, mBrowser, &QTextBrowser::forward);
    connect(mBrowser, &QTextBrowser::backwardAvailable, mBack, &QAction::setEnabled);
    connect(mBrowser, &QTextBrowser::forwardAvailable, mForward, &QAction::setEnabled);
    connect(mHome, &QAction::triggered, this, &HelpViewer::Home);
    connect(find, &QAction::triggered, this, &HelpViewer::ShowFind);
    // F3 and Shift+F3 also when the bar is closed: the last text again, as in a web browser.
    for (const bool backward : {false, true}) {
        auto* again = new QAction(this);
        again->setObjectName(backward ? QStringLiteral("actHelpFindPrevious")
                                      : QStringLiteral("actHelpFindNext"));
        again->setShortcut(backward ? QKeySequence(Qt::SHIFT | Qt::Key_F3)
                                    : QKeySequence(Qt::Key_F3));
        // A shortcut works only for an action that belongs to a widget. Adding it to the dialog,
        // not to the tool bar, gives the key without a button.
        addAction(again);
        connect(again, &QAction::triggered, this, [this, backward] {
            if (mFindText->text().isEmpty())
                ShowFind();
            else
                FindNext(backward);
        });
    }
    return tools;
}

QWidget* HelpViewer::BuildFindBar() {
    mFindBar = new QWidget(this);
    mFindBar->setObjectName(QStringLiteral("fraHelpFind"));
    auto* row = new QHBoxLayout(mFindBar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Find:"), mFindBar);
    mFindText = new QLineEdit(mFindBar);
    mFindText->setObjectName(QStringLiteral("txtHelpFind"));
    mFindText->setClearButtonEnabled(true);
    // The filter takes Enter and Shift+Enter here before the line edit and the dialog see them.
    mFindText->installEventFilter(this);
    label->setBuddy(mFindText);
    auto* previous = new QPushButton(QStringLiteral("Previous"), mFindBar);
    previous->setObjectName(QStringLiteral("cmdHelpFindPrevious"));
    previous->setToolTip(QStringLiteral("The place before (Shift+F3, Shift+Enter)"));
    auto* next = new QPushButton(QStringLiteral("Next"), mFindBar);
    next->setObjectName(QStringLiteral("cmdHelpFindNext"));
    next->setToolTip(QStringLiteral("The next place (F3, Enter)"));
    mFindStatus = new QLabel(mFindBar);
    mFindStatus->setObjectName(QStringLiteral("lblHelpFindStatus"));
    // Room for the word from the start, so that the field does not shrink when it shows.
    mFindStatus->setMinimumWidth(
        mFindStatus->fontMetrics().horizontalAdvance(QLatin1String(kNotFound)) + 8);
    auto* close = new QToolButton(mFindBar);
    close->setObjectName(QStringLiteral("cmdHelpFindClose"));
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    close->setToolTip(QStringLiteral("Close the find bar (Esc)"));
    for (QPushButton* b : {previous, next})
        b->setAutoDefault(false);
    row->addWidget(label);
    row->addWidget(mFindText, 1);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(mFindStatus);
    row->addStretch();
    row->addWidget(close);
    // textEdited comes for the user's typing only, so a text set by code would start no search.
    connect(mFindText, &QLineEdit::textEdited, this, &HelpViewer::FindAsTyped);
    connect(previous, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(next, &QPushButton::clicked, this, [this] { FindNext(false); });
    connect(close, &QToolButton::clicked, this, &HelpViewer::CloseFind);
    mFindBar->hide();
    return mFindBar;
}

bool HelpViewer::OpenPage(const QString& helpFile, const QString& topic) {
    // "setup.html#range" gives the page "setup.html" and the anchor "range". "#range" gives an
    // empty page, which stands for the contents file itself. A page name is taken relative to the
    // folder of the contents file.
    const QString page = topic.section(u'#', 0, 0);
    const QString anchor = topic.section(u'#', 1);
    const QFileInfo contents(helpFile);
    const QFileInfo info(page.isEmpty() ? helpFile : contents.dir().filePath(page));
    if (!info.isFile() || !info.isReadable())
        return false;
    // Set only after the page was found readable: a failed call leaves the page shown and the Home
    // target as they were.
    mHomeFile = contents.absoluteFilePath();
    mBrowser->setSearchPaths({info.absolutePath()});
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    mBrowser->setSource(url); // the page shown already only scrolls to the anchor
    // setSource does not reload the page already shown, so the reader could be left in the middle
    // of it; this goes to its top. With an anchor the scrolling is left to the browser.
    if (anchor.isEmpty())
        mBrowser->moveCursor(QTextCursor::Start);
    return true;
}

void HelpViewer::Home() {
    if (!mHomeFile.isEmpty())
        mBrowser->setSource(QUrl::fromLocalFile(mHomeFile));
}

// --- Find in the page ---

void HelpViewer::ShowFind() {
    mFindBar->show();
    mFindText->setFocus(Qt::ShortcutFocusReason);
    mFindText->selectAll();
}

void HelpViewer::CloseFind() {
    mFindBar->hide();
    mFindStatus->clear();
    mBrowser->setFocus(Qt::OtherFocusReason);
}

// Searches from the browser's cursor and selects what it finds, so the next call goes on from
// there. Returns false for an empty text, without a message, and for a text that is nowhere in the
// page.
bool HelpViewer::FindNext(bool backward) {
    const QString text = mFindText->text();
    mFindStatus->clear();
    if (text.isEmpty())
        return false;
    // No flag for case or whole words: "set" also finds "Setup".
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    const QTextCursor before = mBrowser->textCursor();
    if (mBrowser->find(text, flags))
        return true;
    // Round the end of the page, as a web browser goes.
    QTextCursor from(mBrowser->document());
    from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    mBrowser->setTextCursor(from);
    if (mBrowser->find(text, flags))
        return true;
    // The second search began at the end of the page; putting the cursor back leaves the reader's
    // place and selection unchanged after a failure.
    mBrowser->setTextCursor(before);
    mFindStatus->setText(QLatin1String(kNotFound));
    return false;
}

// Each letter typed finds the text from where the last one was found, so the place grows with
// the word.
void HelpViewer::FindAsTyped() {
    // If "se" was found at 40 to 42, the search for "set" must begin at 40: from the cursor at 42
    // it would pass over the same word. When the field is emptied this also drops the selection.
    QTextCursor c = mBrowser->textCursor();
    c.setPosition(c.selectionStart());
    mBrowser->setTextCursor(c);
    if (!FindNext(false) && mFindText->text().isEmpty())
        mFindStatus->clear();
}

void HelpViewer::keyPressEvent(QKeyEvent* event) {
    // The first Esc closes the find bar; with the bar hidden the key reaches QDialog, which closes
    // the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        mFindBar->isVisible()) {
        CloseFind();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool HelpViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mFindText && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            FindNext(key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    if (watched == mBrowser && event->type() == QEvent::KeyPress) {
        // Backspace goes back, as in a web browser (the page cannot be edited anyway).
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
            // Returning true afterwards keeps the key from the browser, so one press goes back one
            // page.
            mBrowser->backward();
            return true;
        }
    }
    if (watched == mBrowser && event->type() == QEvent::Resize)
        FitImages();
    return QDialog::eventFilter(watched, event);
}

void HelpViewer::hideEvent(QHideEvent* event) {
    // Only a size the user chose is kept: a viewer merely opened writes nothing.
    if (size() != mRestoredSize) {
        ToolUserSettings().setValue(QLatin1String(kSizeKey), size());
        // Hiding again without a new resize then writes nothing.
        mRestoredSize = size();
    }
    QDialog::hideEvent(event);
}

// --- Pictures ---

void HelpViewer::FitImages() {
    // Works in two passes: first it lists the pictures with their room, then it changes their
    // formats. It can be run any number of times, since each scaling starts from the original file
    // and not from the last scaled copy.
    QTextDocument* doc = mBrowser->document();
    // The same room with and without the vertical scroll bar, so that scaling the pictures,
    // which may take the bar away or bring it, never asks for another scaling.
    const int scrollBar = mBrowser->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                         mBrowser->verticalScrollBar());
    // A viewport of 700, a scroll bar of 16 and a document margin of 4 leave 700 - 16 - 8 = 676.
    const qreal page =
        mBrowser->maximumViewportSize().width() - scrollBar - 2 * doc->documentMargin();
    struct Picture {
        int at, length;
        QTextImageFormat format;
        qreal room;
    };
    // Collected beforehand because setCharFormat changes the fragments the loop walks over. The
    // positions stay valid, as a format change neither adds nor removes characters.
    std::vector<Picture> pictures;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (const QTextFragment f = it.fragment();
                f.isValid() && f.charFormat().isImageFormat())
                pictures.push_back(
                    {f.position(), f.length(), f.charFormat().toImageFormat(), RoomIn(b, page)});
    const qreal ratio = mBrowser->devicePixelRatioF();
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        QTextImageFormat format = p.format;
        const bool scaled = format.hasProperty(kPictureFile);
        // After scaling, the format's name is that of the fitted copy, so the original name has to
        // come from the property.
        const QString file = scaled ? format.stringProperty(kPictureFile) : format.name();
        if (!mPictures.contains(file))
            mPictures.insert(file,
                             PictureOf(doc->resource(QTextDocument::ImageResource, QUrl(file))));
        const QImage& image = mPictures[file];
        const int width = int(p.room);
        // Pictures that fit, could not be loaded or have no page to fit get their original name
        // back if an earlier pass had scaled them; the others are not touched.
        if (image.isNull() || image.width() <= width || width < kNarrowest) {
            if (!scaled)
                continue;
            format.setName(file);
            format.clearProperty(QTextFormat::ImageWidth);
            format.clearProperty(QTextFormat::ImageHeight);
            format.clearProperty(kPictureFile);
        } else {
            // Already at this width: without this stop each resize event would scale and lay out
            // the pictures again, even when only the height changed.
            if (scaled && int(format.width()) == width)
                continue;
            // A picture of 1200 by 600 in a room of 636 becomes 318 high; the lower bound of 1
            // keeps a very flat picture from vanishing.
            const int height = qMax(1, qRound(image.height() * qreal(width) / image.width()));
            // Scaled to device pixels for a sharp picture: at a ratio of 1.5, 636 by 318 becomes
            // 954 by 477. The pixmap is then marked with the ratio, while the format below keeps
            // the logical size.
            QPixmap fitted =
                QPixmap::fromImage(image.scaled(qRound(width * ratio), qRound(height * ratio),
                                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            fitted.setDevicePixelRatio(ratio);
            // One scaled copy for each place (a picture may be shown twice with different
            // room), replaced when the window's width changes.
            QUrl name = doc->baseUrl().resolved(QUrl(file));
            // The number in the query makes the name unique within the page, and using it again on
            // the next pass replaces the old copy instead of adding one.
            name.setQuery(QStringLiteral("fitted=%1").arg(i));
            doc->addResource(QTextDocument::ImageResource, name, fitted);
            format.setName(name.toString());
            format.setWidth(width);
            format.setHeight(height);
            format.setProperty(kPictureFile, file);
        }
        QTextCursor c(doc);
        c.setPosition(p.at);
        c.setPosition(p.at + p.length, QTextCursor::KeepAnchor);
        c.setCharFormat(format);
    }
}

HelpKeyFilter::HelpKeyFilter(std::function<void(QWidget*)> onHelp, QObject* parent)
    : QObject(parent), mOnHelp(std::move(onHelp)) {}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The key comes to the window system's window first, then to the focus widget: the widget
    // is the one that tells where the user is.
    auto* w = qobject_cast<QWidget*>(watched);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || w == nullptr)
        return false;
    // Within the help viewer itself F1 is passed on, so help is not asked for about the help
    // window.
    for (QWidget* p = w; p != nullptr; p = p->parentWidget())
        if (qobject_cast<HelpViewer*>(p) != nullptr)
            return false;
    mOnHelp(w);
    return true;
}

// Walks from the widget up through its parents and takes the first topic found, so a field's own
// topic wins over that of its frame or window. Gives an empty string when none has one, or for a
// null widget.
QString HelpTopicAt(const QWidget* w) {
    for (; w != nullptr; w = w->parentWidget())
        if (QString topic = HelpTopicOf(w->objectName()); !topic.isEmpty())
            return topic;
    return {};
}

} // namespace quarvelta
