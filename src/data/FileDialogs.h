#pragma once
// The file open and save dialogs, behind an interface so that the file commands run without a
// screen. Filters are given in the system's own form, "Setup Files(*.sdt)|*.sdt|" (pairs of
// description and pattern separated by "|"); the first filter is selected.
#include <QString>
#include <QStringList>
#include <optional>

namespace quarvelta {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Explorer style, the file must exist, no read-only check box. initialPath may be a folder
    // followed by a pattern ("/opt/q/*.sdt") or a file. Nothing when the user cancels.
    virtual std::optional<QString> OpenFile(const QString& title, const QString& filter,
                                            const QString& initialPath) = 0;
    // Asks before overwriting an existing file; adds no extension. Nothing on Cancel.
    virtual std::optional<QString> SaveFile(const QString& title, const QString& filter,
                                            const QString& initialPath) = 0;
    // The same without that question, for a command that writes other files than the one
    // chosen (beside it) and asks about those itself.
    virtual std::optional<QString> SaveBesideFile(const QString& title, const QString& filter,
                                                  const QString& initialPath) {
        return SaveFile(title, filter, initialPath);
    }
    // An existing folder (a backup repository, say), starting at initialPath or, when that is
    // empty, where the last dialog was. Nothing on Cancel.
    virtual std::optional<QString> OpenFolder(const QString& title, const QString& initialPath) = 0;
};

// "Setup Files(*.sdt)|*.sdt|" -> {"Setup Files(*.sdt)"}: the name filters a Qt dialog takes
// (description with the pattern list in parentheses).
QStringList QtNameFilters(const QString& filter);

inline constexpr const char* kSetupFileFilter = "Setup Files(*.sdt)|*.sdt|";

} // namespace quarvelta
