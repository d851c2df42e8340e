// watch: reads addresses again and again, one line or record per sample, until the count is
// reached, a stop signal comes, or the link fails.
#include "cli/CliErrors.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"
#include "cli/CliStop.h"

#include "data/Trend.h"
#include "link/Address.h"
#include "link/ExactAddress.h"
#include "link/LinkTrace.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace quarvelta::cli {
namespace {

constexpr int kMaxIntervalS = 24 * 60 * 60;
constexpr int kSleepSliceMs = 50; // how soon a stop signal is seen between two samples

struct WatchCall {
    ExportFormat format = ExportFormat::Text;
    int intervalMs = 1000;
    std::optional<uint64_t> count; // none: until stopped
    QStringList addresses;
};

// The text after "--NAME" (the next word) or in "--NAME=TEXT"; nothing when the option is not
// there. missing is set when it is there without its text.
std::optional<QString> TakeValue(QStringList& args, const QString& name, bool& missing) {
    std::optional<QString> value;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            missing = i + 1 >= args.size();
            value = missing ? QString() : args.takeAt(i + 1);
        } else if (args[i].startsWith(name + u'=')) {
            value = args[i].mid(name.size() + 1);
        } else {
            continue;
        }
        args.removeAt(i--);
    }
    return value;
}

// Seconds in digits with up to three decimals ("2", "0.5", "0"), at most a day.
std::optional<int> IntervalMs(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,5})(?:\\.([0-9]{1,3}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int ms = m.captured(1).toInt() * 1000 + m.captured(2).leftJustified(3, u'0').toInt();
    return ms <= kMaxIntervalS * 1000 ? std::optional<int>(ms) : std::nullopt;
}

// Every address exactly in one of the manual's forms, none of them twice and none touching
// the passcode word; the exit status of a bad one.
std::optional<int> CheckAddresses(Session& s, const QStringList& addresses) {
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const QString& a = addresses[i];
        const AddressParse p = ParseExactAddress(a);
        if (!p.Ok()) {
            s.UserPrompts().Tell(AddressErrorText(p.error, a), QStringLiteral("ENTRY ALERT"),
                                 PromptIcon::Error);
            return ShowUsage(s, QStringLiteral("watch"));
        }
        QString why;
        if (TouchesPasscode(a))
            why = PasscodeRefusal(a);
        else if (std::any_of(addresses.begin(), addresses.begin() + i, [&](const QString& b) {
                     return b.compare(a, Qt::CaseInsensitive) == 0;
                 }))
            why = QStringLiteral("%1 is named twice").arg(a);
        if (!why.isEmpty()) {
            Fail(s, why, kUsageError);
            return ShowUsage(s, QStringLiteral("watch"));
        }
    }
    if (addresses.size() > TrendRecord::kMaxValues) {
        Fail(s, QStringLiteral("at most %1 addresses can be watched").arg(TrendRecord::kMaxValues),
             kUsageError);
        return ShowUsage(s, QStringLiteral("watch"));
    }
    return std::nullopt;
}

// The command line of watch, or the exit status of a bad one.
std::optional<int> ParseWatch(Session& s, WatchCall& call) {
    QStringList args = s.Opts().args;
    const std::optional<ExportFormat> format = TakeFormat(s, args);
    bool noInterval = false, noCount = false;
    const std::optional<QString> interval =
        TakeValue(args, QStringLiteral("--interval"), noInterval);
    const std::optional<QString> count = TakeValue(args, QStringLiteral("--count"), noCount);
    if (!format || noInterval || noCount || args.isEmpty())
        return ShowUsage(s, QStringLiteral("watch"));
    call.format = *format;
    if (interval) {
        const std::optional<int> ms = IntervalMs(*interval);
        if (!ms) {
            Fail(s,
                 QStringLiteral("--interval takes seconds from 0 to %1 in digits, with up to "
                                "three decimals, not \"%2\"")
                     .arg(kMaxIntervalS)
                     .arg(*interval),
                 kUsageError);
            return ShowUsage(s, QStringLiteral("watch"));
        }
        call.intervalMs = *ms;
    }
    if (count) {
        call.count = WholeNumber(*count, uint64_t(INT32_MAX));
        if (!call.count || *call.count == 0) {
            Fail(s, QStringLiteral("--count takes a whole number from 1, not \"%1\"").arg(*count),
                 kUsageError);
            return ShowUsage(s, QStringLiteral("watch"));
        }
    }
    for (const QString& a : args)
        if (a.startsWith(u"--")) {
            Fail(s, QStringLiteral("unknown option %1").arg(a), kUsageError);
            return ShowUsage(s, QStringLiteral("watch"));
        }
    call.addresses = args;
    return CheckAddresses(s, call.addresses);
}

