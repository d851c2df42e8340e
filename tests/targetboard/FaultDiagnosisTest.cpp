// The fault tab's diagnosis against the simulated board: code texts, the corrective actions,
// the description files (hostile ones included) and the fault reset.
#include "targetboard/FaultDiagnosis.h"
#include "link/ProgramFileHelpers.h"
#include "support/LinkFixture.h"

namespace quarvelta::test {
namespace {

// The action texts are compared whole, double spaces included, so a change of wording in the
// diagnosis must be made here too. This one is expected for the codes 01, 05 and 3F.
constexpr const char* kCoCpuAction =
    "Replace CO-CPU board at \"CO-CPU Slot\" and try again.  If fault persists, peplace P6132 "
    "processor board and try again.  If fault persists, verify proper use of \"sfunc05/06/12\" "
    "in user program.";
// Expected for code 42, which is also the code that stands in for a read once the board no longer
// answers.
constexpr const char* kCableAction =
    "Verify connection of cable between computer \"COM\" port and target board \"PROG PORT\".  "
    "Verify cable wiring and connectors.  If fault persists, replace target board and/or try a "
    "different computer.";
constexpr const char* kSfunc09Action =
    "User program executed an sfunc09() system fault function call.  See User program for "
    "details on source of fault and corrective action.";
// Expected for 5C and 5D; their neighbours 5B and 5E get the reset text instead.
constexpr const char* kInvalidAction =
    "Program is invalid.  Re-dump program to target board.  If fault persists, verify cable "
    "connections between computer and target board.  If fault persists, replace target board.";
constexpr const char* kResetAction =
    "Reset fault and try again.  If fault persists, replace target board and try again.  See "
    "Kaldex Manual for more details.";

// The tests set codes directly in the board's memory, let a pass or a reset run step by step over
// the link, and then look at the resulting tab, the recorded prompts and the bytes sent. The link
// counts as offline until a test calls Open().
class FaultDiagnosisTest : public LinkFixture {
protected:
    // The codes in the board: current and last fault, CO-CPU slot, current and last comm error.
    void PokeCodes(int current, int last, int slot = 0, int commNow = 0, int commLast = 0) {
        // The five status bytes lie side by side: 8175 is 0x1FEF, 8176 is 0x1FF0 and 8179 is
        // 0x1FF3. They share the high byte, and the low byte alone tells them apart, which
        // StatusLowBytes relies on.
        board.Poke(8176, uint8_t(current));
        board.Poke(8177, uint8_t(last));
        board.Poke(8175, uint8_t(slot));
        board.Poke(8179, uint8_t(commNow));
        board.Poke(8178, uint8_t(commLast));
    }
    // The description files are optional: a test that doesn't write one gets a pass without those
    // texts, not an error.
    void WriteFaultFile(const QByteArray& text) {
        WriteFile(dir.path() + QStringLiteral("/Support/FaultErrCodes.txt"), text);
    }
    void WriteCommFile(const QByteArray& text) {
        WriteFile(dir.path() + QStringLiteral("/Support/CommErrCodes.txt"), text);
    }
    // Runs a pass to its end, checking that no step makes more than one request.
    FaultStatusPass::Step RunFaultPass(FaultStatusPass& pass) {
        // The limit turns a pass that never ends into a test failure instead of a hang.
        for (int i = 0; i < 100; ++i) {
            // The count is taken around a single call of Next(), so two reads in one step show up
            // with the number of that step.
            const int64_t before = RequestsSoFar();
            const FaultStatusPass::Step s = pass.Next();
            EXPECT_LE(RequestsSoFar() - before, 1) << "step " << i;
            if (s != FaultStatusPass::Step::Continue)
                return s;
        }
        ADD_FAILURE() << "the pass did not end";
        // Continue is neither Done nor Failed, so the caller's own check of the result fails as
        // well.
        return FaultStatusPass::Step::Continue;
    }
    // Requests so far: each names its address, and the status addresses all have the high
    // byte 0x1F.
    int64_t RequestsSoFar() const { return int64_t(StatusLowBytes().size()); }
    QByteArray StatusLowBytes() const {
        QByteArray lows;
        const QByteArray sent = board.SentBytes();
        // Looks for the high byte, takes the byte after it as the low byte and steps over it, so
        // that a low byte is never taken for a high one. The bytes 1F F1 give F1, for address
        // 8177. The bound leaves out a 1F at the very end, which has no low byte yet. A 1F sent
        // for another purpose would be counted too.
        for (qsizetype i = 0; i + 1 < sent.size(); ++i)
            if (uint8_t(sent[i]) == 0x1F)
                lows.append(sent[++i]);
        return lows;
    }
};

TEST_F(FaultDiagnosisTest, CodeTextsHaveTwoUpperCaseHexDigits) {
    // The zero in front matters because the description lookup compares texts: 5 has to become 05
    // to find a record 05.
    EXPECT_EQ(FaultCodeText(0), QStringLiteral("00"));
    EXPECT_EQ(FaultCodeText(5), QStringLiteral("05"));
    EXPECT_EQ(FaultCodeText(10), QStringLiteral("0A"));
    EXPECT_EQ(FaultCodeText(160), QStringLiteral("A0"));
    EXPECT_EQ(FaultCodeText(255), QStringLiteral("FF"));
}

TEST_F(FaultDiagnosisTest, CorrectiveActionTable) {
    // The codes sit on both sides of the places where the action changes: 3F and 40, 5B and 5C, 5D
    // and 5E, 7A and 7B. 42 and 45 are single codes with a text of their own, and an empty code
    // gives None just as 00 does.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"00", "None"},         {"01", kCoCpuAction}, {"05", kCoCpuAction},
        {"3F", kCoCpuAction},   {"40", kResetAction}, {"42", kCableAction},
        {"45", kSfunc09Action}, {"5B", kResetAction}, {"5C", kInvalidAction},
        {"5D", kInvalidAction}, {"5E", kResetAction}, {"7A", kResetAction},
        {"7B", "None"},         {"FF", "None"},       {"", "None"}};
    for (const auto& [code, action] : cases)
        EXPECT_EQ(CorrectiveAction(QLatin1String(code)), QLatin1String(action)) << code;
}

// One row of the table: the codes to put in the board, in the parameter order of PokeCodes,
// whether the pass shows the slot, and what the tab must hold afterwards.
struct PassCase {
    const char* name;
    int current, last, slot, commNow, commLast;
    bool slotShown;
    const char* currentCaption;
    const char* lastCaption;
    const char* slotCaption; // nullptr: the caption is left alone
    const char* action;
    bool resetEnabled;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages;
// without it, it would dump the bytes of the struct.
void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already derives from a test class, so the parameter comes in through
// WithParamInterface and not through TestWithParam, which would bring in a second Test base.
class FaultPassTable : public FaultDiagnosisTest, public ::testing::WithParamInterface<PassCase> {};

// The action goes by the last fault, not the current one: CurrentFault0A has 0A now and 00 last
// and expects None, although 0A lies between 01 and 3F, while LastFault3F expects the CO-CPU text.
// The reset button goes by the faults and comm errors together.
TEST_P(FaultPassTable, CaptionsActionAndResetButton) {
    const PassCase& c = GetParam();
    Open();
    PokeCodes(c.current, c.last, c.slot, c.commNow, c.commLast);
    FaultStatusPass pass(link, c.slotShown);
    ASSERT_EQ(RunFaultPass(pass), FaultStatusPass::Step::Done);
    const FaultTab& tab = pass.Tab();
    EXPECT_EQ(tab.caption[kCurrentFault], QLatin1String(c.currentCaption));
    EXPECT_EQ(tab.caption[kLastFault], QLatin1String(c.lastCaption));
    // A caption left alone is an empty optional, which is not the same as a caption with empty
    // text, so the nullptr rows need a check of their own.
    if (c.slotCaption != nullptr)
        EXPECT_EQ(tab.caption[kCoCpuSlot], QLatin1String(c.slotCaption));
    else
        EXPECT_FALSE(tab.caption[kCoCpuSlot].has_value());
    // The action item fills only its text; its caption stays untouched in each row.
    EXPECT_FALSE(tab.caption[kActionFault].has_value());
    EXPECT_EQ(tab.text[kActionFault], QLatin1String(c.action));
    EXPECT_EQ(tab.resetEnabled, c.resetEnabled);
    EXPECT_TRUE(prompts.Messages().empty());
}

// clang-format off
const PassCase kPassCases[] = {
    {"NoFaults", 0, 0, 0, 0, 0, false, "Current Fault: Code = 00H", "Last Fault: Code = 00H",
     nullptr, "None", false},
    {"LastFault05InSlot3OfAP6132", 0, 5, 3, 0, 0, true, "Current Fault: Code = 00H",
     "Last Fault: Code = 05H", "CO-CPU Slot: 3", kCoCpuAction, true},
    {"CurrentFault0A", 0x0A, 0, 0, 0, 0, false, "Current Fault: Code = 0AH",
     "Last Fault: Code = 00H", nullptr, "None", true},
    {"CurrentFaultA0", 0xA0, 0, 0, 0, 0, false, "Current Fault: Code = A0H",
     "Last Fault: Code = 00H", nullptr, "None", true},
    {"LastFault3F", 0, 0x3F, 0, 0, 0, false, "Current Fault: Code = 00H",
     "Last Fault: Code = 3FH", nullptr, kCoCpuAction, true},
    {"LastFault40", 0, 0x40, 0, 0, 0, false, "Current Fault: Code = 00H",
     "Last Fault: Code = 40H", nullptr, kResetAction, true},
    {"LastFault7A", 0, 0x7A, 0, 0, 0, false, "Current Fault: Code = 00H",
     "Last Fault: Code = 7AH", nullptr, kResetAction, true},
    {"LastFault7B", 0, 0x7B, 0, 0, 0, false, "Current Fault: Code = 00H",
     "Last Fault: Code = 7BH", nullptr, "None", true},
    {"LastFault5C", 0, 0x5C, 0, 0, 0, false, "Current Fault: Code = 00H",
     "Last Fault: Code = 5CH", nullptr, kInvalidAction, true},
    {"LastFault5D", 0, 0x5D, 0, 0, 0, false, "Current Fault: Code = 00H",
     "Last Fault: Code = 5DH", nullptr, kInvalidAction, true},
    {"LastFault45", 0, 0x45, 0, 0, 0, false, "Current Fault: Code = 00H",
     "Last Fault: Code = 45H", nullptr, kSfunc09Action, true},
    // The slot alone is no fault; a comm error is.
    {"SlotOnly", 0, 0, 7, 0, 0, true, "Current Fault: Code = 00H", "Last Fault: Code = 00H",
     "CO-CPU Slot: 7", "None", false},
    {"LastCommError", 0, 0, 0, 0, 0x11, false, "Current Fault: Code = 00H",
     "Last Fault: Code = 00H", nullptr, "None", true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Codes, FaultPassTable, ::testing::ValuesIn(kPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultDiagnosisTest, CommErrorCaptionsAndTheReadOrder) {
    Open();
    // Five different values, so that a read from a wrong address shows up in the captions and code
    // texts.
    PokeCodes(1, 2, 3, 4, 0x0A);
    FaultStatusPass pass(link, true);
    ASSERT_EQ(RunFaultPass(pass), FaultStatusPass::Step::Done);
    const FaultTab& tab = pass.Tab();
    EXPECT_EQ(tab.caption[kCurrentCommError], QStringLiteral("Current Comm Error: Code = 04H"));
    EXPECT_EQ(tab.caption[kLastCommError], QStringLiteral("Last Comm Error: Code = 0AH"));
    // The fourth entry is 02 again because the action item reads the last fault at 8177 a second
    // time and does not reuse the value of the second item.
    EXPECT_EQ(tab.codeText, (std::array<QString, 6>{QStringLiteral("01"), QStringLiteral("02"),
                                                    QStringLiteral("03"), QStringLiteral("02"),
                                                    QStringLiteral("04"), QStringLiteral("0A")}));
    // B8176, B8177, B8175, B8177, B8179, B8178, then the slot once more.
    EXPECT_EQ(StatusLowBytes(), Bytes({0xF0, 0xF1, 0xEF, 0xF1, 0xF3, 0xF2, 0xEF}));
}

TEST_F(FaultDiagnosisTest, DescriptionsComeFromTheLastMatchingRecord) {
    // Duplicates (the second wins), any letter case of the code, quoted commas, and code
    // fields of one digit that never match the two-digit code texts.
    WriteFaultFile("05,\"First five\"\r\n0a,\"Ten, lower case\"\r\n5,\"Single digit five\"\r\n"
                   "05,\"Second five\"\r\n");
    // These lines end in a bare line feed, those of the fault file in carriage return and line
    // feed; both kinds must split into records.
    WriteCommFile("A,\"Single digit A\"\n11,\"Seventeen\"\n");
    Open();
    // The current fault becomes 0A and finds the record 0a. The last fault becomes 05, which has
    // two records, and takes the later one; the record 5 between them doesn't count.
    PokeCodes(0x0A, 5, 0, 0x0A, 0x11);
    FaultStatusPass pass(link, false);
    ASSERT_EQ(RunFaultPass(pass), FaultStatusPass::Step::Done);
    const FaultTab& tab = pass.Tab();
    EXPECT_EQ(tab.text[kCurrentFault], QStringLiteral("Ten, lower case"));
    EXPECT_EQ(tab.text[kLastFault], QStringLiteral("Second five"));
    EXPECT_FALSE(tab.text[kCurrentCommError].has_value()); // "A" is not "0A"
    EXPECT_EQ(tab.text[kLastCommError], QStringLiteral("Seventeen"));
}

TEST_F(FaultDiagnosisTest, SingleDigitCodeFieldsNeverMatchCodesBelow10H) {
    QByteArray file;
    // Makes sixteen records with the codes 0 to F, which are then looked up as 00 to 0F. Code 10
    // is the record A but the text 0A, so even the letters find nothing.
    for (int c = 0; c < 16; ++c)
        file += QByteArray::number(c, 16).toUpper() + ",\"one digit\"\r\n";
    for (int c = 0; c < 16; ++c) {
        // One code is asked for at a time, so its answer is at index 0.
        const DescriptionLookup r =
            LookUpDescriptions(file, QStringLiteral("F"), {FaultCodeText(c)});
        EXPECT_FALSE(r.error.has_value());
        EXPECT_FALSE(r.descriptions[0].has_value()) << c;
    }
}

TEST_F(FaultDiagnosisTest, MissingFilesLeaveTheTextsAsTheyWere) {
    Open();
    PokeCodes(5, 5);
    FaultStatusPass pass(link, false);
    ASSERT_EQ(RunFaultPass(pass), FaultStatusPass::Step::Done);
    // These four items take their text from the description files. The action is not among them:
    // its text comes from the code table and needs no file.
    for (int k : {0, 1, 4, 5})
        EXPECT_FALSE(pass.Tab().text[size_t(k)].has_value()) << k;
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(FaultDiagnosisTest, ALastRecordWithoutDescriptionFailsThePassWithItsMessage) {
    // The last record, 07, ends after its code. Only the comm file is written, so the fault items
    // get through without a description and the pass fails at the comm errors.
    WriteCommFile("00,\"None\"\r\n42,\"Cable\"\r\n07\r\n");
    Open();
    FaultStatusPass pass(link, false);
    ASSERT_EQ(RunFaultPass(pass), FaultStatusPass::Step::Failed);
    ASSERT_TRUE(pass.Error().has_value());
    EXPECT_EQ(pass.Error()->number, kErrDescriptionIncomplete);
    EXPECT_FALSE(pass.Tab().text[kCurrentCommError].has_value());
    EXPECT_TRUE(pass.Ended());
    EXPECT_EQ(pass.Next(), FaultStatusPass::Step::Failed); // and stays so, without traffic

    // The pass only keeps its error; telling the user is a separate call. The count of one message
    // also shows that the pass itself said nothing.
    TellFirstPassError(prompts, *pass.Error());
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("TargetBoard FirstPass"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Information);
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Error Number = 62\r\n\r\n")));
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("CommErrCodes.txt")));
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("no description")));
}

TEST_F(FaultDiagnosisTest, HostileDescriptionFilesGiveAClearErrorNeverACrash) {
    const QString path = dir.path() + QStringLiteral("/Support/FaultErrCodes.txt");
    const QStringList codes = {QStringLiteral("05")};
    // A folder in the file's place.
    QDir().mkpath(path);
    DescriptionLookup r = LookUpDescriptionFile(path, codes);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->number, kErrDescriptionNotAFile);
    EXPECT_TRUE(r.error->description.contains(QStringLiteral("FaultErrCodes.txt")));
    // Removes only the innermost folder. The Support folder around it stays, and the files written
    // below need it.
    QDir().rmdir(path);
    // Larger than a description file can be (sparse: nothing is written).
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused. The inner block
        // closes the file before the lookup opens it.
        ASSERT_TRUE(f.resize(kMaxDescriptionFileBytes + 1));
    }
    r = LookUpDescriptionFile(path, codes);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->number, kErrDescriptionTooLarge);
    // Unreadable.
    WriteFaultFile("05,\"Five\"\r\n");
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    if (!QFile(path).open(QIODevice::ReadOnly)) { // root reads anything
        r = LookUpDescriptionFile(path, codes);
        ASSERT_TRUE(r.error.has_value());
        EXPECT_EQ(r.error->number, kErrDescriptionUnreadable);
    }
    // Needed whichever way the check above went, because the lookups below have to read the file
    // again.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Binary junk, an unclosed quote, a lone comma: read as fields, no error, no crash.
    for (const QByteArray& junk :
         {QByteArray("\x00\xff\xfe,\"\x01\x02", 7), QByteArray("05,\"unclosed\r\n05,"),
          QByteArray(","), QByteArray("\"\"")}) {
        // The first sample contains a zero byte at its start, so it is built with its length, 7;
        // as a plain C string it would be empty.
        WriteFaultFile(junk);
        r = LookUpDescriptionFile(path, codes);
        // There is one entry for each code asked for, even when no description is found, so
        // callers can index the result.
        EXPECT_EQ(r.descriptions.size(), 1u);
    }
    WriteFaultFile("05,\"unclosed\r\n");
    r = LookUpDescriptionFile(path, codes);
    // The text runs up to the end of the line, and the line end itself is not part of it.
    EXPECT_EQ(r.descriptions[0], QStringLiteral("unclosed"));
}

