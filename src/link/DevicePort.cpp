/*
 * Forwards the link's port calls to whichever of two ports the last Open chose, a local serial
 * port or a network one. The local object lives as long as this one and is set up anew before it
 * opens; the network object is built afresh for a network address. Until the first Open there is
 * no active port, and the calls answer as a closed, empty one would.
 */
#include "link/DevicePort.h"

#include "link/NetworkAddress.h"
#include "link/NetworkSerialPort.h"
#include "link/PortDeviceSettings.h"
#include "link/Prompts.h"
#include "link/QtSerialLink.h"

namespace quarvelta {

DevicePort::DevicePort(Clock& clock, QString fixedDevice, QString programDir, Prompts* notices)
    : mClock(clock), mFixedDevice(std::move(fixedDevice)), mProgramDir(std::move(programDir)),
      mNotices(notices), mLocal(std::make_unique<QtSerialLink>(clock, mFixedDevice)) {}

DevicePort::~DevicePort() {
    Close();
}

// A fixed device wins over everything; after it, a map given through SetPortDevices, even an empty
// one, keeps the saved devices from being read.
QString DevicePort::DeviceName() const {
    if (!mFixedDevice.isEmpty())
        return mFixedDevice;
    return PortDevice(mPortNumber, mGiven ? *mGiven : UserPortDevices(mProgramDir));
}

bool DevicePort::Open(PortError& error) {
    if (IsOpen())
        return mActive->Open(error); // which says that it is open already
    const QString device = DeviceName();
    if (!IsNetworkDevice(device)) {
        mLocal->SetPortNumber(mPortNumber);
        mLocal->SetPortDevice(device);
        mLocal->SetSettings(mSettings);
        mActive = mLocal.get();
        return mLocal->Open(error);
    }
    // This destroys the network port of an earlier Open, which mActive may still point to; nothing
    // may use mActive until it is set again below.
    mNetwork = std::make_unique<NetworkSerialPort>(mClock, device.trimmed(),
                                                   mFixedDevice.isEmpty() ? mPortNumber : 0);
    mNetwork->SetPortNumber(mPortNumber);
    mNetwork->SetSettings(mSettings);
    mActive = mNetwork.get();
    if (!mNetwork->Open(error))
        return false;
    const QString notice = mNetwork->OpenNotice();
    // Remembered by address, so reopening the same server stays quiet while another one is still
    // announced.
    if (mNotices && !notice.isEmpty() && !mTold.contains(device)) {
        mTold.insert(device);
        mNotices->Tell(notice, QStringLiteral("Network Port"), PromptIcon::Warning);
    }
    return true;
}

void DevicePort::Close() {
    if (mActive)
        mActive->Close();
}

bool DevicePort::IsOpen() const {
    return mActive && mActive->IsOpen();
}

int DevicePort::BytesWaiting() {
    return mActive ? mActive->BytesWaiting() : 0;
}

int DevicePort::ReadByte() {
    return mActive ? mActive->ReadByte() : -1;
}

void DevicePort::DiscardInput() {
    if (mActive)
        mActive->DiscardInput();
}

bool DevicePort::Send(const QByteArray& bytes) {
    return mActive && mActive->Send(bytes);
}

bool DevicePort::WaitForByte(MonoTime deadline) {
    return mActive && mActive->WaitForByte(deadline);
}

bool DevicePort::OverNetwork() const {
    return mActive && mActive->OverNetwork();
}

} // namespace quarvelta
