#pragma once
#include <QByteArray>
#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace quarvelta {

class BackupRepository;
class ShellContext;

// File > Open from Backup...: a backup repository's folder (typed, or chosen through the file
// dialogs), one of the controllers its last commit holds, and one of that controller's versions
// (date, commit, summary), the newest first. Open reads the version's set-up file from the
// repository, nothing on disk is changed, and closes the dialog with it; the caller opens it as
// the working data set.
class frmOpenBackup final : public QDialog {
    Q_OBJECT
public:
    // Columns of the version list.
    enum Column { kDate, kCommit, kSummary, kColumns };

    explicit frmOpenBackup(ShellContext& shell, QWidget* parent = nullptr);
    ~frmOpenBackup() override;

    // Opens the repository at dir and lists its controllers, as Enter in the folder field does;
    // a folder that is no repository, or holds no controller, is said in the status line.
    void ShowRepository(const QString& dir);

    // After Open: the chosen version's set-up file, and the name the data set is shown by
    // ("press-1 of 2024-05-03 02:00:11 (3f2a9c1)").
    const QByteArray& SetupBytes() const { return mBytes; }
    const QString& ChosenTitle() const { return mChosenTitle; }

    static constexpr const char* kTitle = "Open from Backup";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLayout* BuildRepositoryRow();
    QLayout* BuildLists();
    QLayout* BuildButtons();
    void Browse();
    void ShowVersions();
    void Open();
    void Say(const QString& text);

    ShellContext& mShell;
    std::unique_ptr<BackupRepository> mRepo;
    QString mShownDir;
    QByteArray mBytes;
    QString mChosenTitle;
    QLineEdit* txtRepository;
    QPushButton* cmdBrowse;
    QListWidget* lstControllers;
    QTreeWidget* grdVersions;
    QLabel* lblStatus;
    QPushButton* cmdOpen;
    QPushButton* cmdCancel;
};

} // namespace quarvelta
