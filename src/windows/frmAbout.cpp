/*
 * Builds the About box and starts the system information tool from it. The constructor creates the
 * labels and buttons as children of the box, connects the buttons and then arranges them in nested
 * layouts; showEvent centres the box when the program shows it. Closing destroys the box, so it
 * must be created with new and its pointer not used after that. The Prompts object is held by
 * reference and has to outlive it.
 */
#include "windows/frmAbout.h"

#include "data/SystemInfo.h"
#include "link/Prompts.h"
#include "link/Version.h"
#include "ui/uiUtility.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quarvelta {
namespace {

QFrame* Separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    return line;
}

QLabel* Text(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Lets the user mark the text with the mouse and copy it, such as the version the service
    // department is to be told.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

QString AboutVersionText() {
    return QStringLiteral("Version ") + ToolVersion();
}

frmAbout::frmAbout(Prompts& prompts, QString programDir, QWidget* parent)
    : QDialog(parent), mPrompts(prompts), mProgramDir(std::move(programDir)) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About QUARVELTA"));
    setAttribute(Qt::WA_DeleteOnClose);

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    lblTitle = Text("lblTitle", QStringLiteral("Ductor ZOR Set-up Utility"), this);
    QFont big = lblTitle->font();
    // Scaled from the label's own font, so the title keeps its proportion to the other texts: 10
    // points become 15.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    lblTitle->setFont(big);
    lblVersion = Text("lblVersion", AboutVersionText(), this);
    lblDescription = Text("lblDescription",
                          QStringLiteral("QUARVELTA, the set-up and monitoring tool for the "
                                         "pneumatic ductor colour control.\n"
                                         "Copyright \u00A9 the QUARVELTA developers. "
                                         "All rights reserved."),
                          this);
    lblDescription->setWordWrap(true);
    lblTechSupport = Text("lblTechSupport",
                          QStringLiteral("Technical Support:\n"
                                         "Help > Help Topics describes every window of the "
                                         "tool.\n"
                                         "For the controller and the machine, call the "
                                         "service department of your machine's supplier\n"
                                         "and give them the version above."),
                          this);
    lblTechSupport->setWordWrap(true);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    // Without this the button would become the default one when it gets the focus. Now Enter still
    // presses OK while the focus is here, and Space presses this button.
    cmdSysInfo->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::close);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    auto* head = new QGridLayout;
    // The icon spans the rows of title and version; column 1 takes the spare width.
    head->addWidget(picIcon, 0, 0, 2, 1, Qt::AlignTop);
    head->addWidget(lblTitle, 0, 1);
    head->addWidget(lblVersion, 1, 1);
    head->setColumnStretch(1, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    buttons->addStretch(1);
    auto* foot = new QHBoxLayout;
    foot->addWidget(lblTechSupport, 1);
    foot->addLayout(buttons);
    auto* page = new QVBoxLayout(this);
    page->addLayout(head);
    page->addWidget(Separator(this));
    page->addWidget(lblDescription);
    page->addWidget(Separator(this));
    page->addLayout(foot);
    setMinimumWidth(520);
}

void frmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimized window is restored;
    // centring then would move a box the user has placed elsewhere.
    if (!event->spontaneous())
        CenterForm(*this);
}

void frmAbout::StartSysInfo() {
    // The namespace is named because the plain name would find this member, which takes no
    // argument and hides the function.
    if (!quarvelta::StartSysInfo(mProgramDir))
        mPrompts.Tell(QStringLiteral("System Information Is Unavailable At This Time"),
                      QStringLiteral("QUARVELTA"), PromptIcon::None);
}

} // namespace quarvelta
