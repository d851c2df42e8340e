/*
 * Moves data set items between the controller and mU.gDataSet one at a time, and holds the texts
 * and prompts that go with it. PlanTransfer turns a mode into an index range, Begin resets the
 * run's state for it, and the caller repeats Next until it returns something other than Continue.
 * Next hands the current item to Upload, Download or Check, which advance mNext only when they are
 * done with it. With mVerify set, the range is walked a second time and the items marked in
 * mTransferred are compared with mExpected. Once a run has ended, further calls return the same
 * result.
 */
#include "data/DataTransfer.h"

#include "data/DataSet.h"
#include "data/modUtility.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace quarvelta {

QString TransferStatusText(int mode) {
    switch (mode) {
    case kUploadSetup:
        return QStringLiteral("Uploading Set-up Data, Please Standby");
    case kUploadShift:
        return QStringLiteral("Uploading Shift Data, Please Standby");
    case kUploadLabels:
        return QStringLiteral("Uploading Label Data, Please Standby");
    case kUploadAll:
        return QStringLiteral("Uploading, Please Standby");
    case kDownloadSetup:
        return QStringLiteral("Downloading Set-Up Data, Please Standby");
    case kDownloadShift:
        return QStringLiteral("Downloading Shift Data, Please Standby");
    case kDownloadLabels:
        return QStringLiteral("Downloading Label Data, Please Standby");
    case kDownloadAll:
        return QStringLiteral("Downloading, Please Standby");
    default:
        return QStringLiteral("Please Standby");
    }
}

TransferPlan PlanTransfer(int mode, int labelFrom, int labelTo) {
    TransferPlan p;
    // Set before the switch because each case assigns the whole plan and carries this text over.
    p.status = TransferStatusText(mode);
    switch (mode) {
    case kUploadSetup:
    case kDownloadSetup:
        // The number after the two indexes is the progress maximum, here one more than the five
        // items 8..12.
        p = {true, kFirstSetupItem, kLastSetupItem, 6, p.status};
        break;
    case kUploadShift:
    case kDownloadShift:
        p = {true, ShiftItem(0), ShiftItem(kDuctorCount - 1), 9, p.status};
        break;
    case kUploadLabels:
    case kDownloadLabels: {
        // The range dialog has normalised the bounds already; clamping again keeps a range
        // set some other way inside the table.
        const int from = std::clamp(labelFrom, 0, kLabelCount - 1);
        // Using from as the lower limit turns a reversed range into the single label from. Labels
        // 2..3 give items 46..77, which is 32 items and a maximum of 33.
        const int to = std::clamp(labelTo, from, kLabelCount - 1);
        p = {true, FirstItemOfLabel(from), LastItemOfLabel(to),
             kItemsPerLabel * (to - from + 1) + 1, p.status};
        break;
    }
    case kUploadAll:
    case kDownloadAll:
        p = {true, 0, kDataCount, kDataItemCount, p.status};
        break;
    default:
        break;
    }
    return p;
}

bool LabelBoundNumber(const QString& text, double* value) {
    // Digits are needed on at least one side of the point: "5", "5." and ".5" pass, while "5x" and
    // an empty text do not.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?\s*$)"));
    if (!number.match(text).hasMatch())
        return false;
    QString t = text.trimmed();
    t.replace(u'd', u'e').replace(u'D', u'e');
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok) // an exponent too large for a double: a number still, just a huge one
        v = t.startsWith(u'-') ? -HUGE_VAL : HUGE_VAL;
    if (value)
        *value = v;
    return true;
}

LabelRange NormaliseLabelRange(bool allLabels, const QString& fromText, const QString& toText) {
    // Bounds far outside a 16-bit number behave as any other bound below 1 or above 99.
    const auto bound = [](const QString& text, double& out) {
        double v = 0;
        if (!LabelBoundNumber(text, &v))
            return false;
        // In the default rounding mode halves go to the even neighbour, so 2.5 becomes 2 and 3.5
        // becomes 4. The clamp also makes an infinite value finite.
        out = std::clamp(std::nearbyint(v), -32768.0, 32767.0);
        return true;
    };
    // A bound that is not a number keeps the default set here, and cancelled reports it to the
    // caller.
    double from = 0, to = 99;
    bool cancelled = false;
    if (!allLabels) {
        cancelled = !bound(fromText, from);
        // The call stands left of the || so that the second text is parsed even when the first was
        // rejected.
        cancelled = !bound(toText, to) || cancelled;
    }
    // The upper bound is raised before the limits are applied: 150 and 5 become 150 and 150, then
    // both 99.
    if (to < from)
        to = from;
    if (from < 1)
        from = 0;
    if (from >= 99)
        from = 99;
    if (to < 1)
        to = 0;
    if (to >= 99)
        to = 99;
    return {int16_t(from), int16_t(to), cancelled};
}

