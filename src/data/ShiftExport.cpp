/*
 * Turns the working data set's shift counts into a short CRLF text and saves it under a name the
 * user picks. ExportShiftData takes the name from the dialog, has ShiftExportText build the bytes,
 * checks the target and then saves; a refusal at either of the last two steps is told to the user
 * and returns false.
 */
#include "data/ShiftExport.h"

#include "data/modUtility.h"
#include "link/AtomicSave.h"
#include "link/Prompts.h"
#include "link/SafeFiles.h"

namespace quarvelta {

QByteArray ShiftExportText(const modUtility& u) {
    QString text;
    const auto line = [&text](const QString& s) { text += s + QStringLiteral("\r\n"); };
    line(u.gFileNameTitle.isEmpty() ? QStringLiteral("untitled") : u.gFileNameTitle);
    line(QStringLiteral("Date: ") + u.gUploadNOW);
    line(QStringLiteral(" "));
    line(QStringLiteral("Cycling Counts (1-8):"));
    for (int d = 0; d < kDuctorCount; ++d) {
        const int32_t count = u.gDataSet.Value[size_t(ShiftItem(d))];
        // Numbers line up whatever their sign: 12 becomes " 12" and -3 stays "-3".
        line((count >= 0 ? QStringLiteral(" ") : QString()) + QString::number(count));
    }
    return text.toUtf8();
}

bool ExportShiftData(modUtility& u, FileDialogs& dialogs, Prompts& prompts) {
    const std::optional<QString> path = dialogs.SaveFile(
        QStringLiteral("Export Shift Data"), QString::fromLatin1(kExportFilter), u.gFileExportPath);
    if (!path)
        return false;
    // Remembered before the write is tried, so after a refused export the next dialog still starts
    // from this choice.
    u.gFileExportPath = *path;
    const QByteArray bytes = ShiftExportText(u);
    const auto refused = [&](const QString& why) {
        prompts.Tell(QStringLiteral("The shift data could not be exported to\r\n") + *path +
                         QStringLiteral("\r\n\r\n") + why,
                     QStringLiteral("QUARVELTA"), PromptIcon::Warning);
        return false;
    };
    // A device or FIFO under the chosen name is never replaced by a file.
    if (const std::optional<QString> why = WriteTargetProblem(*path))
        return refused(*why);
    if (const std::optional<QString> why = SaveAtomically(*path, bytes))
        return refused(*why);
    return true;
}

} // namespace quarvelta
