// View > Trend on the in-process simulated board: values added by name and by address, read
// one request per turn while online, failed reads as gaps, nothing read offline with the
// record kept, and the CSV and PNG files.
#include "app/TrendCommand.h"
#include "support/Poll.h"
#include "support/ShellFixture.h"
#include "windows/frmTrend.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace quarvelta::test {
namespace {

class TrendWindowTest : public ShellFixture {
protected:
    frmTrend* Open() {
        Item(QStringLiteral("mnuViewTrend"))->trigger();
        frmTrend* t = OpenTrend(*main);
        EXPECT_NE(t, nullptr);
        if (t != nullptr)
            t->SetIntervalMs(0);
        return t;
    }
    // Whether the newest sample has every value read or failed.
    static bool Complete(const TrendRecord& r) {
        const int k = r.SampleCount() - 1;
        for (int i = 0; i < int(r.Values().size()); ++i)
            if (r.Cell(k, i).state == TrendCell::State::NotRecorded)
                return false;
        return true;
    }
    // Runs the trend's turns until n more samples are complete; each turn makes at most one
    // request.
    void Samples(frmTrend& t, int n) {
        const int want = t.Record().SampleCount() + n;
        for (int turn = 0;
             turn < 100 && !(t.Record().SampleCount() == want && Complete(t.Record())); ++turn) {
            const uint64_t before = main->Link().OperationsBegun();
            t.Runner().Turn();
            EXPECT_LE(main->Link().OperationsBegun(), before + 1);
        }
        EXPECT_EQ(t.Record().SampleCount(), want);
    }
};

TEST_F(TrendWindowTest, ValuesByNameAndAddressAreSampledOneReadPerTurn) {
    board.PokeWord(112, 640);
    board.PokeWord(690, 1234);
    // Added offline, so that every sample holds both.
    frmTrend* t = Open();
    ASSERT_NE(t, nullptr);
    auto* values = t->findChild<QComboBox*>(QStringLiteral("cboValue"));
    values->setCurrentIndex(values->findText(QStringLiteral("  Machine speed (W112)")));
    t->findChild<QPushButton*>(QStringLiteral("cmdAdd"))->click();
    auto* address = t->findChild<QLineEdit*>(QStringLiteral("txtAddress"));
    address->setText(QStringLiteral("W690"));
    QTest::keyClick(address, Qt::Key_Return);
    ASSERT_EQ(t->Record().Values().size(), 2);
    EXPECT_EQ(t->Record().Values()[0].address, QStringLiteral("W112"));
    GoOnline();
    Samples(*t, 2);
    EXPECT_EQ(t->Record().Cells(1), (QList<std::optional<int32_t>>{640, 1234}));
    EXPECT_EQ(t->PointsShown(0), 2);
    EXPECT_EQ(t->PointsShown(1), 2);
}

TEST_F(TrendWindowTest, AFailedReadIsAGapNotAZero) {
    board.PokeWord(690, 1234);
    GoOnline();
    frmTrend* t = Open();
    ASSERT_TRUE(t->AddValue({QStringLiteral("W690"), QStringLiteral("W690")}, true));
    Samples(*t, 1);
    board.Faults().wrongEchoAt = board.BytesReceived() + 1;
    Samples(*t, 2);
    EXPECT_EQ(t->Record().Cell(1, 0).state, TrendCell::State::Failed);
    EXPECT_EQ(t->PointsShown(0), 2);
    EXPECT_EQ(t->SegmentsShown(0), 2) << "the failed read splits the line";
    EXPECT_EQ(Mode(), QStringLiteral("ONLINE"));
}

TEST_F(TrendWindowTest, OfflineNothingIsReadAndTheRecordStays) {
    GoOnline();
    frmTrend* t = Open();
    t->AddValue({QStringLiteral("W162"), QStringLiteral("W162")}, true);
    Samples(*t, 3);
    Item(QStringLiteral("mnuViewOffline"))->trigger();
    const uint64_t before = main->Link().OperationsBegun();
    for (int i = 0; i < 10; ++i)
        t->Runner().Turn();
    EXPECT_EQ(main->Link().OperationsBegun(), before);
    EXPECT_EQ(t->Record().SampleCount(), 3);
    EXPECT_EQ(t->PointsShown(0), 3);
}

// A held plot goes on receiving samples; it keeps those the record holds (a day's), never
// more, so that a plot held for days does not grow without end.
TEST_F(TrendWindowTest, AHeldPlotIsNeverLargerThanTheRecord) {
    GoOnline();
    // A record of 20 samples stands for the day's.
    auto* t = new frmTrend(*main, main.get(), 20);
    t->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<frmTrend> owned(t);
    t->SetIntervalMs(5); // each sample a time of its own
    ASSERT_TRUE(t->AddValue({QStringLiteral("B690"), QStringLiteral("B690")}, true));
    t->findChild<QPushButton*>(QStringLiteral("cmdPause"))->click();
    ASSERT_TRUE(t->Paused());
    ASSERT_TRUE(PollUntil(
        [&] {
            t->Runner().Turn();
            return t->Record().Dropped() >= 3;
        },
        10000, 1));
    EXPECT_EQ(t->Record().Dropped(), 3);
    EXPECT_EQ(t->Record().SampleCount(), 20);
    EXPECT_EQ(t->PointsShown(0), 20);
}

TEST_F(TrendWindowTest, TypedAddressesAreCheckedBeforeTheyAreAdded) {
    frmTrend* t = Open();
    for (const char* text : {"690", "X31", "W1298", "B1299"}) {
        prompts.Clear();
        EXPECT_FALSE(t->AddValue({QString::fromLatin1(text), QString::fromLatin1(text)}, true));
        ASSERT_FALSE(prompts.Messages().empty()) << text;
    }
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("passcode")));
    EXPECT_TRUE(t->Record().Values().isEmpty());
    EXPECT_TRUE(t->AddValue({QStringLiteral("b65.3"), QStringLiteral("b65.3")}, true));
    EXPECT_FALSE(t->AddValue({QStringLiteral("B65.3"), QStringLiteral("B65.3")}, true));
}

TEST_F(TrendWindowTest, SaveWritesTheCsvAndExportThePlot) {
    board.PokeWord(690, 1234);
    board.Poke(692, 180);
    frmTrend* t = Open();
    t->AddValue({QStringLiteral("W690"), QStringLiteral("W690")}, true);
    t->AddValue({QStringLiteral("B692"), QStringLiteral("B692")}, true);
    GoOnline();
    Samples(*t, 2);
    const QString csv = dir.path() + QStringLiteral("/trend.csv");
    const QString png = dir.path() + QStringLiteral("/trend.png");
    dialogs.Answer(csv);
    t->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
    dialogs.Answer(png);
    t->findChild<QPushButton*>(QStringLiteral("cmdExport"))->click();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("time,W690,B692"));
    for (int k = 1; k <= 2; ++k)
        EXPECT_TRUE(lines[k].endsWith(QStringLiteral(",1234,180"))) << lines[k].toStdString();
    EXPECT_FALSE(QImage(png).isNull());
}

} // namespace
} // namespace quarvelta::test
