// The Change Journal window by itself: its rows newest first, the controller and time filters
// worked from the keyboard, Refresh, and Save... writing the rows shown as CSV.
#include "windows/frmChangeJournal.h"

#include "data/ChangeJournalView.h"
#include "data/modUtility.h"
#include "report/modReport.h"
#include "support/LinkFixture.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestShell.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

namespace quarvelta::test {
namespace {

// The Z makes this UTC, so checks against the window convert to local time first.
const QDateTime kStart = QDateTime::fromString(QStringLiteral("2026-03-01T08:00:00Z"), Qt::ISODate);

// Entries differ just in time, port, address and value; user and host are fixed. Minute 5 gives
// 08:05:00 UTC.
ChangeEntry Entry(int minute, const char* port, const char* address, const char* value) {
    ChangeEntry e;
    e.when = kStart.addSecs(60 * minute);
    e.user = QStringLiteral("maint");
    e.host = QStringLiteral("press-pc");
    e.port = QLatin1String(port);
    e.address = QLatin1String(address);
    e.newValue = QLatin1String(value);
    return e;
}

class ChangeJournalWindowTest : public LinkFixture {
protected:
    // The journal is filled here, before a test calls Show, so the window opens on four entries
    // already in the file.
    ChangeJournalWindowTest()
        : shell(link, port, u, report, prompts, dialogs),
          journal(dir.path() + QStringLiteral("/change-journal.txt")) {
        for (const ChangeEntry& e : entries)
            EXPECT_TRUE(journal.Append(e));
    }
    // Runs before the members are destroyed, so the window goes while the shell it was given still
    // exists. If the window is already gone, the pointer is null and the delete does nothing.
    ~ChangeJournalWindowTest() override { delete window.data(); }

