// The test toolkit itself: a modal answer belongs to its test.
#include "support/ModalAnswer.h"

#include <QDialog>
#include <gtest/gtest-spi.h>

namespace quarvelta::test {
namespace {

void ShowModal(const QString& name, int closeAfterMs) {
    QDialog d;
    d.setObjectName(name);
    QTimer::singleShot(closeAfterMs, &d, &QDialog::reject);
    d.exec();
}

// An answer whose dialog never comes fails the test that made it, and once it has gone it
// cannot act on a dialog of the same name that a later test opens.
TEST(ModalAnswerTest, NeverOpenedDialogFailsItsOwnTestAndLeavesTheNextAlone) {
    static int acted = 0;
    EXPECT_NONFATAL_FAILURE(
        { ModalAnswer answer(QStringLiteral("dlgNever"), [](QWidget*) { ++acted; }); },
        "never appeared");
    ShowModal(QStringLiteral("dlgNever"), 50); // as the next test would
    EXPECT_EQ(acted, 0);
}

TEST(ModalAnswerTest, ActsOnceOnTheFirstDialogOfItsName) {
    int acted = 0;
    ModalAnswer answer(QStringLiteral("dlgOnce"), [&acted](QWidget* d) {
        ++acted;
        static_cast<QDialog*>(d)->accept();
    });
    ShowModal(QStringLiteral("dlgOther"), 50);
    EXPECT_EQ(acted, 0);
    ShowModal(QStringLiteral("dlgOnce"), 5000);
    ShowModal(QStringLiteral("dlgOnce"), 50);
    EXPECT_EQ(acted, 1);
    EXPECT_TRUE(answer.Answered());
}

} // namespace
} // namespace quarvelta::test
