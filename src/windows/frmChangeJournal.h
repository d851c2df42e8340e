#pragma once
#include "data/ChangeJournal.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace quarvelta {

class ShellContext;

// View > Change Journal: a window of its own beside the main window that shows every value
// the tool has written to a controller, newest first, those of one controller and a time span
// if asked, and saves what it shows as CSV. Refresh reads the journal again (it is read when
// the window opens and when it is brought to the front from the menu).
class frmChangeJournal final : public QWidget {
    Q_OBJECT
public:
    frmChangeJournal(ShellContext& shell, QString journalPath, QWidget* parent = nullptr);

    // Reads the journal again and shows it with the filter as it is.
    void Reload();
    void Save();
    // The entries shown, in the table's order.
    const std::vector<ChangeEntry>& Shown() const { return mShown; }

private:
    void BuildFilterFrame();
    void BuildTable();
    void BuildButtons();
    void FillControllers();
    void ShowFiltered();

    ShellContext& mShell;
    ChangeJournal mJournal;
    std::vector<ChangeEntry> mEntries;
    std::vector<ChangeEntry> mShown;

    QComboBox* cboController;
    QCheckBox* chkFrom;
    QDateTimeEdit* dtpFrom;
    QCheckBox* chkTo;
    QDateTimeEdit* dtpTo;
    QTableWidget* grdJournal;
    QLabel* lblCount;
    QPushButton* cmdRefresh;
    QPushButton* cmdSave;
    QPushButton* cmdClose;
};

} // namespace quarvelta
