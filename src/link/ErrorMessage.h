#pragma once
#include <QString>

namespace quarvelta {

// The error message shape shared by every link operation and window procedure.
QString ErrorMessageText(int number, const QString& description);
QString ErrorMessageText(int number, const QString& source, const QString& description);

} // namespace quarvelta
