/*
 * Samples values over the link and plots them against time, one line per value. The step runner
 * calls Step, which lets the sampler do one read at a time; once a sample is complete, PlotSample
 * adds its points, Trim drops what has left the span and FollowTime moves the axes. The record
 * holds the samples and the plot is only a view of them, so Rebuild can draw it again when the
 * span changes, the samples are cleared or Pause ends. Lines and recorded values share one index,
 * so both must grow together and in the same order. Pause stops the axes but not the sampling.
 */
#include "windows/frmTrend.h"

#include "data/FileDialogs.h"
#include "link/AtomicSave.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "ui/ShellContext.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace quarvelta {
namespace {

const QString kTitle = QStringLiteral("Trend");

struct Span {
    const char* caption;
    int64_t ms;
};
// The position in this table is the index in cboSpan: BuildBar fills the list in this order and
// SpanMs looks the choice up by it. Moving a row also changes which span kDefaultSpan stands for.
constexpr Span kSpans[] = {{"1 minute", 60'000},
                           {"10 minutes", 600'000},
                           {"1 hour", 3'600'000},
                           {"8 hours", 8 * 3'600'000},
                           {"24 hours", 24 * 3'600'000}};

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The & in the caption gives the label a shortcut key that moves the focus to its buddy, so the
// buddy has to exist before the label is made.
QLabel* Label(QWidget* parent, const char* name, const char* caption, QWidget* buddy) {
    auto* l = new QLabel(QString::fromLatin1(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

} // namespace

frmTrend::frmTrend(ShellContext& shell, QWidget* parent, int maxSamples)
    : QWidget(parent, Qt::Window), mShell(shell), mRecord(maxSamples),
      mSampler(shell.Link(), mRecord, [] { return QDateTime::currentMSecsSinceEpoch(); }) {
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(kTitle);
    // Closing the window, by Escape too, deletes it together with the recorded samples, so it must
    // be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    mSampler.SetInterval(kIntervalMs);
    // The order matters: BuildControls puts the chart view into the layout, and FollowTime needs
    // the axes as well as cmdPause and cboSpan.
    BuildChart();
    BuildControls();
    FollowTime();
    resize(900, 520);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    // Made last, because a turn runs Step, which uses the controls and the chart.
    mRunner = new StepRunner(shell.Scheduler(), shell.Link(), *this, [this] { return Step(); });
    mRunner->Start();
    ShowStatus();
}

frmTrend::~frmTrend() = default;

void frmTrend::BuildChart() {
    mChart = new QChart;
    mChart->legend()->setAlignment(Qt::AlignBottom);
    mTimeAxis = new QDateTimeAxis(mChart);
    mTimeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    mTimeAxis->setTitleText(QStringLiteral("Time"));
    mValueAxis = new QValueAxis(mChart);
    mChart->addAxis(mTimeAxis, Qt::AlignBottom);
    mChart->addAxis(mValueAxis, Qt::AlignLeft);
    // The view takes ownership of the chart, and the axes are children of the chart, so none of
    // them is deleted by hand.
    chtTrend = new QChartView(mChart, this);
    chtTrend->setObjectName(QStringLiteral("chtTrend"));
    chtTrend->setRenderHint(QPainter::Antialiasing);
    chtTrend->setRubberBand(QChartView::RectangleRubberBand);
    chtTrend->setFocusPolicy(Qt::StrongFocus);
}

QWidget* frmTrend::BuildBar() {
    auto* bar = new QWidget(this);
    cboValue = new QComboBox(bar);
    cboValue->setObjectName(QStringLiteral("cboValue"));
    FillValues();
    cmdAdd = Button(bar, "cmdAdd", "&Add");
    txtAddress = new QLineEdit(bar);
    txtAddress->setObjectName(QStringLiteral("txtAddress"));
    txtAddress->setMaxLength(12);
    txtAddress->setPlaceholderText(QStringLiteral("W690"));
    cboSpan = new QComboBox(bar);
    cboSpan->setObjectName(QStringLiteral("cboSpan"));
    for (const Span& s : kSpans)
        cboSpan->addItem(QString::fromLatin1(s.caption));
    // Set before BuildControls connects the change signal, so that choosing the default does not
    // trigger a Rebuild. Index 1 gives 600'000 ms.
    cboSpan->setCurrentIndex(kDefaultSpan);
    cmdPause = Button(bar, "cmdPause", "&Pause");
    cmdPause->setCheckable(true);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Label(bar, "lblValue", "&Value:", cboValue));
    row->addWidget(cboValue, 1);
    row->addWidget(cmdAdd);
    row->addSpacing(12);
    row->addWidget(Label(bar, "lblAddress", "A&ddress:", txtAddress));
    row->addWidget(txtAddress);
    row->addSpacing(12);
    row->addWidget(Label(bar, "lblSpan", "Sho&w:", cboSpan));
    row->addWidget(cboSpan);
    row->addWidget(cmdPause);
    return bar;
}

void frmTrend::BuildControls() {
    QWidget* bar = BuildBar();
    cmdSave = Button(this, "cmdSave", "&Save...");
    cmdExport = Button(this, "cmdExport", "E&xport PNG...");
    cmdClear = Button(this, "cmdClear", "C&lear");
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(cmdSave);
    bottom->addWidget(cmdExport);
    bottom->addWidget(cmdClear);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(chtTrend, 1);
    layout->addLayout(bottom);

    connect(cmdAdd, &QPushButton::clicked, this, &frmTrend::AddChosen);
    connect(txtAddress, &QLineEdit::returnPressed, this, &frmTrend::AddTyped);
    connect(cboSpan, &QComboBox::currentIndexChanged, this, [this] { Rebuild(); });
    // Runs for a click and also when keyPressEvent checks the button, so caption and status follow
    // both ways of pausing. On Resume the zoom is reset first, so that the ranges set by
    // FollowTime at the end of Rebuild are the ones that remain.
    connect(cmdPause, &QPushButton::toggled, this, [this](bool paused) {
        cmdPause->setText(paused ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
        if (!paused) {
            mChart->zoomReset();
            Rebuild();
        }
        ShowStatus();
    });
    connect(cmdSave, &QPushButton::clicked, this, &frmTrend::Save);
    connect(cmdExport, &QPushButton::clicked, this, &frmTrend::ExportPng);
    connect(cmdClear, &QPushButton::clicked, this, &frmTrend::ClearSamples);
}

// The catalogue by section: each section's name a heading that cannot be chosen.
void frmTrend::FillValues() {
    auto* model = qobject_cast<QStandardItemModel*>(cboValue->model());
    for (const TrendSection& s : TrendCatalogue()) {
        cboValue->addItem(s.name);
        // Without a standard item model the headings stay selectable, but they carry no data and
        // AddChosen then ignores them.
        if (model != nullptr)
            model->item(cboValue->count() - 1)->setEnabled(false);
        for (const TrendValue& v : s.values)
            cboValue->addItem(QStringLiteral("  %1 (%2)").arg(v.name, v.address),
                              QVariant::fromValue(QStringList{v.address, v.name}));
    }
    // Index 0 is the heading of the first section, so the entry below it is preselected.
    cboValue->setCurrentIndex(1);
}

bool frmTrend::Paused() const {
    return cmdPause->isChecked();
}

QChart* frmTrend::Chart() const {
    return mChart;
}

int frmTrend::PointsShown(int i) const {
    int n = 0;
    for (const QLineSeries* s : mLines[size_t(i)].parts)
        n += int(s->count());
    return n;
}

int frmTrend::SegmentsShown(int i) const {
    return int(mLines[size_t(i)].parts.size());
}

int64_t frmTrend::SpanMs() const {
    // With nothing chosen the index is -1, which the clamp turns into 0, the one minute span.
    return kSpans[std::clamp(cboSpan->currentIndex(), 0, int(std::size(kSpans)) - 1)].ms;
}

// --- Values ---

bool frmTrend::AddValue(const TrendValue& value, bool typed) {
    // The checks run before anything changes, so a refused value leaves record and plot as they
    // were. Only a typed address is checked for form; duplicates and the limit apply to catalogue
    // values as well.
    Prompts& prompts = mShell.UserPrompts();
    const QString problem = typed ? TrendAddressProblem(value.address) : QString();
    if (!problem.isEmpty()) {
        prompts.Tell(problem, QStringLiteral("ENTRY ALERT"), PromptIcon::Error);
        return false;
    }
    if (mRecord.IndexOf(value.address) >= 0) {
        prompts.Tell(QStringLiteral("%1 is in the trend already.").arg(value.address), kTitle,
                     PromptIcon::Information);
        return false;
    }
    if (mRecord.AddValue(value) < 0) {
        prompts.Tell(
            QStringLiteral("The trend follows at most %1 values.").arg(TrendRecord::kMaxValues),
            kTitle, PromptIcon::Information);
        return false;
    }
    Line line;
    line.legend = new QLineSeries(mChart);
    // AddTyped passes the address as the name too, so a typed W690 is listed as "W690" and not as
    // "W690 (W690)".
    line.legend->setName(value.name == value.address
                             ? value.address
                             : QStringLiteral("%1 (%2)").arg(value.name, value.address));
    mChart->addSeries(line.legend);
    line.legend->attachAxis(mTimeAxis);
    line.legend->attachAxis(mValueAxis);
    // The new line must land at the index the value has in the record, since PlotSample reads
    // Cell(k, i) for line i.
    mLines.push_back(line);
    ShowStatus();
    return true;
}

void frmTrend::AddChosen() {
    const QStringList v = cboValue->currentData().toStringList();
    if (v.size() == 2)
        AddValue({v[0], v[1]}, false);
}

void frmTrend::AddTyped() {
    const QString text = txtAddress->text();
    if (text.isEmpty())
        return;
    // A refused address stays in the field so that it can be corrected.
    if (AddValue({text, text}, true))
        txtAddress->clear();
}

void frmTrend::ClearSamples() {
    // Emptied before Rebuild, which draws from the record. The lines and their legend entries
    // stay, so new samples go on under the same names.
    mRecord.ClearSamples();
    mSampler.Restart();
    Rebuild();
    ShowStatus();
}

// --- Sampling: one read per turn the scheduler gives ---

StepRunner::Next frmTrend::Step() {
    RSComm& link = mShell.Link();
    if (!link.OnlineMode || link.CommError || link.InProgramMode() || link.InUploadMode() ||
        mRecord.Values().isEmpty()) {
        mSampler.Restart();
        ShowStatus();
        return StepRunner::Next::Idle;
    }
    // Asked before Next: true means that the last sample was finished and this turn may begin a
    // new one. The same question after Next tells whether this read completed the sample; with a
    // single value both can be true in one turn.
    const bool began = mSampler.SampleComplete();
    const TrendSampler::Step step = mSampler.Next();
    if (step == TrendSampler::Step::Waiting) {
        mRunner->NextTurnAfter(mSampler.DueInMs());
        return StepRunner::Next::Now;
    }
    if (began && step != TrendSampler::Step::Busy)
        ShowStatus();
    if (step != TrendSampler::Step::Busy && mSampler.SampleComplete()) {
        // PlotSample comes first because it widens the value range that FollowTime then puts on
        // the axis.
        PlotSample(mRecord.SampleCount() - 1);
        Trim();
        FollowTime();
        mRunner->NextTurnAfter(mSampler.DueInMs());
    }
    if (step == TrendSampler::Step::LinkLost) {
        // As a refreshing window does: a communication error takes the tool offline.
        link.OnlineMode = false;
        mShell.SetCommMode();
        return StepRunner::Next::Idle;
    }
    return StepRunner::Next::Now;
}

// --- The plot ---

QLineSeries* frmTrend::NewPart(int i) {
    Line& line = mLines[size_t(i)];
    auto* s = new QLineSeries(mChart);
    s->setColor(line.legend->color());
    s->setPointsVisible(true);
    s->setMarkerSize(3);
    mChart->addSeries(s);
    // A series can be attached to an axis, and has a legend marker, only once it is in the chart,
    // so both steps follow addSeries. The marker is hidden because the pointless legend series
    // already stands for the value; otherwise each gap would add an entry.
    s->attachAxis(mTimeAxis);
    s->attachAxis(mValueAxis);
    for (QLegendMarker* m : mChart->legend()->markers(s))
        m->setVisible(false);
    line.parts.push_back(s);
    return s;
}

// Sample k's cells onto the lines: a read value goes on its line's run, a failed one ends it.
void frmTrend::PlotSample(int k) {
    const double x = double(mRecord.Time(k));
    for (int i = 0; i < int(mLines.size()); ++i) {
        Line& line = mLines[size_t(i)];
        const TrendCell c = mRecord.Cell(k, i);
        // Read, read, failed, read gives one part of two points and another of one, so no line is
        // drawn across the gap.
        if (c.state != TrendCell::State::Read) {
            line.open = false;
            continue;
        }
        // An open line has at least one part; Trim and Rebuild clear the flag whenever they leave
        // a line without parts, or back() would read an empty vector.
        QLineSeries* part = line.open ? line.parts.back() : NewPart(i);
        part->append(x, c.value);
        line.open = true;
        // The first value sets both bounds, so mAnyValue changes only after them. The range only
        // widens here; Trim does not narrow it, and Rebuild works it out afresh.
        mLowest = mAnyValue ? std::min<int64_t>(mLowest, c.value) : c.value;
        mHighest = mAnyValue ? std::max<int64_t>(mHighest, c.value) : c.value;
        mAnyValue = true;
    }
}

// The plot holds the samples of the span shown only; a held (paused) plot keeps those the
// record still holds, so that the plot is never larger than the record.
void frmTrend::Trim() {
    if (mRecord.SampleCount() == 0)
        return;
    // With the newest sample at 700'000 ms and a span of 600'000, points before 100'000 go and one
    // exactly there stays.
    const double from = Paused() ? double(mRecord.Time(0))
                                 : double(mRecord.Time(mRecord.SampleCount() - 1) - SpanMs());
    for (Line& line : mLines) {
        while (!line.parts.empty()) {
            QLineSeries* first = line.parts.front();
            int old = 0;
            // Points are appended in time order, so the old ones are at the front. The first part
            // that keeps a point ends the work on this line, as later parts are newer.
            while (old < first->count() && first->at(old).x() < from)
                ++old;
            if (old < first->count()) {
                if (old > 0)
                    first->removePoints(0, old);
                break;
            }
            // removeSeries hands the series back to the caller, so it has to be deleted here.
            mChart->removeSeries(first);
            delete first;
            line.parts.erase(line.parts.begin());
        }
        if (line.parts.empty())
            line.open = false;
    }
}

// Every line drawn again from the record (the span changed, the samples were cleared).
void frmTrend::Rebuild() {
    for (Line& line : mLines) {
        for (QLineSeries* s : line.parts) {
            mChart->removeSeries(s);
            delete s;
        }
        line.parts.clear();
        line.open = false;
    }
    // Reset so that the value axis fits only the samples drawn below, not peaks that have left the
    // span.
    mAnyValue = false;
    const int n = mRecord.SampleCount();
    const int64_t from = n > 0 ? mRecord.Time(n - 1) - SpanMs() : 0;
    for (int k = 0; k < n; ++k)
        if (mRecord.Time(k) >= from)
            PlotSample(k);
    FollowTime();
}

// The time axis ends at the newest sample (now when there is none) unless the plot is held.
void frmTrend::FollowTime() {
    if (Paused())
        return;
    const int n = mRecord.SampleCount();
    const int64_t end = n > 0 ? mRecord.Time(n - 1) : QDateTime::currentMSecsSinceEpoch();
    mTimeAxis->setRange(QDateTime::fromMSecsSinceEpoch(end - SpanMs()),
                        QDateTime::fromMSecsSinceEpoch(end));
    const double low = mAnyValue ? double(mLowest) : 0.0;
    const double high = mAnyValue ? double(mHighest) : 1.0;
    // At least 1, so that a constant value still gets an axis with height: 50 throughout gives 49
    // to 51, while 0 to 200 gives -10 to 210. With no values the axis runs from -1 to 2.
    const double margin = std::max(1.0, (high - low) * 0.05);
    mValueAxis->setRange(low - margin, high + margin);
}

void frmTrend::keyPressEvent(QKeyEvent* event) {
    // Key_Equal is accepted because many keyboards have + on the same key as =, reached only with
    // Shift.
    if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)
        mChart->zoomIn();
    else if (event->key() == Qt::Key_Minus)
        mChart->zoomOut();
    else if (event->key() == Qt::Key_0) {
        mChart->zoomReset();
        // Has to run before the button is checked below, since FollowTime does nothing on a held
        // plot.
        FollowTime();
    } else {
        // Other keys go to the base class and return early, so they do not pause the plot.
        QWidget::keyPressEvent(event);
        return;
    }
    if (!Paused())
        cmdPause->setChecked(true); // a zoomed plot holds still until Resume
}

void frmTrend::ShowStatus() {
    const RSComm& link = mShell.Link();
    QString t = QStringLiteral("%1 value(s), %2 sample(s)")
                    .arg(mRecord.Values().size())
                    .arg(mRecord.SampleCount());
    if (!link.OnlineMode)
        t += QStringLiteral("; offline: sampling resumes online");
    if (Paused())
        t += QStringLiteral("; plot held");
    // Step calls this on every idle turn, so the label is touched only when its text differs.
    if (lblStatus->text() != t)
        lblStatus->setText(t);
}

// --- Files ---

void frmTrend::Save() {
    const std::optional<QString> path = mShell.Dialogs().SaveFile(
        QStringLiteral("Save Trend"), QStringLiteral("CSV Files(*.csv)|*.csv|All Files(*.*)|*.*|"),
        QDir::homePath() + QStringLiteral("/trend.csv"));
    if (!path)
        return;
    // Writes the whole record, whatever span or zoom is on screen. A returned text is the reason
    // for failure; none means success.
    if (const std::optional<QString> problem = SaveAtomically(*path, mRecord.Csv()))
        mShell.UserPrompts().Tell(QStringLiteral("%1 was not written: %2").arg(*path, *problem),
                                  kTitle, PromptIcon::Error);
}

void frmTrend::ExportPng() {
    const std::optional<QString> path = mShell.Dialogs().SaveFile(
        QStringLiteral("Export Trend as PNG"), QStringLiteral("PNG Images(*.png)|*.png|"),
        QDir::homePath() + QStringLiteral("/trend.png"));
    if (!path)
        return;
    // Grabs the chart view as it looks now, zoom included, without the controls around it.
    if (!chtTrend->grab().save(*path, "PNG"))
        mShell.UserPrompts().Tell(QStringLiteral("%1 was not written.").arg(*path), kTitle,
                                  PromptIcon::Error);
}

} // namespace quarvelta