TEST_F(FaultDiagnosisTest, ASilentBoardGivesCode42FromThenOnAndTheCableCheck) {
    // Code 42 has a different text in each of the two files, so the checks below also show which
    // file an item was looked up in.
    WriteFaultFile("42,\"No answer\"\r\n01,\"One\"\r\n");
    WriteCommFile("42,\"Comm 42\"\r\n");
    Open();
    // The comm codes of 9 must never appear on the tab: the board goes silent before they are
    // read.
    PokeCodes(1, 1, 0, 9, 9);
    FaultStatusPass pass(link, true);
    ASSERT_EQ(pass.Next(), FaultStatusPass::Step::Continue); // item 0 read: 01
    board.Faults().silent = true; // the communication prompt is answered Cancel
    ASSERT_EQ(RunFaultPass(pass), FaultStatusPass::Step::Done);
    EXPECT_TRUE(link.CommError);
    const FaultTab& tab = pass.Tab();
    EXPECT_EQ(tab.caption[kCurrentFault], QStringLiteral("Current Fault: Code = 01H"));
    EXPECT_EQ(tab.caption[kLastFault], QStringLiteral("Last Fault: Code = 42H"));
    // The slot is shown in decimal, so the failure code 42H appears here as 66.
    EXPECT_EQ(tab.caption[kCoCpuSlot], QStringLiteral("CO-CPU Slot: 66")); // not read again
    EXPECT_EQ(tab.caption[kLastCommError], QStringLiteral("Last Comm Error: Code = 42H"));
    EXPECT_EQ(tab.text[kCurrentFault], QStringLiteral("One"));
    EXPECT_EQ(tab.text[kLastFault], QStringLiteral("No answer"));
    EXPECT_EQ(tab.text[kActionFault], QLatin1String(kCableAction));
    EXPECT_EQ(tab.text[kCurrentCommError], QStringLiteral("Comm 42"));
    EXPECT_TRUE(tab.resetEnabled); // by item 0, read before the failure
}

