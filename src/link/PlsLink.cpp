/*
 * Reads and programs a PLS board over the link: single words, channel setpoints, pulse trains, the
 * offset and the configuration. An operation first turns away a busy link, then holds an Operation
 * object while it works. Reads collect bytes with Answer; programming sends them with ExpectAck
 * and ends in ReadyPoll, and ResetLinkMode brackets both on success and failure alike. Setpoints,
 * pulse trains and offsets are checked against the scale factor read from the board before they
 * are sent. The journal hears of a setting only after the board has reported ready.
 */
#include "link/PlsLink.h"

#include "link/BoardConstants.h"
#include "link/LinkAccess.h"
#include "link/Prompts.h"
#include "link/Protocol.h"
#include "link/RSComm.h"

#include <QStringList>

namespace quarvelta {
namespace {

namespace pls = board::pls;

// What ReadWord returns when no word was read. A real word lies in 0 to 65535, so callers need
// only test for a negative value.
constexpr int kNoWord = -9999;
const QString kCrLf2 = QStringLiteral("\r\n\r\n");
const QString kNotProgrammed = QStringLiteral("PLS Channel will not be Programmed.");

// Words cross the link as two bytes, low byte first: 360 is 0x0168, so Low gives 0x68 and High
// gives 0x01.
int Low(int v) {
    return v & 0xFF;
}
int High(int v) {
    return (v >> 8) & 0xFF;
}

// An answer that is a byte: neither "no reply" nor "lost, resynchronised".
bool IsByte(int answer) {
    return answer >= 0 && answer <= 0xFF;
}

// The cast keeps the low eight bits of each value, so a wider number must be split with Low and
// High first.
QByteArray Values(std::initializer_list<int> values) {
    QByteArray r;
    for (int v : values)
        r.append(char(uint8_t(v)));
    return r;
}

} // namespace

// Each call makes a fresh LinkAccess on mLink, so consecutive steps must not count on anything
// held in the returned object itself.
LinkAccess PlsLink::Wire() {
    return LinkAccess(mLink);
}

// Sends one value of a PLS command; the board takes each with an acknowledge. The board counts
// a command's values whatever they are (0xFF too), so rest, the values after this one, go out
// before the link's attention if this answer is lost: the command is then the one intended.
bool PlsLink::ExpectAck(int value, const QByteArray& rest) {
    return Wire().ExchangeInSequence(value & 0xFF, rest) == protocol::kAcknowledge;
}

// One answer of a read command; kLostReply when it was lost (attention has ended the command).
int PlsLink::Answer() {
    return Wire().ExchangeInSequence(protocol::kAcknowledge, {});
}

int PlsLink::ReadWord(int command) {
    Wire().ResetLinkMode();
    int result = kNoWord;
    if (Wire().SetLinkMode(pls::kModeReadWord, command) && !mLink.CommError) {
        const int low = Answer();
        // A lost low byte has already ended the command, so no second answer is asked for; the bad
        // value passes on to high and fails the next test.
        const int high = IsByte(low) ? Answer() : low;
        if (IsByte(high))
            result = high * 256 + low;
    }
    // Runs on the failure path too, so that the next command starts afresh with attention.
    Wire().ResetLinkMode();
    return result;
}

// A word that was read gets a space where a minus sign would stand, so 360 becomes " 360"; a
// failed read or a busy link gives "-9999".
QString PlsLink::WordText(int command) {
    if (mLink.Busy())
        return QString::number(kNoWord);
    LinkAccess::Operation busy(mLink);
    const int v = ReadWord(command);
    return v >= 0 ? u' ' + QString::number(v) : QString::number(v);
}

QString PlsLink::PLSScaleFactor() {
    return WordText(pls::kReadScale);
}
QString PlsLink::PLSOffset() {
    return WordText(pls::kReadOffset);
}
QString PlsLink::PLSPos() {
    return WordText(pls::kReadPosition);
}
QString PlsLink::PLSRpm() {
    return WordText(pls::kReadSpeed);
}

// After every programming step the board is polled until it reports ready.
bool PlsLink::ReadyPoll() {
    // The user is asked only after three seconds without ready, and each Retry buys two more. Any
    // other answer sets CommError, which stops the callers' later steps as well.
    MonoTime deadline = Wire().LinkClock().Now() + Seconds(3.0);
    for (;;) {
        if (Wire().LinkClock().Now() > deadline) {
            const PromptAnswer a = mLink.UserPrompts().Ask(
                QStringLiteral("Cannot Determine PLS READY Mode Within Target Board."),
                QStringLiteral("WARNING - Communication Error!"), PromptIcon::Error,
                PromptButtons::RetryCancel);
            if (a != PromptAnswer::Retry) {
                mLink.CommError = true;
                return false;
            }
            deadline = Wire().LinkClock().Now() + Seconds(2.0);
        }
        if (mLink.CommError)
            return false;
        // A lost answer: the resynchronising attention has taken the board out of the poll.
        const int polled = Wire().ExchangeInSequence(pls::kReadyPoll, {});
        // The board answers in two parts: an acknowledge, then a status byte fetched by Answer,
        // where 0 means ready. Apart from a lost reply, anything else leads to another poll.
        const int ready = polled == protocol::kAcknowledge ? Answer() : polled;
        if (polled == protocol::kLostReply || ready == protocol::kLostReply)
            return false;
        if (polled == protocol::kAcknowledge && ready == 0) {
            Answer();
            return true;
        }
    }
}

bool PlsLink::WriteWord(int command, int value) {
    Wire().ResetLinkMode();
    // The chain fixes the order: mode and command, low byte, high byte, ready poll; the first
    // failure skips the rest. The outstanding bytes handed along shrink on the way: for 360 they
    // are 0x68 and 0x01, then 0x01, then none.
    const bool ok =
        Wire().SetLinkMode(pls::kModeWriteWord, command, Values({Low(value), High(value)})) &&
        ExpectAck(Low(value), Values({High(value)})) && ExpectAck(High(value), {}) &&
        !mLink.CommError && ReadyPoll();
    Wire().ResetLinkMode();
    return ok;
}

// A channel program or a configuration group: six values, then the ready poll.
bool PlsLink::SendValues(int mode, int command, const std::array<int, 6>& values) {
    Wire().ResetLinkMode();
    QByteArray all;
    for (int v : values)
        all.append(char(uint8_t(v)));
    bool ok = Wire().SetLinkMode(mode, command, all);
    // Once ok is false the loop runs out without sending. The bytes still outstanding are five at
    // i = 0 and none at i = 5.
    for (qsizetype i = 0; i < all.size(); ++i)
        ok = ok && !mLink.CommError && ExpectAck(uint8_t(all[i]), all.mid(i + 1));
    ok = ok && !mLink.CommError && ReadyPoll();
    Wire().ResetLinkMode();
    return ok;
}

// Callers pass the write itself as the first argument, so it has finished before the journal is
// touched; a failed one comes back as false with no entry.
bool PlsLink::Journaled(bool written, const QString& what, const QString& value) {
    if (written)
        Wire().JournalWrite(what, value);
    return written;
}

// Setpoints must lie below the scale factor: with 360 the highest accepted is 359. The factor is
// read anew on each call, and a setpoint that is too high is refused before the channel is cleared
// or changed.
bool PlsLink::SingleSetpoint(int Chan, int OnSetpoint, int OffSetpoint, bool ClearChan) {
    if (mLink.Busy() || mLink.CommError)
        return false;
    LinkAccess::Operation busy(mLink);
    const int s = ReadWord(pls::kReadScale);
    if (mLink.CommError || s < 0)
        return false;
    if (OnSetpoint > s - 1 || OffSetpoint > s - 1) {
        const int setpoint = OnSetpoint > s - 1 ? OnSetpoint : OffSetpoint;
        mLink.UserPrompts().Tell(
            QStringLiteral("Setpoint setting %1 is greater than scale factor.").arg(setpoint) +
                kCrLf2 + QStringLiteral("Channel can not be programmed."),
            QStringLiteral("PLS Single Setpoint"), PromptIcon::Warning);
        return false;
    }
    // Clearing sends the same six values as ClearPLSChan but gets no journal entry of its own. If
    // it fails, the new setpoints are not sent.
    if (ClearChan && (!SendValues(pls::kModeProgram, pls::kProgramSingle, {Chan, 0, 0, 0, 0, 0}) ||
                      mLink.CommError))
        return false;
    // Channel 3 with ON 300 and OFF 10 goes out as 3, 44, 1, 10, 0, 1. The last value is 1 here
    // and 0 when a channel is cleared.
    return Journaled(
        SendValues(
            pls::kModeProgram, pls::kProgramSingle,
            {Chan, Low(OnSetpoint), High(OnSetpoint), Low(OffSetpoint), High(OffSetpoint), 1}),
        QStringLiteral("PLS channel %1").arg(Chan),
        QStringLiteral("single setpoint ON %1 OFF %2").arg(OnSetpoint).arg(OffSetpoint));
}

bool PlsLink::PulseTrain(int Chan, int ON_Division, int OFF_Division, int START_Division) {
    if (mLink.Busy())
        return false;
    LinkAccess::Operation busy(mLink);
    const int s = ReadWord(pls::kReadScale);
    if (mLink.CommError || s < 0)
        return false;
    // The tests form one chain, so only the first broken rule is reported, and a refusal that is
    // not empty keeps the request off the wire.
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
    if (!refusal.isEmpty()) {
        mLink.UserPrompts().Tell(refusal + kCrLf2 + kNotProgrammed,
                                 QStringLiteral("PLS Pulse Train"), PromptIcon::Warning);
        return false;
    }
    // The start position travels as a word in two bytes but each division as a single byte, so a
    // division of 256 or more would lose its upper bits.
    if (!SendValues(
            pls::kModeProgram, pls::kProgramPulse,
            {Chan, Low(START_Division), High(START_Division), ON_Division, OFF_Division, 0})) {
        mLink.UserPrompts().Tell(
            QStringLiteral("Error Encountered while Programming Pulse Train.") + kCrLf2 +
                kNotProgrammed,
            QStringLiteral("PLS Pulse Train"), PromptIcon::Information);
        return false;
    }
    return Journaled(true, QStringLiteral("PLS channel %1").arg(Chan),
                     QStringLiteral("pulse train ON %1 OFF %2 START %3")
                         .arg(ON_Division)
                         .arg(OFF_Division)
                         .arg(START_Division));
}

bool PlsLink::ClearPLSChan(int Chan) {
    if (mLink.Busy())
        return false;
    LinkAccess::Operation busy(mLink);
    return Journaled(SendValues(pls::kModeProgram, pls::kProgramSingle, {Chan, 0, 0, 0, 0, 0}),
                     QStringLiteral("PLS channel %1").arg(Chan), QStringLiteral("cleared"));
}

// Reads a channel's state and position into the fields behind ChannelRecallState and
// ChannelRecallPos. Use them only after true: a recall that fails on the link leaves position 0,
// but the state may still be that of an earlier one.
bool PlsLink::RecallChannel(int Chan) {
    if (mLink.Busy())
        return false;
    LinkAccess::Operation busy(mLink);
    mChannelRecallPos = 0;
    Wire().ResetLinkMode();
    // A negative argument keeps the former state; 0 or 2 replaces it.
    const auto fail = [this](int state) {
        if (state >= 0)
            mChannelRecallState = state;
        mChannelRecallPos = 0;
        Wire().ResetLinkMode();
        return false;
    };
    if (!Wire().SetLinkMode(pls::kModeRecall, pls::kRecall, Values({Chan})))
        return fail(-1);
    if (mLink.CommError)
        return fail(2);
    if (!ExpectAck(Chan, {}))
        return fail(-1);
    // State, low byte and high byte come in this order. A lost answer is carried through to high
    // without further requests, so one IsByte test covers all three.
    const int state = Answer();
    const int low = IsByte(state) ? Answer() : state;
    const int high = IsByte(low) ? Answer() : low;
    if (mLink.CommError)
        return fail(0);
    if (!IsByte(high)) // an answer was lost: what was read is not this channel's
        return fail(-1);
    // With a high byte of at most 16, the largest position accepted is 16 * 256 + 255 = 4351.
    if (high > 16)
        return fail(2);
    mChannelRecallState = state;
    mChannelRecallPos = high * 256 + low;
    Wire().ResetLinkMode();
    return true;
}

// Moves the offset so that the present position becomes Position. All three words are read before
// anything is written, so a failed read leaves the offset alone.
bool PlsLink::SetPLSOffset(int Position) {
    if (mLink.Busy())
        return false;
    LinkAccess::Operation busy(mLink);
    const int o = ReadWord(pls::kReadOffset);
    if (mLink.CommError || o < 0)
        return false;
    const int p = ReadWord(pls::kReadPosition);
    if (mLink.CommError || p < 0)
        return false;
    const int s = ReadWord(pls::kReadScale);
    if (mLink.CommError || s < 0)
        return false;
    // A scale factor of 0 leaves no position to set (and nothing to take the remainder by).
    if (Position > s || s == 0) {
        mLink.UserPrompts().Tell(
            QStringLiteral("Desired Position cannot be greater than Scale Factor of %1.").arg(s) +
                kCrLf2 + QStringLiteral("PLS Offset will not be Programmed."),
            QStringLiteral("Set PLS Offset"), PromptIcon::Warning);
        return false;
    }
    // The old offset plus the position, less the wanted position, is brought into 0 to s - 1. With
    // s = 360, o = 350, p = 20 and Position = 90: 370 % 360 = 10, and 360 + 10 - 90 = 280. The
    // 64-bit sum keeps a very negative Position from overflowing.
    const int64_t value = ((int64_t(s) + (o + p) % s - Position) % s + s) % s;
    return Journaled(WriteWord(pls::kWriteOffset, int(value)), QStringLiteral("PLS offset"),
                     QString::number(value));
}

bool PlsLink::PLSConfigDownload(const std::vector<int>& CfgParam, int ScaleFactor) {
    if (mLink.Busy() || CfgParam.size() < size_t(pls::kConfigValues))
        return false;
    LinkAccess::Operation busy(mLink);
    for (size_t g = 0; g < 4; ++g) {
        std::array<int, 6> values{};
        std::copy_n(CfgParam.begin() + std::ptrdiff_t(6 * g), 6, values.begin());
        if (!SendValues(pls::kModeConfigWrite, pls::kConfigGroup[g], values))
            return false;
    }
    QStringList values;
    for (int i = 0; i < pls::kConfigValues; ++i)
        values << QString::number(CfgParam[size_t(i)]);
    // The scale factor goes out last, and only when each group has been accepted; one journal
    // entry covers them together.
    return Journaled(WriteWord(pls::kWriteScale, ScaleFactor), QStringLiteral("PLS configuration"),
                     QStringLiteral("scale %1: %2").arg(ScaleFactor).arg(values.join(u' ')));
}

std::vector<int> PlsLink::PLSConfigUpload() {
    if (mLink.Busy())
        return mPlsConfig;
    LinkAccess::Operation busy(mLink);
    Wire().ResetLinkMode();
    bool ok = Wire().SetLinkMode(pls::kModeConfigRead, pls::kConfigRead) && !mLink.CommError;
    // The size of mPlsConfig, 19, sets how many bytes are requested; the first one lost ends the
    // loop.
    for (size_t i = 0; ok && i < mPlsConfig.size(); ++i) {
        const int v = Answer();
        ok = IsByte(v);
        if (ok)
            mPlsConfig[i] = v;
    }
    Wire().ResetLinkMode();
    if (!ok)
        mLink.UserPrompts().Tell(QStringLiteral("Not able to Upload Configuration from PLS."),
                                 QStringLiteral("PLS Upload"), PromptIcon::Warning);
    return mPlsConfig;
}

} // namespace quarvelta
