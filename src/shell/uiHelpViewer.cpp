#include "shell/uiHelpViewer.h"

#include <QDialogButtonBox>
#include <QFileInfo>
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
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mBrowser);
    layout->addWidget(buttons);
    resize(720, 640);
}

bool HelpViewer::OpenContents(const QString& helpFile) {
    const QFileInfo info(helpFile);
    if (!info.isFile() || !info.isReadable())
        return false;
    mBrowser->setSearchPaths({info.absolutePath()});
    mBrowser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    mBrowser->moveCursor(QTextCursor::Start);
    return true;
}

} // namespace quarvelta