QString UploadConfirmText() {
    return QStringLiteral(
        "You are about to Upload Data from the PLC\r\n\r\nDo You Wish to Continue?");
}

QString DownloadConfirmText() {
    return QStringLiteral(
        "You are about to Download Data to the PLC\r\n\r\nDo You Wish to Continue?");
}

bool ConfirmTransfer(Prompts& prompts, bool upload) {
    return prompts.Ask(upload ? UploadConfirmText() : DownloadConfirmText(),
                       QString::fromLatin1(upload ? kUploadTitle : kDownloadTitle),
                       PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
}

bool ConfirmTransfer(Prompts& prompts, bool upload, bool& verify) {
    Prompts::Extras extras;
    extras.checkBox = QString::fromLatin1(kVerifyCheckBox);
    extras.checked = verify;
    const PromptAnswer a =
        prompts.AskWithExtras(upload ? UploadConfirmText() : DownloadConfirmText(),
                              QString::fromLatin1(upload ? kUploadTitle : kDownloadTitle),
                              PromptIcon::Question, PromptButtons::YesNo, extras);
    // Copied back whatever the answer was, so verify can change even when the transfer is
    // declined.
    verify = extras.checked;
    return a == PromptAnswer::Yes;
}

QString TransferErrorText() {
    return QStringLiteral("Error Processing Request\r\n\r\nProcess Not Complete");
}

void ShowTransferError(Prompts& prompts) {
    prompts.Tell(TransferErrorText(), QString::fromLatin1(kTransferErrorTitle),
                 PromptIcon::Warning);
}

void ShowVerifyFailure(Prompts& prompts, const DataTransfer& t) {
    prompts.Tell(t.VerifyFailureText(), QString::fromLatin1(kTransferErrorTitle),
                 IsUpload(t.Mode()) ? PromptIcon::Warning : PromptIcon::Error);
}

QString SwitchOnlineText() {
    return QStringLiteral(
        "Program is Currently OFFLINE\r\n\r\nDo You Wish to Switch to ONLINE MODE to Continue?");
}

bool AskSwitchOnline(Prompts& prompts) {
    return prompts.Ask(SwitchOnlineText(), QString::fromLatin1(kSwitchOnlineTitle),
                       PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
}

// --- The step machine ---

DataTransfer::DataTransfer(RSComm& link, modUtility& u) : mLink(link), mU(u) {}

// Takes the label bounds from mU, so gLabelFrom and gLabelTo must be set before a label transfer
// is started. An unknown mode gets no range of its own from PlanTransfer.
bool DataTransfer::Start(int mode) {
    mU.gTransferMode = int16_t(mode);
    return Begin(mode, PlanTransfer(mode, mU.gLabelFrom, mU.gLabelTo));
}

// Uploads a free range of items; kUploadAll serves only for the direction and the status text, and
// gTransferMode stays as it was. The bounds are cut to the table: -3..5 becomes 0..5 with a
// maximum of 6, while 10..5 gives an invalid plan with a maximum of 0.
bool DataTransfer::StartUpload(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, kDataCount);
    return Begin(kUploadAll, {first <= last, first, last, std::max(last - first + 1, 0),
                              TransferStatusText(kUploadAll)});
}

bool DataTransfer::Begin(int mode, const TransferPlan& plan) {
    mMode = mode;
    mPlan = plan;
    mNext = mPlan.first;
    mProgress = 0;
    // A cancel requested before this point is dropped and does not affect the new run.
    mCancel = false;
    // Both vectors span the whole table, so they are indexed by item number and not by the
    // distance from mPlan.first.
    mTransferred.assign(size_t(kDataItemCount), false);
    mExpected.assign(size_t(kDataItemCount), 0);
    mDifferences.clear();
    mVerifying = false;
    // An invalid plan is over at once: together with the result set below, Next then reports
    // Finished without using the link.
    mDone = !mPlan.valid;
    mResult = Step::Finished;
    // A table shorter than the map (never built by this program) is brought to full size so
    // that no index of the plan can fall outside it.
    if (mPlan.valid && (mU.gDataSet.Address.size() < size_t(kDataItemCount) ||
                        mU.gDataSet.Value.size() < size_t(kDataItemCount)))
        ResizeToDataCount(mU.gDataSet);
    return mPlan.valid;
}

DataTransfer::Step DataTransfer::Finish(Step s) {
    mDone = true;
    mResult = s;
    return s;
}

int DataTransfer::Maximum() const {
    // The second pass adds one step for each item of the range, moved or not: set-up items 8..12
    // with a maximum of 6 come to 11.
    return mPlan.maximum + (mVerify && mPlan.valid ? mPlan.last - mPlan.first + 1 : 0);
}

QString DataTransfer::StatusText() const {
    if (mVerifying)
        return IsUpload(mMode) ? QStringLiteral("Reading Again, Please Standby")
                               : QStringLiteral("Reading Back, Please Standby");
    return mPlan.status;
}

// The end of the items: with the second pass still to come, the next call starts it.
DataTransfer::Step DataTransfer::Ended() {
    if (mVerify && !mVerifying)
        return Step::Continue;
    return Finish(mDifferences.empty() ? Step::Finished : Step::NotVerified);
}

DataTransfer::Step DataTransfer::Next() {
    if (mDone)
        return mResult;
    // The link error is tested before the cancel flag, so a run that has both ends as Failed.
    if (mLink.CommError)
        return Finish(Step::Failed);
    if (mCancel)
        return Finish(Step::Cancelled);
    if (mNext > mPlan.last) {
        // Ended answers Continue only while the second pass is due; otherwise it has just set
        // mResult through Finish.
        if (Ended() != Step::Continue)
            return mResult;
        mVerifying = true; // the second pass, from the first item again
        mNext = mPlan.first;
    }
    const Step s = mVerifying ? Check(mNext) : IsUpload(mMode) ? Upload(mNext) : Download(mNext);
    if (s != Step::Continue)
        return Finish(s);
    // Asking Ended right after the last item lets this same call report the outcome when no second
    // pass is due.
    return mNext > mPlan.last ? Ended() : Step::Continue;
}

// Blocks until the run ends. A busy link also yields Continue, so the same item is then tried
// again at once. onStep runs after each step, the last one included, and may be empty.
DataTransfer::Step DataTransfer::RunToEnd(const std::function<void()>& onStep) {
    Step s = Step::Continue;
    while (s == Step::Continue) {
        s = Next();
        if (onStep)
            onStep();
    }
    return s;
}

// One read of an address; a refused address has been reported by the link.
DataTransfer::Read DataTransfer::ReadItem(const QString& address, int32_t& value) {
    // At most two reads are made per call, the second only after a wrong echo. value is written
    // for Read::Ok alone.
    for (int attempt = 0;; ++attempt) {
        const QString text = mLink.RSRead(address);
        const LinkResult r = mLink.LastResult();
        if (r == LinkResult::Busy)
            return Read::Busy; // the same item again on the next turn
        if (r == LinkResult::EchoMismatch && attempt == 0)
            continue; // one more try; the read switches the board's mode afresh
        if (r == LinkResult::EchoMismatch || r == LinkResult::CommFailure || mLink.CommError)
            return Read::Failed; // what failed to arrive is not stored
        if (r != LinkResult::Ok)
            return Read::Refused;
        value = NumericValue(text);
        return Read::Ok;
    }
}

// Reads one item into the data set. Values are stored as they arrive, so a run that fails or is
// cancelled leaves the table partly updated.
DataTransfer::Step DataTransfer::Upload(int i) {
    const QString address = mU.gDataSet.Address[size_t(i)];
    // An item without an address (a short file) names nothing to read; its value stays.
    if (!address.isEmpty()) {
        int32_t value = 0;
        switch (ReadItem(address, value)) {
        case Read::Busy:
            // Returning before mNext moves makes the next call ask for this item again, and the
            // progress stands still meanwhile.
            return Step::Continue;
        case Read::Failed:
            return Step::Failed;
        // mTransferred stays false for this item, which keeps Check from reading it again.
        case Read::Refused:
            break; // the value stays
        case Read::Ok:
            mU.gDataSet.Value[size_t(i)] = value;
            mExpected[size_t(i)] = value;
            mTransferred[size_t(i)] = true;
            break;
        }
    }
    ++mNext;
    ++mProgress;
    return Step::Continue;
}

// The second pass: an item the first pass moved is read again and held against what the
// first pass read or wrote. Items it did not move cost no request.
DataTransfer::Step DataTransfer::Check(int i) {
    if (mTransferred[size_t(i)]) {
        int32_t value = 0;
        switch (ReadItem(mU.gDataSet.Address[size_t(i)], value)) {
        case Read::Busy:
            return Step::Continue;
        case Read::Failed:
        case Read::Refused: // the first pass read or wrote it: the link cannot refuse it now
            return Step::Failed;
        case Read::Ok:
            // A mismatch is recorded and the pass goes on, so that the later items are compared
            // too; Ended turns a non-empty list into NotVerified.
            if (value != mExpected[size_t(i)])
                mDifferences.push_back({i, mExpected[size_t(i)], value});
            break;
        }
    }
    ++mNext;
    // Items that were skipped count as well, because Maximum allows a step for each item of the
    // range.
    ++mProgress;
    return Step::Continue;
}

QString DataTransfer::DifferenceText(const VerifyDifference& d) const {
    QString name = mU.gDataSet.Address[size_t(d.item)];
    const QString meaning = DataItem(d.item).meaning;
    if (!meaning.isEmpty())
        name += QStringLiteral(", ") + meaning;
    // The numbers are filled into this part before it is joined to the name, so a percent sign in
    // an address cannot be taken for a placeholder. A download that sent 500 and got 400 reads
    // "wrote 500, read back 400".
    const QString values = IsUpload(mMode) ? QStringLiteral("read %1, then %2")
                                           : QStringLiteral("wrote %1, read back %2");
    return QStringLiteral("item %1 (%2): ").arg(d.item).arg(name) +
           values.arg(d.first).arg(d.second);
}

QString DataTransfer::VerifyFailureText(int maxItems) const {
    const int n = int(mDifferences.size());
    QString text = IsUpload(mMode)
                       ? QStringLiteral("Data Not Verified\r\n\r\n%1 item(s) read differently "
                                        "the second time:")
                             .arg(n)
                       : QStringLiteral("Data Not Verified\r\n\r\n%1 item(s) read back "
                                        "differently from what was written:")
                             .arg(n);
    // With 25 differences and maxItems 10, ten are listed and the line after them says 15 more.
    for (int k = 0; k < std::min(n, maxItems); ++k)
        text += QStringLiteral("\r\n") + DifferenceText(mDifferences[size_t(k)]);
    if (n > maxItems)
        text += QStringLiteral("\r\n... and %1 more").arg(n - maxItems);
    text += IsUpload(mMode)
                ? QStringLiteral("\r\n\r\nTheir values are not known. Check the cable and "
                                 "read them again.")
                : QStringLiteral("\r\n\r\nThe board may not hold these values. Check the cable "
                                 "and download again before the machine runs.");
    return text;
}

// Writes one item's value to its address. An item without an address sends nothing but still
// counts as a step, and mTransferred stays false for it.
DataTransfer::Step DataTransfer::Download(int i) {
    const QString address = mU.gDataSet.Address[size_t(i)];
    if (!address.isEmpty()) {
        mLink.RSWrite(address, QString::number(mU.gDataSet.Value[size_t(i)]));
        const LinkResult r = mLink.LastResult();
        if (r == LinkResult::Busy)
            return Step::Continue;
        // RSWrite has made its second attempt already: a wrong echo now is a failed item.
        if (r == LinkResult::EchoMismatch || r == LinkResult::CommFailure || mLink.CommError)
            return Step::Failed;
        // A refused write does not end the run; since only Ok marks the item as transferred, the
        // second pass leaves it out.
        mTransferred[size_t(i)] = r == LinkResult::Ok;
        // Check compares the read-back with this copy and not with the table, so a later change to
        // the table does not show up as a difference.
        mExpected[size_t(i)] = mU.gDataSet.Value[size_t(i)];
    }
    ++mNext;
    ++mProgress;
    return Step::Continue;
}

} // namespace quarvelta
