// The link monitor's table over a long session: the oldest lines go, the counts stay right,
// and lines that came while the table was held are not lost or shown twice.
#include "link/LinkMonitorModel.h"

#include <gtest/gtest.h>

namespace quarvelta::test {
namespace {

LinkTraceLine Line(int n) {
    LinkTraceLine l;
    l.at = std::chrono::milliseconds(n);
    l.op = LinkOperation::Read;
    l.subject = QStringLiteral("B%1").arg(n % 1000);
    l.outcome = n % 10 == 0 ? LinkOutcome::NoAnswer : LinkOutcome::Ok;
    return l;
}

TEST(LinkMonitorModel, KeepsTheMostRecentLinesWithTheirCountsAcrossHeldRefreshes) {
    LinkMonitorModel model(MonoTime(0));
    constexpr int kMax = int(LinkMonitorModel::kMaxLines);
    // Shown as they come, then held for more than the table keeps, then shown again.
    int next = 0;
    for (const int upTo : {kMax / 2, kMax + 10, 3 * kMax + 5}) {
        for (; next < upTo; ++next)
            model.Add(Line(next));
        EXPECT_LE(model.LineCount(), 2 * LinkMonitorModel::kMaxLines);
        model.Commit();
        EXPECT_EQ(model.Pending(), 0);
        ASSERT_EQ(model.rowCount(), model.LineCount());
        // The rows run without a gap up to the last line added.
        const int first = upTo - model.rowCount();
        EXPECT_EQ(model.index(0, LinkMonitorModel::kTime).data().toString(),
                  QString::number(first));
        EXPECT_EQ(model.index(model.rowCount() - 1, LinkMonitorModel::kTime).data().toString(),
                  QString::number(upTo - 1));
        qsizetype failed = 0;
        for (int n = first; n < upTo; ++n)
            failed += n % 10 == 0;
        EXPECT_EQ(model.FailedCount(), failed);
    }
    EXPECT_LE(model.LineCount(), LinkMonitorModel::kMaxLines);
}

} // namespace
} // namespace quarvelta::test
