#pragma once
#include <QString>

#include <optional>

namespace quarvelta {

class RSComm;

// What a board says about itself: its firmware revision, its fault code and the identity of the
// program in it.
struct BoardSummary {
    int firmwareRevision = 0;
    int faultCode = 0;
    QString faultDescription; // "Fault Code (00H): ..." from the description file
    QString programIdent;
    QString programRevision;
    QString programChecksum;
};

// Reads it over an online link the ordinary way (one address after the other). Nothing when a
// read fails (a wrong echo included, which would read as 0); then *problem says which.
std::optional<BoardSummary> ReadBoardSummary(RSComm& link, QString* problem);

} // namespace quarvelta
