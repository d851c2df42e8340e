// RSComm: the firmware revision and the current fault code.
#include "link/BoardConstants.h"
#include "link/RSComm.h"

namespace quarvelta {

// FirmwareRev and FaultCode give 0 for a failed read, as a value; LastResult() tells them apart.
int RSComm::FirmwareRev() {
    if (Busy()) {
        mRefusedBusy = true;
        return -1;
    }
    if (!OnlineMode || CommError) {
        mLastResult = LinkResult::CommFailure;
        return -1;
    }
    Guard busy(*this);
    mLastResult = LinkResult::Ok;
    return int(LeadingNumber(ReadAddress(QStringLiteral("B%1").arg(board::kFirmwareRevAddress))));
}

int RSComm::FaultCode() {
    if (Busy()) {
        mRefusedBusy = true;
        return 0;
    }
    Guard busy(*this);
    mLastResult = LinkResult::Ok;
    return int(LeadingNumber(ReadAddress(QStringLiteral("B%1").arg(board::kFaultCodeAddress))));
}

} // namespace quarvelta
