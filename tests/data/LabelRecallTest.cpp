// The label recall as a machine of its own, without widgets or a board: the requests of a
// whole recall in order, a failure at each of them, a new label at each kind of step, the
// window or the link closing half way, and which label a cut recall leaves only partly in the
// controller.
#include "data/ColorControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarvelta::test {
namespace {

using Kind = LabelRecall::Request::Kind;

class LabelRecallTest : public ::testing::Test {
protected:
    LabelRecallTest() : data(DefaultDataSet(VersionKey())), recall(data) {}

    // The next request as text ("W686=7" a write, "?B3310" a read, "end"), answered with
    // the stored value of the address (0 when not set) or as failed.
    std::string Turn(bool ok = true) {
        const LabelRecall::Request r = recall.Next();
        if (r.kind == Kind::End)
            return "end";
        if (r.kind == Kind::ReadStored) {
            recall.Done(ok, QString::number(stored[r.address.toStdString()]));
            return "?" + r.address.toStdString();
        }
        recall.Done(ok);
        return (r.address + QLatin1Char('=') + r.value).toStdString();
    }
    // Turns until the recall is over, each with the hook run before it.
    std::vector<std::string> RunToEnd(const std::function<void(int)>& before = {}) {
        std::vector<std::string> turns;
        for (int t = 0; t < 100; ++t) {
            if (before)
                before(t);
            turns.push_back(Turn());
            if (turns.back() == "end")
                break;
        }
        return turns;
    }
    static std::vector<std::string> WholeRecall(int label, const std::vector<std::string>& writes) {
        std::vector<std::string> turns{"W686=" + std::to_string(label)};
        for (int f = 0; f < kDurationCount; ++f) {
            turns.push_back("?" + DefaultAddress(LabelBase(label) + f).toStdString());
            turns.push_back(color_address::WorkingDuration(f).toStdString() + "=" +
                            writes[size_t(f)]);
        }
        turns.push_back("end");
        return turns;
    }

    // What a label with nothing stored writes: ON 0 kept, CYCLE 0 (closer than 60) replaced.
    static std::vector<std::string> NothingStored() {
        std::vector<std::string> writes(kDuctors, "0");
        writes.resize(kDurationCount, "200");
        return writes;
    }

