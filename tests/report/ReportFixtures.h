#pragma once
// What the report tests print: a fixed title and date, a data set with the values the checks
// look for, and a report in a fixed locale.
#include "data/DataSet.h"
#include "report/modReport.h"

#include <QLocale>
#include <QString>

namespace quarvelta::test {

inline const QString kTitle = QStringLiteral("[demo.sdt]");
inline const QString kDate = QStringLiteral("3/14/2024 2:05:07 PM");

// Max cycle and the first shift count 1234 (grouped only as a count), feedback mask 5.
inline DataSet ReportTestData() {
    DataSet d = DefaultDataSet(VersionKey());
    d.Value[kItemMaxCycle] = 1234;
    d.Value[kItemFeedbackMask] = 5;
    d.Value[ShiftItem(0)] = 1234;
    return d;
}

inline modReport MakeReport() {
    modReport r;
    r.SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    r.SetNow([] { return kDate; });
    return r;
}

} // namespace quarvelta::test