    void Show() {
        window = new frmChangeJournal(shell, journal.Path());
        window->show();
        QApplication::setActiveWindow(window);
        // Key sends to the application's focus widget, which is null until a window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // a missing control is reported by name and comes back as null.
    template <class T> T* Control(const char* name) const {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The column's texts, top to bottom.
    QStringList Column(int column) const {
        auto* table = Control<QTableWidget>("grdJournal");
        QStringList texts;
        for (int r = 0; r < table->rowCount(); ++r)
            texts << table->item(r, column)->text();
        return texts;
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    }
    // A button's access key: the button clicks itself a moment later, on the event loop.
    template <class Done> void AccessKey(int key, Done done) {
        Key(key, Qt::AltModifier);
        // Polls done while events are processed, so the condition must be one that is still false
        // before the key takes effect.
        ASSERT_TRUE(QTest::qWaitFor(done));
    }

    // Oldest first, at 08:00, 08:05, 08:10 and 08:20 UTC. B692 occurs twice with different values,
    // so the value column tells the two rows apart.
    const std::vector<ChangeEntry> entries = {
        Entry(0, "/dev/ttyUSB0", "B692", "150"), Entry(5, "/dev/ttyUSB1", "B1014", "120"),
        Entry(10, "/dev/ttyUSB0", "W690", "480"), Entry(20, "/dev/ttyUSB0", "B692", "160")};
    modUtility u;
    modReport report;
    ScriptedFileDialogs dialogs;
    // Takes references to members declared above it; members are constructed in declaration order,
    // so it has to stay below them.
    TestShell shell;
    ChangeJournal journal;
    QPointer<frmChangeJournal> window;
};

TEST_F(ChangeJournalWindowTest, RowsNewestFirstWithTheirFields) {
    Show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Change Journal"));
    EXPECT_EQ(Column(5), (QStringList{"B692", "W690", "B1014", "B692"}));
    EXPECT_EQ(Column(8), (QStringList{"160", "480", "120", "150"}));
    EXPECT_EQ(Column(0).first(), entries[3].when.toLocalTime().toString("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(Control<QLabel>("lblCount")->text(), QStringLiteral("4 of 4 changes shown"));
    EXPECT_EQ(QApplication::focusWidget(), Control<QTableWidget>("grdJournal"));
}

TEST_F(ChangeJournalWindowTest, EscAndAltLCloseIt) {
    for (const bool escape : {true, false}) {
        Show();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, escape ? Qt::Key_Escape : Qt::Key_L,
                        escape ? Qt::NoModifier : Qt::AltModifier);
        // Closing may hide the window or delete it; the QPointer turns null in the second case, so
        // it is tested before isVisible.
        EXPECT_TRUE(QTest::qWaitFor([this] { return window.isNull() || !window->isVisible(); }))
            << (escape ? "Esc" : "Alt+L");
        // Clears away a window that was merely hidden, so the next round starts with a new one.
        delete window.data();
    }
}

TEST_F(ChangeJournalWindowTest, ControllerAndTimeFiltersFromTheKeyboard) {
    Show();
    Key(Qt::Key_C, Qt::AltModifier); // &Controller:
    ASSERT_EQ(QApplication::focusWidget(), Control<QComboBox>("cboController"));
    Key(Qt::Key_Down); // (all controllers) -> /dev/ttyUSB0
    EXPECT_EQ(Column(8), (QStringList{"160", "480", "150"}));
    AccessKey(Qt::Key_F, [this] { return Control<QCheckBox>("chkFrom")->isChecked(); }); // &From:
    EXPECT_TRUE(Control<QDateTimeEdit>("dtpFrom")->isEnabled());
    // From 08:05 drops the 08:00 row (150) and keeps 08:10 and 08:20.
    Control<QDateTimeEdit>("dtpFrom")->setDateTime(kStart.addSecs(60 * 5).toLocalTime());
    EXPECT_EQ(Column(8), (QStringList{"160", "480"}));
    AccessKey(Qt::Key_T, [this] { return Control<QCheckBox>("chkTo")->isChecked(); }); // &To:
    // To 08:15 drops the 08:20 row (160), which leaves 08:10 with 480.
    Control<QDateTimeEdit>("dtpTo")->setDateTime(kStart.addSecs(60 * 15).toLocalTime());
    EXPECT_EQ(Column(8), (QStringList{"480"}));
    EXPECT_EQ(Control<QLabel>("lblCount")->text(), QStringLiteral("1 of 4 changes shown"));
}

TEST_F(ChangeJournalWindowTest, RefreshShowsNewEntriesAndKeepsTheController) {
    Show();
    Control<QComboBox>("cboController")->setCurrentIndex(2); // /dev/ttyUSB1
    ASSERT_TRUE(journal.Append(Entry(30, "/dev/ttyUSB1", "B1014", "110")));
    ASSERT_TRUE(journal.Append(Entry(31, "/dev/ttyUSB2", "B1014", "90")));
    // The list starts with three items, all controllers and two ports; the entry for /dev/ttyUSB2
    // makes a fourth, which shows that the reload has happened.
    AccessKey(Qt::Key_R, [this] { return Control<QComboBox>("cboController")->count() == 4; });
    EXPECT_EQ(Control<QComboBox>("cboController")->currentText(), QStringLiteral("/dev/ttyUSB1"));
    // Minute 30 stands above minute 5, and the 90 of /dev/ttyUSB2 stays filtered out.
    EXPECT_EQ(Column(8), (QStringList{"110", "120"}));
    EXPECT_EQ(Control<QComboBox>("cboController")->count(), 4);
}

TEST_F(ChangeJournalWindowTest, SaveWritesTheRowsShownAsCsv) {
    Show();
    Control<QComboBox>("cboController")->setCurrentIndex(1); // /dev/ttyUSB0
    const QString path = dir.path() + QStringLiteral("/saved.csv");
    // The answer is queued before the key, since the file dialog is asked for while the click is
    // handled.
    dialogs.Answer(path);
    AccessKey(Qt::Key_S, [&path] { return QFile::exists(path); });
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ChangeJournalCsv(window->Shown()));
    // The entries at 08:00, 08:10 and 08:20. Without this count, the comparison above could also
    // pass with no rows.
    EXPECT_EQ(window->Shown().size(), 3u);
    EXPECT_TRUE(prompts.Messages().empty());
}

} // namespace
} // namespace quarvelta::test
