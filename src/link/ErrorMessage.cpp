/*
 * Lays out an error's number, optional source and description as message text with CRLF line ends.
 */
#include "link/ErrorMessage.h"

namespace quarvelta {

QString ErrorMessageText(int number, const QString& description) {
    return QStringLiteral("Error Number = %1\r\n\r\n%2").arg(number).arg(description);
}

QString ErrorMessageText(int number, const QString& source, const QString& description) {
    // Source and description are filled in by one call, so a "%3" inside the source is not taken
    // for a placeholder.
    return QStringLiteral("Error Number = %1\r\nError Source = %2\r\n\r\n%3")
        .arg(number)
        .arg(source, description);
}

} // namespace quarvelta
