// The PLS commands of the board model: word reads and writes, channel programs and recalls,
// the configuration groups, and the ready poll that follows every programming step.
#include "boardsim/BoardModel.h"

#include "link/BoardConstants.h"

namespace quarvelta {
namespace {

namespace pls = board::pls;

constexpr uint8_t kAttention = 0xFF;
constexpr uint8_t kAck = 0x55;
constexpr uint8_t kReady = 0;
constexpr uint8_t kNotReady = 1;

QByteArray One(int b) {
    return QByteArray(1, char(uint8_t(b)));
}

} // namespace

// Adding one full scale before subtracting keeps the sum from going negative. With scale 360, raw
// position 10 and offset 30 it is 10 + 360 - 30 = 340. A scale of 0 would divide by zero, hence
// the early return.
uint16_t PlsState::Position() const {
    if (scaleFactor == 0)
        return 0;
    return uint16_t((rawPosition % scaleFactor + scaleFactor - offset % scaleFactor) % scaleFactor);
}

bool PlsState::Output(int channel) const {
    if (channel < 0 || size_t(channel) >= channels.size() || scaleFactor == 0)
        return false;
    const PlsChannel& c = channels[size_t(channel)];
    const int pos = Position();
    switch (c.kind) {
    case PlsChannel::Kind::Single:
        // ON is inclusive and OFF exclusive. When ON is above OFF the window runs through zero:
        // 300 to 60 is on at 350 and at 10. Equal setpoints are never on.
        return c.on <= c.off ? (pos >= c.on && pos < c.off) : (pos >= c.on || pos < c.off);
    case PlsChannel::Kind::Pulse: {
        const int period = c.onDivisions + c.offDivisions;
        if (period == 0)
            return false;
        // The second modulo handles positions before the start, where % gives a negative result.
        // Start 10, 3 on, 4 off, position 5: -5 becomes 2, which is below 3, so the output is on.
        return ((pos - c.on) % period + period) % period < c.onDivisions;
    }
    case PlsChannel::Kind::Cleared:
        break;
    }
    return false;
}

// Starts the command sent after attention; false for a byte that is no PLS command.
bool BoardModel::StartPlsCommand(uint8_t command) {
    // Attention can break off a command with answers still queued, so whatever the last one left
    // is cleared here.
    mPlsCommand = command;
    mPlsValues.clear();
    mPlsAnswers.clear();
    mPlsPhase = PlsPhase::Values;
    // Low byte first: 360 (0x0168) is queued as 0x68, 0x01. The value is taken when the command
    // starts, so both bytes belong to the same reading.
    const auto answerWord = [this](uint16_t v) {
        mPlsAnswers = {uint8_t(v & 0xFF), uint8_t(v >> 8)};
        mPlsPhase = PlsPhase::Answers;
    };
    switch (command) {
    case pls::kReadScale:
        answerWord(mPls.scaleFactor);
        return true;
    case pls::kReadOffset:
        answerWord(mPls.offset);
        return true;
    case pls::kReadPosition:
        answerWord(mPls.Position());
        return true;
    case pls::kReadSpeed:
        answerWord(mPls.rpm);
        return true;
    case pls::kWriteOffset:
    case pls::kWriteScale:
        mPlsExpected = 2;
        return true;
    // A single setpoint sends channel, ON word, OFF word and an enable byte; a pulse train sends
    // channel, start word, on and off divisions, and a sixth byte that is only counted.
    case pls::kProgramSingle:
    case pls::kProgramPulse:
    case pls::kConfigGroup[0]:
    case pls::kConfigGroup[1]:
    case pls::kConfigGroup[2]:
    case pls::kConfigGroup[3]:
        mPlsExpected = 6;
        return true;
    case pls::kRecall:
        mPlsExpected = 1;
        return true;
    case pls::kConfigRead:
        mPlsAnswers.assign(mPls.config.begin(), mPls.config.begin() + pls::kConfigReadback);
        mPlsPhase = PlsPhase::Answers;
        return true;
    default:
        return false;
    }
}

// Carries out a command whose values have all arrived.
void BoardModel::ApplyPlsCommand() {
    const std::vector<uint8_t>& v = mPlsValues;
    // The index is that of the low byte, so word(1) joins values 1 and 2, just after the channel
    // number.
    const auto word = [&v](size_t i) { return uint16_t(v[i] | (v[i + 1] << 8)); };
    const size_t channel = v[0];
    switch (mPlsCommand) {
    case pls::kWriteOffset:
        mPls.offset = word(0);
        break;
    case pls::kWriteScale:
        mPls.scaleFactor = word(0);
        break;
    case pls::kProgramSingle:
    case pls::kProgramPulse:
        if (channel < mPls.channels.size()) {
            PlsChannel& c = mPls.channels[channel];
            // Cleared first, so a single program whose last value is 0 leaves the channel off. A
            // channel number of 16 or more changes nothing but is still acknowledged and polled.
            c = PlsChannel{};
            if (mPlsCommand == pls::kProgramPulse) {
                c = {PlsChannel::Kind::Pulse, word(1), 0, v[3], v[4]};
            } else if (v[5] != 0) {
                c = {PlsChannel::Kind::Single, word(1), word(3), 0, 0};
            }
        }
        break;
    case pls::kRecall: {
        const bool known = channel < mPls.channels.size();
        const uint16_t pos = known ? mPls.channels[channel].on : 0xFFFF;
        // Queued answers make AnswerPls go to the Answers phase instead of the ready poll. A first
        // setpoint of 300 gives the output state, then 0x2C, 0x01; an unknown channel gives 0,
        // 0xFF, 0xFF.
        mPlsAnswers = {uint8_t(known && mPls.Output(int(channel))), uint8_t(pos & 0xFF),
                       uint8_t(pos >> 8)};
        return;
    }
    default: // a configuration group
        // Group g fills bytes 6g to 6g + 5, so the third group (g = 2) lands on bytes 12 to 17.
        for (size_t g = 0; g < 4; ++g)
            if (mPlsCommand == pls::kConfigGroup[g])
                std::copy(v.begin(), v.end(), mPls.config.begin() + std::ptrdiff_t(6 * g));
        break;
    }
}

QByteArray BoardModel::AnswerPls(uint8_t b) {
    switch (mPlsPhase) {
    case PlsPhase::Values:
        // Values are counted, so 0xFF here is a value, not attention.
        mPlsValues.push_back(b);
        // The last value carries the command out before its own acknowledge is returned, so the
        // new state already holds when the sender sees it.
        if (int(mPlsValues.size()) == mPlsExpected) {
            ApplyPlsCommand();
            mPlsPhase = mPlsAnswers.empty() ? PlsPhase::Poll : PlsPhase::Answers;
            mBusyLeft = mPls.busyPolls;
        }
        return One(kAck);
    case PlsPhase::Answers: {
        // The sender fetches each answer with a byte of its own, whose value matters only if it is
        // attention: that drops the remaining answers and begins a mode selection.
        if (b == kAttention || mPlsAnswers.empty()) {
            mMode = b == kAttention ? Mode::AwaitMode : Mode::Idle;
            return b == kAttention ? One(kAck) : QByteArray();
        }
        const uint8_t a = mPlsAnswers.front();
        mPlsAnswers.pop_front();
        // The last answer ends the command, so the next one needs attention first.
        if (mPlsAnswers.empty())
            mMode = Mode::Idle;
        return One(a);
    }
    case PlsPhase::Poll:
        if (b == kAttention) {
            mMode = Mode::AwaitMode;
            return One(kAck);
        }
        if (b != pls::kReadyPoll)
            return One(0);
        mPlsPhase = PlsPhase::PollAnswer;
        return One(kAck);
    case PlsPhase::PollAnswer:
        // One poll takes two bytes: the poll byte, acknowledged, then one that fetches the status.
        // With busyPolls at 2, two rounds answer not ready and the third ready; -1 is never
        // counted down, so the board stays busy.
        if (mBusyLeft != 0) {
            if (mBusyLeft > 0)
                --mBusyLeft;
            mPlsPhase = PlsPhase::Poll;
            return One(kNotReady);
        }
        mPlsPhase = PlsPhase::PollDone;
        return One(kReady);
    case PlsPhase::PollDone:
        // After ready, one closing byte of whatever value is acknowledged. Even 0xFF only ends the
        // command here, so a further attention is needed to select a mode.
        mMode = Mode::Idle;
        return One(kAck);
    }
    return {};
}

} // namespace quarvelta
