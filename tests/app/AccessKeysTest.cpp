// The access keys of a child window against the main window's menu bar: while the focus is in
// the window, a key that one of its controls carries is that control's, whatever menu has it
// too; a key the window does not carry (or cannot act on now) opens its menu as before.
#include "support/ShellFixture.h"

#include "windows/frmSetup.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace quarvelta::test {
namespace {

constexpr int kMask = 694; // B694, the feedback enable mask

class AccessKeysTest : public ShellFixture {
protected:
    void OpenSetup() {
        main->WindowSwitch(1); // Window > 2 Set-up Parameters
        setup = qobject_cast<frmSetup*>(main->CurrentChild());
        ASSERT_NE(setup, nullptr);
        // Opened with no field being edited: the focus in the window's focus sink.
        ASSERT_TRUE(QTest::qWaitFor([this] {
            return setup->isAncestorOf(qApp->focusWidget()) &&
                   qApp->focusWidget()->objectName() == QStringLiteral("cmdDefault");
        }));
    }
    QMenu* Menu(const char* name) const { return Control<QMenu>(QLatin1String(name)); }
    // Until the button an access key pressed (for a moment, as a click shows) has acted.
    bool MaskBecomes(int value) {
        return QTest::qWaitFor([&] { return board.Peek(kMask) == value; });
    }

    frmSetup* setup = nullptr;
};

TEST_F(AccessKeysTest, TheSetupWindowsKeysWinOverTheMenusWhileItIsInFront) {
    GoOnline();
    board.PokeWord(690, 500); // Maximum Cycle Duration
    board.Poke(kMask, 5);
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    QLineEdit* cycle = Control<QLineEdit>(QStringLiteral("txtSetup(0)"));
    ASSERT_TRUE(QTest::qWaitFor([cycle] { return cycle->text() == QStringLiteral("500"); }));
    // Alt+C puts the focus in Maximum Cycle Duration; Alt+E there presses "&Enable All" and
    // types nothing into the field.
    PressKey(Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), cycle);
    PressKey(Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(MaskBecomes(255));
    EXPECT_FALSE(Menu("mnuEdit")->isVisible());
    EXPECT_EQ(cycle->text(), QStringLiteral("500"));
    EXPECT_EQ(u.gDataSet.Value[kItemFeedbackMask], 255);
    // "D&isable All", and a feedback box by its number.
    PressKey(Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(MaskBecomes(0));
    PressKey(Qt::Key_3, Qt::AltModifier);
    EXPECT_TRUE(MaskBecomes(4));
    EXPECT_FALSE(Menu("mnuEdit")->isVisible());
    EXPECT_TRUE(prompts.Messages().empty());

    // A key the window does not carry is the menu bar's.
    PressKey(Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Menu("mnuFile")->isVisible(); }));
    QTest::keyClick(Menu("mnuFile"), Qt::Key_Escape);
}

TEST_F(AccessKeysTest, AKeyOfAControlThatCannotActNowIsTheMenusAgain) {
    // Offline without offline editing every control of the window is off.
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    ASSERT_FALSE(Control<QPushButton>(QStringLiteral("cmdEnableFeedbackAll"))->isEnabled());
    PressKey(Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Menu("mnuEdit")->isVisible(); }));
    QTest::keyClick(Menu("mnuEdit"), Qt::Key_Escape);
    EXPECT_EQ(board.BytesReceived(), 0);
}

} // namespace
} // namespace quarvelta::test
