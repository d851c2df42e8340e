#pragma once
#include "data/DataSetCompare.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace quarvelta {

// What differs between the controller and the working data set (the file), one row per item:
// item, section (the label for label items), address, meaning, unit and both values. Every
// column sorts by a click on its header; the section box shows one section only. "Download File
// to Controller" closes the window with DownloadChosen() set, so the user downloads knowing
// what changes; Close and Esc close it without.
class frmCompare final : public QDialog {
    Q_OBJECT
public:
    // Columns of the table.
    enum Column { kItem, kSection, kAddress, kMeaning, kUnit, kController, kFile, kColumns };

    // fileCaption names the file side ("[setup.sdt]", "[unnamed]").
    frmCompare(const CompareResult& result, const QString& fileCaption, QWidget* parent = nullptr);

    bool DownloadChosen() const { return mDownload; }
    // Rows shown under the section filter.
    int ShownRows() const;

    static constexpr const char* kTitle = "Compare with Controller";

private:
    void Fill(const CompareResult& result);
    void Filter();

    bool mDownload = false;
    int mDifferences = 0;
    QLabel* lblSummary;
    QLabel* lblShown;
    QComboBox* cboSection;
    QTableWidget* grdDifferences;
    QPushButton* cmdDownload;
    QPushButton* cmdClose;
};

} // namespace quarvelta
