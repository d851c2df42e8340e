// The trend's record, CSV and sampler against the in-process simulated board.
#include "data/Trend.h"

#include "support/LinkFixture.h"

#include <QDateTime>
#include <QStringList>

namespace quarvelta::test {
namespace {

// The cells of a CSV line after its time.
QStringList CsvCells(const QString& line) {
    // An empty cell stays in the list as an empty string, because split keeps empty parts unless
    // told otherwise. A failed reading can therefore still be found at its own position.
    QStringList cells = line.split(u',');
    cells.removeFirst();
    return cells;
}

// The sampler fills the record it was given, and the tests check that record after each step.
// Values may be added to the record after the sampler is built, as every test here does.
class TrendSamplerTest : public LinkFixture {
protected:
    TrendSamplerTest() { board.SetLogging(false); }
    TrendSampler::Step Next() { return sampler.Next(); }
    // Steps until the newest sample is complete; the steps it took.
    QList<TrendSampler::Step> OneSample() {
        // The first step is taken before the check, since the previous sample may still count as
        // complete. The limit of 100 ends the loop when no step completes a sample, for instance
        // when nothing is due.
        QList<TrendSampler::Step> steps;
        do
            steps << Next();
        while (!sampler.SampleComplete() && steps.size() < 100);
        return steps;
    }

    int64_t now = 1'700'000'000'000;
    TrendRecord record;
    // The clock is a lambda that reads the member on each call, so a test moves time by changing
    // now and never has to sleep. Both now and record are declared earlier because the sampler is
    // built from them.
    TrendSampler sampler{link, record, [this] { return now; }};
};

TEST_F(TrendSamplerTest, OneReadPerStepAndTheNextSampleOnTheIntervalsCadence) {
    Open();
    board.PokeWord(112, 600);
    // 0x05 is binary 101, so bit 2 is set and B65.2 reads as 1.
    board.Poke(65, 0x05);
    record.AddValue({QStringLiteral("W112"), QStringLiteral("Machine speed")});
    record.AddValue({QStringLiteral("B65.2"), QStringLiteral("Feedback fault, ductor 3")});
    sampler.SetInterval(1000);
    const uint64_t before = link.OperationsBegun();
    EXPECT_EQ(Next(), TrendSampler::Step::Read);
    EXPECT_EQ(link.OperationsBegun(), before + 1);
    EXPECT_FALSE(sampler.SampleComplete());
    EXPECT_EQ(Next(), TrendSampler::Step::Read);
    EXPECT_TRUE(sampler.SampleComplete());
    ASSERT_EQ(record.SampleCount(), 1);
    EXPECT_EQ(record.Time(0), now);
    EXPECT_EQ(record.Cells(0), (QList<std::optional<int32_t>>{600, 1}));

    // Not due yet: nothing is asked. 400 ms late, the next one still keeps the cadence.
    now += 999;
    // At 999 of 1000 ms one millisecond is left, and the unchanged operation count proves that
    // waiting sends nothing.
    EXPECT_EQ(Next(), TrendSampler::Step::Waiting);
    EXPECT_EQ(sampler.DueInMs(), 1);
    EXPECT_EQ(link.OperationsBegun(), before + 2);
    // This sample is taken 1400 ms after the first. The next stays due at 2000 ms, which leaves
    // 600, not a full 1000.
    now += 401;
    board.PokeWord(112, 750);
    OneSample();
    EXPECT_EQ(sampler.DueInMs(), 600);
    // A whole interval late: the cadence starts again from this sample.
    now += 600 + 1500;
    // The clock now stands 3500 ms after the first sample, 1500 past the due time. Keeping the old
    // cadence would put the next sample at a time already gone, so a full interval is counted from
    // here.
    OneSample();
    EXPECT_EQ(sampler.DueInMs(), 1000);
    ASSERT_EQ(record.SampleCount(), 3);
    EXPECT_EQ(record.Cell(1, 0).value, 750);
}

// A read that fails is a failed cell, never 0 or the value before it; the link goes on.
TEST_F(TrendSamplerTest, AFailedReadIsMarkedAndTheNextSampleReadsAgain) {
    Open();
    board.PokeWord(690, 1234);
    record.AddValue({QStringLiteral("W690"), QStringLiteral("W690")});
    record.AddValue({QStringLiteral("B692"), QStringLiteral("B692")});
    // With an interval of 0 the next sample is due at once, although the clock never moves in this
    // test.
    sampler.SetInterval(0);
    OneSample();
    // The position counts from the bytes already received, so the fault hits the first read of the
    // next sample, W690, and not an earlier one.
    board.Faults().wrongEchoAt = int(board.BytesReceived()) + 1;
    const QList<TrendSampler::Step> steps = OneSample();
    EXPECT_EQ(steps.first(), TrendSampler::Step::Failed);
    EXPECT_FALSE(sampler.LastProblem().isEmpty());
    OneSample();
    ASSERT_EQ(record.SampleCount(), 3);
    EXPECT_EQ(record.Cell(1, 0).state, TrendCell::State::Failed);
    EXPECT_EQ(record.Cell(2, 0).state, TrendCell::State::Read);
    EXPECT_EQ(record.Cell(2, 0).value, 1234);
    EXPECT_EQ(CsvCells(TrendCsvLine(record.Time(1), record.Cells(1))).first(), QString());
}

// No answer at all: the rest of the sample is failed and the sampler says the link is lost.
TEST_F(TrendSamplerTest, NoAnswerFailsTheRestOfTheSample) {
    Open();
    prompts.Answer(PromptAnswer::Cancel);
    for (const char* a : {"W112", "W162", "W164"})
        record.AddValue({QString::fromLatin1(a), QString::fromLatin1(a)});
    Next();
    board.Faults().silent = true;
    // One step settles both remaining values: W162 gets no answer and W164 is marked failed with
    // it. W112, read before the silence, keeps its value.
    EXPECT_EQ(Next(), TrendSampler::Step::LinkLost);
    EXPECT_TRUE(sampler.SampleComplete());
    EXPECT_EQ(record.Cell(0, 0).state, TrendCell::State::Read);
    EXPECT_EQ(record.Cell(0, 1).state, TrendCell::State::Failed);
    EXPECT_EQ(record.Cell(0, 2).state, TrendCell::State::Failed);
}

TEST(TrendRecordTest, KeepsTheNewestSamplesWithinItsBound) {
    TrendRecord record(3);
    record.AddValue({QStringLiteral("W112"), QString()});
    // Samples 0 to 4 go into room for three, so 0 and 1 are dropped. Index 0 then means the oldest
    // one kept, with time 2000 and value 2.
    for (int k = 0; k < 5; ++k) {
        record.BeginSample(1000 * k);
        record.SetCell(0, k);
    }
    ASSERT_EQ(record.SampleCount(), 3);
    EXPECT_EQ(record.Dropped(), 2);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(record.Time(k), 1000 * (k + 2));
        EXPECT_EQ(record.Cell(k, 0).value, k + 2);
    }
    // A value added later is not recorded in the samples before it.
    record.AddValue({QStringLiteral("W162"), QString()});
    // NotRecorded is a state apart from Failed: the value was not being watched yet, so no read
    // went wrong.
    EXPECT_EQ(record.Cell(2, 1).state, TrendCell::State::NotRecorded);
    EXPECT_LE(record.Bytes(), 3 * TrendRecord::kSampleBytes);