TEST_F(FaultDiagnosisTest, ItemsReadAfterAFailureDoNotEnableTheReset) {
    Open();
    // With all codes at 0 the 42 on the tab can only come from the failure. It is not zero, yet it
    // must not enable the reset as a code read from the board would.
    PokeCodes(0, 0, 0, 0, 0);
    board.Faults().silent = true;
    FaultStatusPass pass(link, false);
    ASSERT_EQ(RunFaultPass(pass), FaultStatusPass::Step::Done);
    EXPECT_FALSE(pass.Tab().resetEnabled);
    EXPECT_EQ(pass.Tab().caption[kCurrentFault], QStringLiteral("Current Fault: Code = 42H"));
}

TEST_F(FaultDiagnosisTest, ResetWarningAcceptsOnlyYes) {
    for (PromptAnswer a : {PromptAnswer::Yes, PromptAnswer::No, PromptAnswer::Cancel}) {
        // One answer is queued for each call, so each turn of the loop gets exactly its own.
        prompts.Answer(a);
        EXPECT_EQ(ConfirmFaultReset(prompts), a == PromptAnswer::Yes);
    }
    const auto& m = prompts.Last();
    EXPECT_EQ(m.title, QStringLiteral("WARNING - Fault Code Reset!"));
    EXPECT_EQ(m.text, QStringLiteral("Target Board will be reinitialized.\r\n\r\nDo you wish to "
                                     "continue?"));
    EXPECT_EQ(m.icon, PromptIcon::Error);
    EXPECT_EQ(m.buttons, PromptButtons::YesNoCancel);
}

