/*
 * Gathers a board's identity from a run of reads over one link, checked one by one, and gives up
 * at the first that fails, so a caller gets a complete summary or none. The link is told the
 * board's name and the fault text is looked up only after the last read has succeeded.
 */
#include "link/BoardSummary.h"

#include "link/BoardConstants.h"
#include "link/FaultTexts.h"
#include "link/RSComm.h"

namespace quarvelta {
namespace {

bool ReadOk(const RSComm& link) {
    return link.LastResult() == LinkResult::Ok && !link.CommError;
}

std::optional<BoardSummary> Failed(QString* problem, const char* what) {
    if (problem != nullptr)
        *problem = QStringLiteral("the %1 could not be read").arg(QLatin1String(what));
    return std::nullopt;
}

} // namespace

std::optional<BoardSummary> ReadBoardSummary(RSComm& link, QString* problem) {
    BoardSummary s;
    s.firmwareRevision = link.FirmwareRev();
    if (!ReadOk(link))
        return Failed(problem, "firmware revision");
    s.faultCode = link.FaultCode();
    if (!ReadOk(link))
        return Failed(problem, "fault code");
    for (int i = 0; i < board::kIdentLength + 2; ++i) {
        const QString v = link.RSRead(QStringLiteral("B%1").arg(board::kIdentAddress + i));
        if (!ReadOk(link))
            return Failed(problem, "program identity");
        // Codes up to 31, and text that is not a number (toInt gives 0), add nothing to the name:
        // 65, 0, 66 becomes AB.
        if (i < board::kIdentLength && v.toInt() > 31)
            s.programIdent += QChar::fromLatin1(char(v.toInt()));
        else if (board::kIdentAddress + i == board::kIdentChecksumAddress)
            s.programChecksum = v;
        else if (board::kIdentAddress + i == board::kIdentRevisionAddress)
            s.programRevision = v;
    }
    // A blank name leaves the link's known board as it was.
    if (!s.programIdent.trimmed().isEmpty())
        link.SetKnownBoard(s.programIdent.trimmed() + QStringLiteral(" rev ") + s.programRevision);
    s.faultDescription = FaultDescription(link.ProgramDir(), link.UserPrompts(), s.faultCode);
    return s;
}

} // namespace quarvelta
