/*
 * Puts the tool's questions on screen with Qt's message and input boxes and hands the answers back
 * in the program's own terms. Ask is AskWithExtras with empty extras, so message boxes share one
 * path: the wanted buttons are translated to Qt's, the box runs modally, and the pressed button is
 * translated back. Input and InputSecret give no value when their box is cancelled. A box opens
 * over the active modal window when there is one.
 */
#include "ui/uiPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace quarvelta {
namespace {

QMessageBox::Icon BoxIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// escapeButton must agree with EscapeAnswer: the first answers for Esc and the close box, the
// second for a box that was deleted.
struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton escapeButton;
};

ButtonSet BoxButtons(PromptButtons b) {
    switch (b) {
    case PromptButtons::OkCancel:
        return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel};
    case PromptButtons::YesNo:
        return {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No};
    case PromptButtons::YesNoCancel:
        return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
                QMessageBox::Cancel};
    case PromptButtons::RetryCancel:
        return {QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, QMessageBox::Cancel};
    case PromptButtons::Ok:
        break;
    }
    return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
}

// The answer a box gives when it is closed without a button (Esc, close box, window deleted).
PromptAnswer EscapeAnswer(PromptButtons b) {
    switch (b) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
        return PromptAnswer::No;
    default:
        return PromptAnswer::Cancel;
    }
}

} // namespace

QString QtPrompts::DisplayText(const QString& text) {
    QString t = text;
    // The pairs go first: "a\r\nb" becomes "a\nb". Replacing the lone "\r" first would leave two
    // line breaks there.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

// Asked anew for each box, so that one opened from a dialog belongs to that dialog and not to the
// main window below it.
QWidget* QtPrompts::Parent() const {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return mParent;
}

PromptAnswer QtPrompts::Ask(const QString& text, const QString& title, PromptIcon icon,
                            PromptButtons buttons) {
    Extras none;
    return AskWithExtras(text, title, icon, buttons, none);
}

PromptAnswer QtPrompts::AskWithExtras(const QString& text, const QString& title, PromptIcon icon,
                                      PromptButtons buttons, Extras& extras) {
    const ButtonSet set = BoxButtons(buttons);
    // The box is a child of Parent() and exec() runs an event loop, in which that window can be
    // deleted and the box with it. The QPointer then turns null, and the box must not be touched.
    QPointer<QMessageBox> box =
        new QMessageBox(BoxIcon(icon), title, DisplayText(text), set.buttons, Parent());
    box->setDefaultButton(set.defaultButton);
    box->setEscapeButton(set.escapeButton);
    QAbstractButton* offer = nullptr;
    if (!extras.offer.isEmpty()) {
        offer = box->addButton(extras.offer, QMessageBox::ActionRole);
        offer->setObjectName(QStringLiteral("cmdOffer"));
    }
    if (!extras.checkBox.isEmpty()) {
        auto* check = new QCheckBox(extras.checkBox, box);
        check->setObjectName(QStringLiteral("chkExtra"));
        check->setChecked(extras.checked);
        box->setCheckBox(check);
    }
    // Cleared before the box runs, so that the early return below reports no offer taken;
    // extras.checked then keeps the value it came in with.
    extras.offerTaken = false;
    box->exec();
    if (box.isNull())
        return EscapeAnswer(buttons);
    if (box->checkBox() != nullptr)
        extras.checked = box->checkBox()->isChecked();
    QAbstractButton* pressed = box->clickedButton();
    extras.offerTaken = offer != nullptr && pressed == offer;
    // The offer is no standard button and gives NoButton here, so the switch ends in EscapeAnswer.
    // A caller with an offer must look at offerTaken before the answer.
    const auto clicked = box->standardButton(pressed);
    delete box;
    switch (clicked) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Retry:
        return PromptAnswer::Retry;
    default:
        return EscapeAnswer(buttons);
    }
}

std::optional<QString> QtPrompts::Input(const QString& prompt, const QString& title,
                                        const QString& defaultText) {
    bool ok = false;
    const QString v = QInputDialog::getText(Parent(), title, DisplayText(prompt), QLineEdit::Normal,
                                            defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<QString> QtPrompts::InputSecret(const QString& prompt, const QString& title) {
    QPointer<QInputDialog> box = new QInputDialog(Parent());
    box->setObjectName(QStringLiteral("InputBox"));
    box->setWindowTitle(title);
    box->setLabelText(DisplayText(prompt));
    box->setInputMode(QInputDialog::TextInput);
    box->setTextEchoMode(QLineEdit::Password);
    const bool ok = box->exec() == QDialog::Accepted && !box.isNull();
    // textValue() can be read only while the box lives, so the deleted case leaves first. A
    // cancelled box still has to be deleted before nullopt goes back.
    if (box.isNull())
        return std::nullopt;
    const QString value = box->textValue();
    delete box;
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace quarvelta