    // A day of samples at one a second stays within the stated bound.
    TrendRecord day;
    // One value more than the limit is offered, and the extra one is not taken.
    for (int i = 0; i < TrendRecord::kMaxValues + 1; ++i)
        day.AddValue({QStringLiteral("B%1").arg(i), QString()});
    EXPECT_EQ(day.Values().size(), TrendRecord::kMaxValues);
    for (int k = 0; k < TrendRecord::kMaxSamples + 10; ++k)
        day.BeginSample(k);
    EXPECT_EQ(day.SampleCount(), TrendRecord::kMaxSamples);
    EXPECT_LE(day.Bytes(), TrendRecord::kMaxBytes);
    // This checks the constant itself, so raising the limits past 7,000,000 bytes fails here even
    // if the record keeps to them.
    EXPECT_LE(TrendRecord::kMaxBytes, 7 * 1000 * 1000);
}

TEST(TrendRecordTest, CsvParsesBackToTheRecord) {
    TrendRecord record;
    record.AddValue({QStringLiteral("W112"), QStringLiteral("Machine speed")});
    record.AddValue({QStringLiteral("D940"), QStringLiteral("Ductor 1 shift count")});
    // The 589 ms make the round trip fail if the time column loses its milliseconds.
    const int64_t t0 = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589)).toMSecsSinceEpoch();
    // Each column has one missing value. The numbers include a negative one and one too large for
    // 16 bits.
    const QList<QList<std::optional<int32_t>>> rows = {
        {600, 655359999}, {std::nullopt, 12}, {-32768, std::nullopt}};
    for (qsizetype k = 0; k < rows.size(); ++k) {
        record.BeginSample(t0 + 1000 * k);
        for (qsizetype i = 0; i < rows[k].size(); ++i)
            record.SetCell(int(i), rows[k][i]);
    }
    const QStringList lines = QString::fromUtf8(record.Csv()).split(QStringLiteral("\r\n"));
    // One header, three rows and the empty tail make five parts.
    ASSERT_EQ(lines.size(), rows.size() + 2); // and the empty text after the last CRLF
    EXPECT_EQ(lines[0], QStringLiteral("time,W112,D940"));
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const QStringList cells = lines[k + 1].split(u',');
        ASSERT_EQ(cells.size(), 3);
        EXPECT_EQ(QDateTime::fromString(cells[0], Qt::ISODateWithMs).toMSecsSinceEpoch(),
                  t0 + 1000 * k);
        for (qsizetype i = 0; i < 2; ++i)
            EXPECT_EQ(cells[i + 1], rows[k][i] ? QString::number(*rows[k][i]) : QString())
                << k << ',' << i;
    }
}

// An empty problem text means the address is accepted. Lower case passes, but a trailing space
// does not, nor does a bare decimal number, while 1F40H does. A W covers two bytes and a D four,
// so D1296 reaches up to byte 1299 just as W1298 does.
TEST(TrendAddressTest, RefusesWhatCannotBeWatched) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {{"W112", true},   {"b65.3", true},  {"D940", true},  {"1F40H", true},
                          {"690", false},   {"W112 ", false}, {"X31", false},  {"W1298", false},
                          {"B1299", false}, {"D1296", false}, {"W1297", false}};
    for (const Case& c : cases)
        EXPECT_EQ(TrendAddressProblem(QString::fromLatin1(c.text)).isEmpty(), c.ok) << c.text;
}

TEST(TrendCatalogueTest, EveryValueOfferedCanBeWatched) {
    int count = 0;
    for (const TrendSection& s : TrendCatalogue())
        for (const TrendValue& v : s.values) {
            EXPECT_TRUE(TrendAddressProblem(v.address).isEmpty()) << v.address.toStdString();
            EXPECT_FALSE(v.name.isEmpty());
            ++count;
        }
    // Without this count an empty catalogue would pass, since the loops would check nothing.
    EXPECT_GT(count, 30);
}

} // namespace
} // namespace quarvelta::test
