#pragma once
// What the link's own operation objects (the PLS channel operations, the program transfers)
// may do with the link beyond its public face: exchange bytes, switch modes, hold the link
// busy. Only the link's files include this.
#include "link/RSComm.h"

namespace quarvelta {

class LinkAccess {
public:
    explicit LinkAccess(RSComm& link) : mLink(link) {}

    // Keeps the link's Busy() true for the length of one public operation.
    using Operation = RSComm::Guard;

    // One byte out and its reply (protocol::kNoReply when none came).
    int Exchange(int value) { return mLink.ExchangeByte(value, false, false); }
    int ExchangeByte(int value, bool noReply, bool discardFirst) {
        return mLink.ExchangeByte(value, noReply, discardFirst);
    }
    // Attention and the mode byte; false when the board did not take it.
    bool SetLinkMode(int mode, int modeByte) { return mLink.SetLinkMode(mode, modeByte); }
    // Forgets the mode, so that the next operation switches again.
    void ResetLinkMode() { mLink.LinkMode = 0; }
    Clock& LinkClock() { return mLink.mClock; }
    RSComm& Link() { return mLink; }

private:
    RSComm& mLink;
};

} // namespace quarvelta
