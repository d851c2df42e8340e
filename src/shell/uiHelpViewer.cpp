/*
 * Shows pages of the manual in a window that does not block the others, and finds the manual's
 * topic for a widget. The key filter catches F1 and hands the widget to a callback; HelpTopicAt()
 * can turn a widget into a topic in the form that OpenPage() takes.
 */
#include "shell/uiHelpViewer.h"

#include "shell/HelpTopics.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace quarvelta {

HelpViewer::HelpViewer(QWidget* parent) : QDialog(parent), mBrowser(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("QUARVELTA Help"));
    setModal(false);
    mBrowser->setObjectName(QStringLiteral("txtHelp"));
    mBrowser->setOpenExternalLinks(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mBrowser);
    layout->addWidget(buttons);
    resize(720, 640);
}

bool HelpViewer::OpenPage(const QString& helpFile, const QString& topic) {
    // With topic "ports.html#com" the page is "ports.html", looked up in the folder of the
    // contents file, and the anchor is "com". With "#com" the page is empty and the contents file
    // itself is used.
    const QString page = topic.section(u'#', 0, 0);
    const QString anchor = topic.section(u'#', 1);
    const QFileInfo contents(helpFile);
    const QFileInfo info(page.isEmpty() ? helpFile : contents.dir().filePath(page));
    if (!info.isFile() || !info.isReadable())
        return false;
    mBrowser->setSearchPaths({info.absolutePath()});
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    mBrowser->setSource(url); // the page shown already only scrolls to the anchor
    if (anchor.isEmpty())
        mBrowser->moveCursor(QTextCursor::Start);
    return true;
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
    for (QWidget* p = w; p != nullptr; p = p->parentWidget())
        if (qobject_cast<HelpViewer*>(p) != nullptr)
            return false;
    mOnHelp(w);
    // Returning true uses up the key. Otherwise Qt could offer it to the parent widgets in turn,
    // and the callback would run again for each.
    return true;
}

QString HelpTopicAt(const QWidget* w) {
    // parentWidget() also crosses from a dialog to the window that owns it, so a dialog without a
    // topic gets that of its owner.
    for (; w != nullptr; w = w->parentWidget())
        if (QString topic = HelpTopicOf(w->objectName()); !topic.isEmpty())
            return topic;
    return {};
}

} // namespace quarvelta
