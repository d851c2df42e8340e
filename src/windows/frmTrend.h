#pragma once
#include "data/Trend.h"
#include "ui/StepRunner.h"

#include <QList>
#include <QWidget>

#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QValueAxis;

namespace quarvelta {

class ShellContext;

// View > Trend: values picked by name or typed as an address, sampled while online through
// the link's scheduler (one read per turn, in turn with the window in front and the
// background), and plotted against time, one line per value. A read that failed is a gap in
// its line. Pause holds the plot still while the samples go on; the span shown is chosen in
// "Show", and the plot zooms with the mouse (drag) or + and - (0: back). Save... writes the
// samples as CSV, Export PNG... the plot as a picture. Offline nothing is read and what was
// recorded stays. A window of its own beside the main window, as the link monitor.
class frmTrend final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultSpan = 1; // cboSpan: 10 minutes
    static constexpr int kIntervalMs = 1000;

    // maxSamples: the record's bound (a day's samples; fewer for tests).
    explicit frmTrend(ShellContext& shell, QWidget* parent = nullptr,
                      int maxSamples = TrendRecord::kMaxSamples);
    ~frmTrend() override;

    const TrendRecord& Record() const { return mRecord; }
    StepRunner& Runner() { return *mRunner; }
    // Milliseconds between samples (kIntervalMs unless changed; 0: as fast as the link allows).
    void SetIntervalMs(int ms) { mSampler.SetInterval(ms); }
    // Adds a value (a typed one is checked first); false, with the reason told, when it is not
    // added.
    bool AddValue(const TrendValue& value, bool typed);
    void Save();
    void ExportPng();
    bool Paused() const;
    QChart* Chart() const;
    // The points of value i's line on the plot now (failed reads are none), for tests.
    int PointsShown(int i) const;
    int SegmentsShown(int i) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Line {
        QLineSeries* legend = nullptr;   // no points: carries the name and colour in the legend
        std::vector<QLineSeries*> parts; // the runs of read values between failed reads
        bool open = false;               // the last sample read this value: its part goes on
    };

    void BuildControls();
    void BuildChart();
    QWidget* BuildBar();
    void FillValues();
    void AddChosen();
    void AddTyped();
    void ClearSamples();
    StepRunner::Next Step();
    void PlotSample(int k);
    QLineSeries* NewPart(int i);
    void Rebuild();
    void Trim();
    void FollowTime();
    void ShowStatus();
    int64_t SpanMs() const;

    ShellContext& mShell;
    TrendRecord mRecord;
    TrendSampler mSampler;
    StepRunner* mRunner = nullptr;
    std::vector<Line> mLines;
    int64_t mLowest = 0, mHighest = 0;
    bool mAnyValue = false;

    QComboBox* cboValue = nullptr;
    QPushButton* cmdAdd = nullptr;
    QLineEdit* txtAddress = nullptr;
    QComboBox* cboSpan = nullptr;
    QPushButton* cmdPause = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdClear = nullptr;
    QChartView* chtTrend = nullptr;
    QChart* mChart = nullptr;
    QDateTimeAxis* mTimeAxis = nullptr;
    QValueAxis* mValueAxis = nullptr;
    QLabel* lblStatus = nullptr;
};

} // namespace quarvelta
