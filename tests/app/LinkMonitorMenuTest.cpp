// View > Link Monitor from the main window's menu, beside the open child window.
#include "support/ShellFixture.h"

#include "link/LinkMonitorModel.h"
#include "link/LinkTrace.h"
#include "link/ProgramFileHelpers.h"
#include "support/LinkFixture.h"
#include "windows/frmLinkMonitor.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace quarvelta::test {
namespace {

class LinkMonitorMenuTest : public ShellFixture {};

TEST_F(LinkMonitorMenuTest, ViewLinkMonitorOpensOneModelessWindowBesideTheChildWindow) {
    QWidget* child = main->CurrentChild();
    ASSERT_NE(child, nullptr);
    QAction* item = Item(QStringLiteral("mnuViewLinkMonitor"));
    EXPECT_EQ(item->text(), QStringLiteral("Link &Monitor"));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(main->findChild<QMenu*>(QStringLiteral("mnuView"))->actions().last(), item);
    item->trigger();
    // A QPointer turns null when its window is deleted, so the later comparison cannot match a
    // dead window by its old address.
    QPointer<frmLinkMonitor> monitor = main->Monitor();
    ASSERT_FALSE(monitor.isNull());
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_TRUE(monitor->isWindow());
    EXPECT_FALSE(monitor->isModal());
    EXPECT_EQ(monitor->windowTitle(), QStringLiteral("Link Monitor"));
    EXPECT_EQ(main->CurrentChild(), child); // not one of the child windows
    // The monitor is a window of its own, so the MDI area still holds just the child that was open
    // before.
    EXPECT_EQ(main->Area()->subWindowList().size(), 1);
    // A second trigger with the monitor open has to keep the same object instead of building
    // another.
    item->trigger();
    EXPECT_EQ(main->Monitor(), monitor.data());

    GoOnline(); // what the child window's refresh reads is shown
    RefreshTurn(3);
    monitor->Refresh();
    EXPECT_GT(monitor->Model().rowCount(), 0);
    EXPECT_NE(main->Link().Observer(), nullptr);
    monitor->close();
    // Deferred deletes wait for the event loop, which the test does not enter here. They are
    // delivered by hand, so that the observer is checked after the closed window's deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main->Link().Observer(), nullptr);
}

} // namespace
} // namespace quarvelta::test
