/*
 * Polls the alarm byte over the link and turns the link state and alarm bits into two status
 * texts. Each BackgroundTick makes at most one read, hands the outcome to ComposeSystemStatus and
 * stores the message in modUtility. When it returns false, both texts are left as they were.
 */
#include "ui/BackgroundUpdate.h"

#include "data/DataSet.h"
#include "data/modUtility.h"
#include "link/RSComm.h"

namespace quarvelta {

SystemStatus ComposeSystemStatus(bool online, bool commError, int alarmBits) {
    if (!online) {
        return {QStringLiteral("Set-up Program is Currently OFFLINE"),
                commError ? QStringLiteral("System Message:  Comm Fault with R2600")
                          : QStringLiteral("System Message:  Program is Currently OFFLINE")};
    }
    if (alarmBits < 1) {
        return {QStringLiteral("-- System Normal --\r\nSet-up Program is Currently ONLINE"),
                QStringLiteral("System Message:  All Faults Normal")};
    }
    QString text;
    // Each set bit adds its own block: 5 has bits 0 and 2, so ductors 1 and 3 are reported.
    for (int d = 0; d < 8; ++d) {
        if ((alarmBits & (1 << d)) == 0)
            continue;
        text += QStringLiteral("------------------------------ ALARM MESSAGE "
                               "------------------------------\r\n");
        text += QStringLiteral("Ductor No.%1 Feedback Fault\r\n").arg(d + 1);
        text += QStringLiteral("Verify Ductor Cycling Operation\r\n");
    }
    return {text, QStringLiteral("System Message:  Alarm(s) Active in R2600")};
}

bool BackgroundTick(RSComm& link, modUtility& u, QString* panelText) {
    if (link.Busy())
        return false;
    const bool online = link.OnlineMode;
    int alarmBits = 0;
    // While CommError is set no read is tried and alarmBits stays 0.
    if (online && !link.CommError) {
        const QString read = link.RSRead(QString::fromLatin1(kAlarmAddress));
        // A wrong echo is not a value: the alarms shown stay until a read succeeds.
        if (!link.CommError && link.LastResult() != LinkResult::Ok)
            return false;
        alarmBits = NumericValue(read);
    }
    const SystemStatus s = ComposeSystemStatus(online, link.CommError, alarmBits);
    u.gSystemMessage = s.message;
    // The panel text is optional: with a null pointer only gSystemMessage is updated.
    if (panelText != nullptr)
        *panelText = s.panel;
    return true;
}

} // namespace quarvelta
