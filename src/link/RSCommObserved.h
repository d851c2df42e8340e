#pragma once
// The link's own files only: the observer's side of an operation.
#include "link/LinkObserver.h"
#include "link/RSComm.h"

#include <optional>

namespace quarvelta {

// Tells the observer, if there is one, that an operation begins, and at the end of the
// scope how it ended: as marked, else from CommError and the last result.
class RSComm::Observed {
public:
    Observed(RSComm& c, LinkOperation op, const QString& subject, const QString& value = {})
        : mC(c), mOn(c.mObserver != nullptr) {
        if (mOn)
            mC.mObserver->OperationBegan(op, subject, value);
    }
    ~Observed();
    Observed(const Observed&) = delete;
    Observed& operator=(const Observed&) = delete;
    void Succeeded(const QString& value = {}) {
        mEnd = LinkOutcome::Ok;
        if (mOn)
            mValue = value;
    }
    void EndedWith(LinkOutcome outcome, const PortError& error = {}) {
        mEnd = outcome;
        if (mOn)
            mError = error;
    }

private:
    RSComm& mC;
    bool mOn;
    std::optional<LinkOutcome> mEnd;
    QString mValue;
    PortError mError;
};

} // namespace quarvelta
