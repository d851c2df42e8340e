#pragma once
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace quarvelta {

class FileDialogs;
class LinkMonitorModel;
class LinkTrace;
class Prompts;

// The link monitor: a window of its own beside the main window (not one of its child windows)
// that shows the link's traffic as it happens, one row per operation, failures marked and
// their likely causes under them. Pause holds the table still (lines keep coming and show on
// resuming), the filter shows only rows holding its text (or only failures), Save... writes the
// rows shown to a text file. While it is open it is the link trace's sink; once it has gone the
// link is watched by nobody (unless a trace file is written).
class frmLinkMonitor final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 100;

    frmLinkMonitor(LinkTrace& trace, FileDialogs& dialogs, Prompts& prompts,
                   QWidget* parent = nullptr);
    ~frmLinkMonitor() override;

    LinkMonitorModel& Model() { return *mModel; }
    // Shows the lines that came since the last refresh (the timer does it every kRefreshMs).
    void Refresh();
    void Save();
    bool Paused() const;

private:
    void FilterChanged();
    void Cleared();
    void SpanCauses(int first, int last);
    void ShowCounts();

    LinkTrace& mTrace;
    FileDialogs& mDialogs;
    Prompts& mPrompts;
    LinkMonitorModel* mModel;
    int mSink = 0;
    QTimer mTimer;

    QPushButton* cmdPause;
    QLineEdit* txtFilter;
    QCheckBox* chkFailures;
    QPushButton* cmdSave;
    QPushButton* cmdClear;
    QTableView* grdTraffic;
    QLabel* lblCounts;
};

} // namespace quarvelta