TEST_F(FaultDiagnosisTest, ResetWritesZeroToTheFourCodesInOrder) {
    Open();
    PokeCodes(5, 6, 3, 7, 8);
    FaultReset reset(link);
    FaultReset::Step s = FaultReset::Step::Continue;
    int steps = 0;
    // The second condition keeps a reset that never finishes from hanging the test.
    while (s == FaultReset::Step::Continue && steps < 10) {
        s = reset.Next();
        ++steps;
    }
    EXPECT_EQ(s, FaultReset::Step::Written);
    // Three steps return Continue and the fourth, which writes the last code, returns Written.
    EXPECT_EQ(steps, 4);                                          // one write per step
    EXPECT_EQ(StatusLowBytes(), Bytes({0xF2, 0xF3, 0xF1, 0xF0})); // B8178, B8179, B8177, B8176
    for (int a : {8176, 8177, 8178, 8179})
        EXPECT_EQ(board.Peek(a), 0) << a;
    EXPECT_EQ(board.Peek(8175), 3); // the slot is not a code
}

TEST_F(FaultDiagnosisTest, ResetWritesNothingOfflineAndStopsAtAFailedWrite) {
    // The codes go straight into the board's memory, so this works before the link is open.
    PokeCodes(5, 6);
    FaultReset offline(link);
    EXPECT_EQ(offline.Next(), FaultReset::Step::Stopped);
    EXPECT_EQ(board.Peek(8176), 5);

    Open();
    FaultReset reset(link);
    // This step writes the first code, at 8178. The board goes silent after it, so the next step
    // fails at 8179.
    EXPECT_EQ(reset.Next(), FaultReset::Step::Continue);
    board.Faults().silent = true;
    EXPECT_EQ(reset.Next(), FaultReset::Step::Stopped);
    // Drops the bytes of the failed try, so that the check below covers only the call after the
    // stop: a stopped reset must not send again.
    board.ClearTraffic();
    EXPECT_EQ(reset.Next(), FaultReset::Step::Stopped);
    EXPECT_TRUE(board.SentBytes().isEmpty());
    EXPECT_EQ(board.Peek(8176), 5); // the last of the four never came
}

} // namespace
} // namespace quarvelta::test
