#pragma once
// The channel operations of PLS boards (position-driven channel switches), over the link.
#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

namespace quarvelta {

class LinkAccess;
class RSComm;

class PlsLink {
public:
    explicit PlsLink(RSComm& link) : mLink(link) {}

    QString PLSScaleFactor();
    QString PLSOffset();
    QString PLSPos();
    QString PLSRpm();
    int ChannelRecallPos() const { return mChannelRecallPos; }
    int ChannelRecallState() const { return mChannelRecallState; }
    bool SingleSetpoint(int Chan, int OnSetpoint, int OffSetpoint, bool ClearChan = false);
    bool PulseTrain(int Chan, int ON_Division, int OFF_Division, int START_Division);
    bool ClearPLSChan(int Chan);
    bool RecallChannel(int Chan);
    bool SetPLSOffset(int Position);
    bool PLSConfigDownload(const std::vector<int>& CfgParam, int ScaleFactor);
    // The configuration read back; after a failed read, what the last good one left.
    std::vector<int> PLSConfigUpload();

private:
    LinkAccess Wire();
    int ReadWord(int command);
    QString WordText(int command);
    bool WriteWord(int command, int value);
    bool SendValues(int mode, int command, const std::array<int, 6>& values);
    bool ReadyPoll();
    bool ExpectAck(int value, const QByteArray& rest);
    int Answer();
    // Tells the link's write journal of a PLS setting that has been written; returns written.
    bool Journaled(bool written, const QString& what, const QString& value);

    RSComm& mLink;
    int mChannelRecallPos = 0;
    int mChannelRecallState = 0;
    std::vector<int> mPlsConfig = std::vector<int>(19, 0);
};

} // namespace quarvelta