// The newest sample in the chosen shape: a line of text, a CSV line or one JSON object a line.
void PrintSample(Session& s, const WatchCall& call, const TrendRecord& record) {
    const int k = record.SampleCount() - 1;
    const QList<std::optional<int32_t>> cells = record.Cells(k);
    if (call.format == ExportFormat::Csv) {
        s.Out() << TrendCsvLine(record.Time(k), cells);
    } else if (call.format == ExportFormat::Json) {
        QJsonObject values;
        for (qsizetype i = 0; i < cells.size(); ++i)
            values.insert(call.addresses[i],
                          cells[i] ? QJsonValue(qint64(*cells[i])) : QJsonValue(QJsonValue::Null));
        const QJsonObject o{{QStringLiteral("version"), kCliJsonVersion},
                            {QStringLiteral("time"), TrendTime(record.Time(k))},
                            {QStringLiteral("values"), values}};
        s.Out() << QJsonDocument(o).toJson(QJsonDocument::Compact) << '\n';
    } else {
        QString line = TrendTime(record.Time(k));
        for (qsizetype i = 0; i < cells.size(); ++i)
            line += QStringLiteral("  %1=%2").arg(call.addresses[i],
                                                  cells[i] ? QString::number(*cells[i])
                                                           : QStringLiteral("failed"));
        s.Out() << line << '\n';
    }
    s.Out().flush();
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(ms, 1, kSleepSliceMs)));
}

int RunWatch(Session& s) {
    WatchCall call;
    if (const std::optional<int> status = ParseWatch(s, call))
        return *status;
    if (!s.GoOnline())
        return kFailed;
    TrendRecord record(1); // each sample is printed as it completes; only the newest is kept
    for (const QString& a : call.addresses)
        record.AddValue({a, a});
    TrendSampler sampler(s.Link(), record, [] { return QDateTime::currentMSecsSinceEpoch(); });
    sampler.SetInterval(call.intervalMs);
    if (call.format == ExportFormat::Csv) {
        s.Out() << TrendCsvHeader(record.Values());
        s.Out().flush();
    }
    uint64_t samples = 0;
    for (;;) {
        // A stop signal is looked at between samples: the one in flight is completed first.
        if (sampler.SampleComplete() && StopRequested()) {
            Fail(s, QStringLiteral("watch stopped after %1 sample(s)").arg(samples), kDone);
            return kDone;
        }
        const TrendSampler::Step step = sampler.Next();
        if (step == TrendSampler::Step::Waiting || step == TrendSampler::Step::Busy) {
            Sleep(sampler.DueInMs());
            continue;
        }
        if (step == TrendSampler::Step::Failed || step == TrendSampler::Step::LinkLost)
            Fail(s,
                 QStringLiteral("%1: a read failed: %2")
                     .arg(TrendTime(record.Time(record.SampleCount() - 1)), sampler.LastProblem()));
        if (!sampler.SampleComplete())
            continue;
        PrintSample(s, call, record);
        ++samples;
        if (step == TrendSampler::Step::LinkLost)
            return Fail(s, QStringLiteral("the link failed after %1 sample(s)").arg(samples));
        if (call.count && samples >= *call.count)
            return kDone;
    }
}

const CliRegister kWatch({
    .name = QStringLiteral("watch"),
    .usage = QStringLiteral("watch ADDR... [--interval S] [--count N] [--format text|csv|json]"),
    .summary = QStringLiteral("read addresses again and again, one line per sample, with its time"),
    .run = RunWatch,
    .details = QStringLiteral(
        "Addresses are written as for read (B690, W690, D940, B100.3, F123, 1F40H), at most "
        "16, each once; any other text, and the colour-control passcode (W1298), is refused "
        "(exit status 2) before the port is opened. A sample reads every address once, each "
        "time stamped in ISO 8601 local time with milliseconds; the next begins one interval "
        "after the one before began, or at once when the reads took longer. A read that fails "
        "is marked failed (an empty CSV cell, null in JSON, \"failed\" in text) with a note on "
        "stderr, never shown as 0 or as the value before it.\n"
        "\n"
        "Ctrl+C ends the watch after the sample in flight (exit status 0), as does --count. "
        "When the board no longer answers, the sample is printed with the rest of its reads "
        "failed and the watch ends with exit status 1.\n"
        "\n"
        "text: TIME  ADDR=VALUE ... a line.\n"
        "csv: the header time,ADDR,... then one line a sample.\n"
        "json: one object a line: {\"version\": 1, \"time\": ..., \"values\": {ADDR: value or "
        "null, ...}}."),
    .options = {{QStringLiteral("--interval"), QStringLiteral("S"),
                 QStringLiteral("seconds between samples (default 1; 0.5 and 0 allowed, 0: as "
                                "fast as the link allows)")},
                {QStringLiteral("--count"), QStringLiteral("N"),
                 QStringLiteral("stop after N samples (default: until Ctrl+C)")},
                {QStringLiteral("--format"), QStringLiteral("text|csv|json"),
                 QStringLiteral("text (the default), csv or json: see below")}},
    .examples = {QStringLiteral("--simulate watch W112 B65 --count 5"),
                 QStringLiteral("--device /dev/ttyUSB0 watch W112 W162 --interval 0.5 --format "
                                "csv > speed.csv")},
});

} // namespace
} // namespace quarvelta::cli
