#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

namespace quarvelta {

class Prompts;

// The About box: the program's title and version, and the system-information tool. Shown
// modelessly; OK closes it (and it goes).
class frmAbout final : public QDialog {
    Q_OBJECT
public:
    frmAbout(Prompts& prompts, QString programDir, QWidget* parent = nullptr);

    // "&System Info...".
    void StartSysInfo();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Prompts& mPrompts;
    QString mProgramDir;
    QLabel* picIcon;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* lblTechSupport;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;
};

// "Version " + major.minor.revision of this program.
QString AboutVersionText();

} // namespace quarvelta
