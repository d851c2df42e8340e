// RSComm: the channel operations of PLS boards (position-driven channel switches).
#include "link/BoardConstants.h"
#include "link/Prompts.h"
#include "link/Protocol.h"
#include "link/RSComm.h"

namespace quarvelta {
namespace {

namespace pls = board::pls;

// Stands for a word that could not be read. Two bytes give 0 to 65535, so the callers of
// PlsReadWord test for failure with "< 0".
constexpr int kNoWord = -9999;
const QString kCrLf2 = QStringLiteral("\r\n\r\n");
const QString kNotProgrammed = QStringLiteral("PLS Channel will not be Programmed.");

// Words go to the board as two bytes, low byte first: 1000 splits into Low 232 and High 3, and 3 *
// 256 + 232 gives 1000 again.
int Low(int v) {
    return v & 0xFF;
}
int High(int v) {
    return (v >> 8) & 0xFF;
}

} // namespace

// Sends one value of a PLS command; the board takes each with an acknowledge.
bool RSComm::PlsExpectAck(int value) {
    // The mask keeps one byte of the value, so 300 would go out as 44; range checks belong to the
    // callers.
    return ExchangeByte(value & 0xFF, false, false) == protocol::kAcknowledge;
}

// Sends the command as the mode byte, then fetches the word with two acknowledges, each answered
// by one byte. LinkMode is 0 before and after, so no command relies on the mode another one left.
// It does not test Busy() itself: the public callers hold the Guard.
int RSComm::PlsReadWord(int command) {
    LinkMode = 0;
    int result = kNoWord;
    if (SetLinkMode(pls::kModeReadWord, command) && !CommError) {
        const int low = ExchangeByte(protocol::kAcknowledge, false, false);
        // Without a low byte the second exchange is skipped and high takes kNoReply too, so the
        // single test below covers both bytes.
        const int high = low == protocol::kNoReply
                             ? protocol::kNoReply
                             : ExchangeByte(protocol::kAcknowledge, false, false);
        if (high != protocol::kNoReply)
            result = high * 256 + low;
    }
    LinkMode = 0;
    return result;
}

QString RSComm::PlsWordText(int command) {
    if (Busy())
        return QString::number(kNoWord);
    Guard busy(*this);
    const int v = PlsReadWord(command);
    // A value gets a leading space, a failure its minus sign: " 1000" or "-9999". A busy link
    // gives the same "-9999" as a failed read.
    return v >= 0 ? u' ' + QString::number(v) : QString::number(v);
}

QString RSComm::PLSScaleFactor() {
    return PlsWordText(pls::kReadScale);
}
QString RSComm::PLSOffset() {
    return PlsWordText(pls::kReadOffset);
}
QString RSComm::PLSPos() {
    return PlsWordText(pls::kReadPosition);
}
QString RSComm::PLSRpm() {
    return PlsWordText(pls::kReadSpeed);
}

// After every programming step the board is polled until it reports ready.
bool RSComm::PlsReadyPoll() {
    // The first wait lasts 3 seconds, and each Retry grants 2 more. The time is looked at only
    // between polls, so an exchange already started runs to its own end.
    MonoTime deadline = mClock.Now() + Seconds(3.0);
    for (;;) {
        if (mClock.Now() > deadline) {
            const PromptAnswer a =
                mPrompts.Ask(QStringLiteral("Cannot Determine PLS READY Mode Within Target Board."),
                             QStringLiteral("WARNING - Communication Error!"), PromptIcon::Error,
                             PromptButtons::RetryCancel);
            if (a != PromptAnswer::Retry) {
                // Cancel counts as a communication failure, so later steps that test CommError
                // stop as well.
                CommError = true;
                return false;
            }
            deadline = mClock.Now() + Seconds(2.0);
        }
        if (CommError)
            return false;
        // Ready means an acknowledge to the poll and then 0 to our own acknowledge. Any other
        // answer starts the poll again at once; the reply to the closing acknowledge is not looked
        // at.
        if (ExchangeByte(pls::kReadyPoll, false, false) == protocol::kAcknowledge &&
            ExchangeByte(protocol::kAcknowledge, false, false) == 0) {
            ExchangeByte(protocol::kAcknowledge, false, false);
            return true;
        }
    }
}

bool RSComm::PlsWriteWord(int command, int value) {
    LinkMode = 0;
    // The chain stops at the first step that fails, so the high byte is not sent after a refused
    // low byte, and the ready poll runs only once both were taken.
    const bool ok = SetLinkMode(pls::kModeWriteWord, command) && PlsExpectAck(Low(value)) &&
                    PlsExpectAck(High(value)) && !CommError && PlsReadyPoll();
    LinkMode = 0;
    return ok;
}

// A channel program or a configuration group: six values, then the ready poll.
bool RSComm::PlsSendValues(int mode, int command, const std::array<int, 6>& values) {
    LinkMode = 0;
    bool ok = SetLinkMode(mode, command);
    // After a refused value the loop runs on but sends nothing more, as ok stays false.
    for (int v : values)
        ok = ok && !CommError && PlsExpectAck(v);
    ok = ok && !CommError && PlsReadyPoll();
    LinkMode = 0;
    return ok;
}

bool RSComm::SingleSetpoint(int Chan, int OnSetpoint, int OffSetpoint, bool ClearChan) {
    if (Busy() || CommError)
        return false;
    Guard busy(*this);
    // The limit comes from the board itself on each call. With a scale factor of 1000, setpoint
    // 999 passes and 1000 is refused.
    const int s = PlsReadWord(pls::kReadScale);
    if (CommError || s < 0)
        return false;
    if (OnSetpoint > s - 1 || OffSetpoint > s - 1) {
        const int setpoint = OnSetpoint > s - 1 ? OnSetpoint : OffSetpoint;
        mPrompts.Tell(
            QStringLiteral("Setpoint setting %1 is greater than scale factor.").arg(setpoint) +
                kCrLf2 + QStringLiteral("Channel can not be programmed."),
            QStringLiteral("PLS Single Setpoint"), PromptIcon::Warning);
        return false;
    }
    // Clears through PlsSendValues because ClearPLSChan would refuse while this operation holds
    // the Guard. If clearing fails, the new setpoints are not sent.
    if (ClearChan &&
        (!PlsSendValues(pls::kModeProgram, pls::kProgramSingle, {Chan, 0, 0, 0, 0, 0}) ||
         CommError))
        return false;
    // Setpoints 300 and 600 go out as Chan, 44, 1, 88, 2, 1.
    return PlsSendValues(
        pls::kModeProgram, pls::kProgramSingle,
        {Chan, Low(OnSetpoint), High(OnSetpoint), Low(OffSetpoint), High(OffSetpoint), 1});
}

bool RSComm::PulseTrain(int Chan, int ON_Division, int OFF_Division, int START_Division) {
    if (Busy())
        return false;
    Guard busy(*this);
    const int s = PlsReadWord(pls::kReadScale);
    if (CommError || s < 0)
        return false;
    QString refusal;
    // Divisions below 1 are refused with the zero case: their sum would divide by zero.
    if (ON_Division <= 0 || OFF_Division <= 0)
        refusal = QStringLiteral("ON Division and OFF Division Must be Greater Than 0.");
    else if (s % (ON_Division + OFF_Division) != 0)
        refusal =
            QStringLiteral("ON Division Plus OFF Division\r\nMust be a Multiple of %1.").arg(s);
    else if (ON_Division >= 256 || OFF_Division >= 256)
        refusal = QStringLiteral("ON Division or OFF Division Must be Less Than 255.");
    else if (START_Division > s - 1)
        refusal = QStringLiteral("Start Position Must Not Be Greater Than %1.").arg(s - 1);
    // Only the first refusal found is shown, and nothing has been written yet. With a scale factor
    // of 1000, divisions 30 and 20 pass, since 50 divides 1000; 30 and 25 do not.
    if (!refusal.isEmpty()) {
        mPrompts.Tell(refusal + kCrLf2 + kNotProgrammed, QStringLiteral("PLS Pulse Train"),
                      PromptIcon::Warning);
        return false;
    }
    // Each division travels as a single byte, hence the limit of 255 above; the start position has
    // two.
    if (!PlsSendValues(
            pls::kModeProgram, pls::kProgramPulse,
            {Chan, Low(START_Division), High(START_Division), ON_Division, OFF_Division, 0})) {
        mPrompts.Tell(QStringLiteral("Error Encountered while Programming Pulse Train.") + kCrLf2 +
                          kNotProgrammed,
                      QStringLiteral("PLS Pulse Train"), PromptIcon::Information);
        return false;
    }
    return true;
}

bool RSComm::ClearPLSChan(int Chan) {
    if (Busy())
        return false;
    Guard busy(*this);
    return PlsSendValues(pls::kModeProgram, pls::kProgramSingle, {Chan, 0, 0, 0, 0, 0});
}

// Leaves its result in mChannelRecallState and mChannelRecallPos; the position is meaningful only
// when this returns true.
bool RSComm::RecallChannel(int Chan) {
    if (Busy())
        return false;
    Guard busy(*this);
    mChannelRecallPos = 0;
    LinkMode = 0;
    // A negative argument keeps the state of the previous recall; 0 or 2 replaces it. The position
    // is 0 after every failure.
    const auto fail = [this](int state) {
        if (state >= 0)
            mChannelRecallState = state;
        mChannelRecallPos = 0;
        LinkMode = 0;
        return false;
    };
    if (!SetLinkMode(pls::kModeRecall, pls::kRecall))
        return fail(-1);
    if (CommError)
        return fail(2);
    if (!PlsExpectAck(Chan))
        return fail(-1);
    const int state = ExchangeByte(protocol::kAcknowledge, false, false);
    const int low = ExchangeByte(protocol::kAcknowledge, false, false);
    const int high = ExchangeByte(protocol::kAcknowledge, false, false);
    if (CommError)
        return fail(0);
    // Caps the position at 16 * 256 + 255 = 4351.
    if (high > 16)
        return fail(2);
    mChannelRecallState = state;
    mChannelRecallPos = high * 256 + low;
    LinkMode = 0;
    return true;
}

bool RSComm::SetPLSOffset(int Position) {
    if (Busy())
        return false;
    Guard busy(*this);
    const int o = PlsReadWord(pls::kReadOffset);
    if (CommError || o < 0)
        return false;
    const int p = PlsReadWord(pls::kReadPosition);
    if (CommError || p < 0)
        return false;
    const int s = PlsReadWord(pls::kReadScale);
    if (CommError || s < 0)
        return false;
    // A scale factor of 0 leaves no position to set (and nothing to take the remainder by).
    if (Position > s || s == 0) {
        mPrompts.Tell(
            QStringLiteral("Desired Position cannot be greater than Scale Factor of %1.").arg(s) +
                kCrLf2 + QStringLiteral("PLS Offset will not be Programmed."),
            QStringLiteral("Set PLS Offset"), PromptIcon::Warning);
        return false;
    }
    // Keeps offset plus position unchanged, modulo the scale factor. With scale 1000, offset 200,
    // position 900 and a desired 250: (200 + 900) % 1000 = 100, and 1000 + 100 - 250 gives the new
    // offset 850. Adding the scale keeps the result within 0 to 999.
    const int64_t value = ((int64_t(s) + (o + p) % s - Position) % s + s) % s;
    return PlsWriteWord(pls::kWriteOffset, int(value));
}

bool RSComm::PLSConfigDownload(const std::vector<int>& CfgParam, int ScaleFactor) {
    if (Busy() || CfgParam.size() < size_t(pls::kConfigValues))
        return false;
    Guard busy(*this);
    // Four groups of six use entries 0 to 23; group 2, for example, takes 12 to 17. Each group
    // ends with its own ready poll. A failure returns at once, leaving the earlier groups written
    // and the scale factor unsent.
    for (size_t g = 0; g < 4; ++g) {
        std::array<int, 6> values{};
        std::copy_n(CfgParam.begin() + std::ptrdiff_t(6 * g), 6, values.begin());
        if (!PlsSendValues(pls::kModeConfigWrite, pls::kConfigGroup[g], values))
            return false;
    }
    return PlsWriteWord(pls::kWriteScale, ScaleFactor);
}

std::vector<int> RSComm::PLSConfigUpload() {
    if (Busy())
        return mPlsConfig;
    Guard busy(*this);
    LinkMode = 0;
    bool ok = SetLinkMode(pls::kModeConfigRead, pls::kConfigRead) && !CommError;
    // Bytes are stored as they arrive, so an upload that breaks off leaves new values at the front
    // of mPlsConfig and the previous ones behind them. That mix is also what the caller gets,
    // after the prompt.
    for (size_t i = 0; ok && i < mPlsConfig.size(); ++i) {
        const int v = ExchangeByte(protocol::kAcknowledge, false, false);
        ok = v != protocol::kNoReply;
        if (ok)
            mPlsConfig[i] = v;
    }
    LinkMode = 0;
    if (!ok)
        mPrompts.Tell(QStringLiteral("Not able to Upload Configuration from PLS."),
                      QStringLiteral("PLS Upload"), PromptIcon::Warning);
    return mPlsConfig;
}

} // namespace quarvelta