    DataSet data;
    LabelRecall recall;
    std::map<std::string, int> stored;
};

TEST_F(LabelRecallTest, WritesTheLabelThenReadsAndWritesEachDurationAndEndsOnATurnOfItsOwn) {
    stored["B3310"] = 250; // above Maximum ON Duration: "0"
    stored["W3320"] = 300;
    stored["B3311"] = 50;
    stored["W3322"] = 90; // closer than 60 to its ON: "200"
    stored["B3312"] = 100;
    stored["W3324"] = 700; // above Maximum Cycle Duration: "200"
    for (int d = 3; d < kDuctors; ++d)
        stored["W" + std::to_string(3320 + 2 * d)] = 400;
    recall.Start(7, 200, 650);
    EXPECT_TRUE(recall.HoldsFields());
    EXPECT_EQ(RunToEnd(), WholeRecall(7, {"0", "50", "100", "0", "0", "0", "0", "0", "300", "200",
                                          "200", "400", "400", "400", "400", "400"}));
    EXPECT_FALSE(recall.Running());
    EXPECT_FALSE(recall.HoldsFields());
    EXPECT_EQ(recall.Next().kind, Kind::End);
}

TEST_F(LabelRecallTest, AFailedRequestAtAnyStepEndsTheRecallWithNothingMore) {
    const std::vector<std::string> whole = WholeRecall(3, NothingStored());
    for (size_t fail = 0; fail + 1 < whole.size(); ++fail) {
        SCOPED_TRACE(whole[fail]);
        recall.Start(3, 200, 650);
        for (size_t t = 0; t < fail; ++t)
            Turn();
        EXPECT_EQ(Turn(false), whole[fail]);
        EXPECT_EQ(recall.CurrentState(), LabelRecall::State::Idle);
        EXPECT_EQ(Turn(), "end");
    }
}

TEST_F(LabelRecallTest, ANewLabelIsWrittenNextAndTheRecallStartsAgainFromDuctorOne) {
    struct Case {
        const char* when;
        int turnsBefore; // turns of label 1's recall before the new number 2 comes
        std::vector<std::string> next;
    };
    const std::vector<std::string> one = WholeRecall(1, NothingStored());
    const Case cases[] = {
        // Before the first turn: only the last number is written.
        {"at the start", 0, {"W686=2", "?B3160"}},
        // Between an item's read and its write: the item is written first.
        {"after a read", 4, {"W686=2", "B721=0", "?B3160"}},
        {"before a read", 5, {"W686=2", "?B3160", "B720=0"}},
        {"when all is written", 33, {"W686=2", "?B3160"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        recall.Start(1, 200, 650);
        std::vector<std::string> turns;
        for (int t = 0; t < c.turnsBefore; ++t)
            turns.push_back(Turn());
        EXPECT_EQ(turns, std::vector<std::string>(one.begin(), one.begin() + c.turnsBefore));
        recall.NewLabel(5);
        recall.NewLabel(2);
        for (const std::string& expected : c.next)
            EXPECT_EQ(Turn(), expected);
        const std::vector<std::string> rest = RunToEnd();
        EXPECT_EQ(rest.back(), "end");
        EXPECT_EQ(rest[rest.size() - 3], "?W3184"); // label 2, ductor 8's CYCLE
    }
}

TEST_F(LabelRecallTest, ClosingTheLinkEndsAtOnceClosingTheWindowStillWritesAnAcceptedNumber) {
    struct Case {
        const char* what;
        bool link;      // the link closes, else the window
        bool numberDue; // a new number accepted just before
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"link closed", true, false, {"end"}},
        {"link closed with a number due", true, true, {"end"}},
        {"window closed", false, false, {"end"}},
        {"window closed with a number due", false, true, {"W686=9", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recall.Start(1, 200, 650);
        Turn();
        Turn();
        if (c.numberDue)
            recall.NewLabel(9);
        const std::vector<std::string> turns = RunToEnd([&](int) {
            if (c.link)
                recall.LinkClosed();
            else
                recall.WindowClosed();
        });
        EXPECT_EQ(turns, c.after);
        EXPECT_FALSE(recall.Running());
    }
}

// A recall cut off after it has sent something leaves the controller with a label that is only
// partly its own: the machine remembers which, until a new recall starts or it is forgotten.
TEST_F(LabelRecallTest, ARecallCutAfterItsFirstWriteIsRemembered) {
    struct Case {
        const char* what;
        int turnsBefore;   // turns of label 3's recall before the cut
        bool failedTurn;   // the cut is a failed request (else the link closes)
        int newLabelAfter; // a new number accepted after this many turns (-1: none)
        std::optional<int32_t> cut;
    };
    const Case cases[] = {
        {"link closed before the first turn", 0, false, -1, std::nullopt},
        {"the number's write failed", 0, true, -1, 3},
        {"a read failed after the number", 1, true, -1, 3},
        {"a write failed half way", 10, true, -1, 3},
        {"link closed half way", 10, false, -1, 3},
        {"link closed after a new number", 10, false, 5, 8},
        {"link closed when all was written", 33, false, -1, std::nullopt},
        {"the whole recall", 34, false, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recall.Start(3, 200, 650);
        for (int t = 0; t < c.turnsBefore; ++t) {
            if (t == c.newLabelAfter)
                recall.NewLabel(8);
            Turn();
        }
        if (c.failedTurn)
            Turn(false);
        else
            recall.LinkClosed();
        EXPECT_FALSE(recall.Running());
        EXPECT_EQ(recall.CutLabel(), c.cut);
    }
    recall.Start(4, 200, 650); // a new recall: the old cut does not matter any more
    EXPECT_EQ(recall.CutLabel(), std::nullopt);
    Turn();
    Turn(false);
    EXPECT_EQ(recall.CutLabel(), 4);
    recall.ForgetCut();
    EXPECT_EQ(recall.CutLabel(), std::nullopt);
}

TEST_F(LabelRecallTest, TheFieldsAreHeldFromTheStartUntilReleasedOrTheEnd) {
    recall.NewLabel(4); // nothing runs: nothing to do
    EXPECT_FALSE(recall.Running());
    EXPECT_EQ(Turn(), "end");

    recall.Start(1, 200, 650);
    Turn();
    recall.ReleaseFields();
    EXPECT_FALSE(recall.HoldsFields());
    recall.NewLabel(2); // a new number goes on with the recall, the fields stay the user's
    EXPECT_FALSE(recall.HoldsFields());
    EXPECT_TRUE(recall.Running());
    EXPECT_EQ(RunToEnd().back(), "end");
    recall.Start(2, 200, 650);
    EXPECT_TRUE(recall.HoldsFields());
}

} // namespace
} // namespace quarvelta::test
