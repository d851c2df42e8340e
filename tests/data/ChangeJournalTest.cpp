// The change journal file: what goes in comes out, a torn last line (a crash while appending)
// is left out and never the lines before it, an append after a torn line is kept, two writers
// at once never mix their lines, and where a changed value came from.
#include "data/ChangeJournal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace quarvelta::test {
namespace {

ChangeEntry Entry(int n, std::optional<qint64> old = std::nullopt) {
    ChangeEntry e;
    e.when = QDateTime::fromString(QStringLiteral("2026-03-01T08:00:00Z"), Qt::ISODate).addSecs(n);
    e.user = QStringLiteral("maint");
    e.host = QStringLiteral("press-pc");
    e.port = QStringLiteral("/dev/ttyUSB0");
    e.board = QStringLiteral("QVC100 rev 10");
    e.address = QStringLiteral("B692");
    e.meaning = QStringLiteral("Maximum ON duration");
    e.oldValue = old;
    e.newValue = QString::number(100 + n);
    return e;
}

class ChangeJournalTest : public ::testing::Test {
protected:
    QByteArray Bytes() const {
        QFile f(journal.Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Cut(qsizetype bytes) const {
        QFile f(journal.Path());
        ASSERT_TRUE(f.resize(f.size() - bytes));
    }

    QTemporaryDir dir;
    ChangeJournal journal{dir.path() + QStringLiteral("/sub/change-journal.txt")};
};

TEST_F(ChangeJournalTest, WhatIsAppendedIsReadBackInOrder) {
    // Texts with quotes, commas, line ends and non-ASCII letters; with and without old value.
    ChangeEntry odd = Entry(2, -5);
    odd.meaning = QStringLiteral("a \"quoted\", odd\ntext \u00e4\u00f6");
    odd.user = QString();
    const std::vector<ChangeEntry> written = {Entry(0), Entry(1, 120), odd};
    for (const ChangeEntry& e : written)
        ASSERT_TRUE(journal.Append(e));
    QString error;
    EXPECT_EQ(journal.Read(&error), written);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(Bytes().count('\n'), 3); // one line each
}

TEST_F(ChangeJournalTest, MissingFileIsAnEmptyJournal) {
    QString error;
    EXPECT_TRUE(journal.Read(&error).empty());
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(ChangeJournalTest, TornLastLineIsLeftOutNeverTheRest) {
    ASSERT_TRUE(journal.Append(Entry(0)));
    ASSERT_TRUE(journal.Append(Entry(1)));
    ASSERT_TRUE(journal.Append(Entry(2)));
    const qsizetype lastLine = Bytes().size() - Bytes().lastIndexOf('\n', -2) - 1;
    // Every cut inside the last line, its line end alone up to all but its first byte.
    for (qsizetype cut : {qsizetype(1), qsizetype(2), lastLine / 2, lastLine - 1}) {
        SCOPED_TRACE(cut);
        QTemporaryDir copyDir;
        const QString copy = copyDir.path() + QStringLiteral("/j.txt");
        ASSERT_TRUE(QFile::copy(journal.Path(), copy));
        QFile f(copy);
        ASSERT_TRUE(f.resize(f.size() - cut));
        EXPECT_EQ(ChangeJournal(copy).Read(), (std::vector<ChangeEntry>{Entry(0), Entry(1)}));
    }
}

TEST_F(ChangeJournalTest, AppendAfterATornLineIsKept) {
    ASSERT_TRUE(journal.Append(Entry(0)));
    ASSERT_TRUE(journal.Append(Entry(1)));
    Cut(10); // the program died while appending entry 1
    ASSERT_TRUE(journal.Append(Entry(2)));
    EXPECT_EQ(journal.Read(), (std::vector<ChangeEntry>{Entry(0), Entry(2)}));
}

TEST_F(ChangeJournalTest, TwoWritersAtOnceNeverMixTheirLines) {
    // Two processes appending as fast as they can, each with its own port.
    constexpr int kEach = 300;
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
        children[w] = fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            bool ok = true;
            for (int i = 0; i < kEach; ++i) {
                ChangeEntry e = Entry(i);
                e.port = QStringLiteral("writer %1").arg(w);
                e.meaning = QString(400, QChar(u'a' + w)); // long lines: more than one write
                ok = journal.Append(e) && ok;
            }
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<ChangeEntry> read = journal.Read();
    ASSERT_EQ(read.size(), size_t(2 * kEach));
    int next[2] = {0, 0};
    for (const ChangeEntry& e : read) {
        const int w = e.port == QStringLiteral("writer 1") ? 1 : 0;
        EXPECT_EQ(e.newValue, QString::number(100 + next[w]++)); // each writer's own order
        EXPECT_EQ(e.meaning, QString(400, QChar(u'a' + w)));
    }
}

TEST_F(ChangeJournalTest, AppendThatCannotBeWrittenSaysWhy) {
    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(journal.Path()));
    QString error;
    EXPECT_FALSE(journal.Append(Entry(0), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ChangeOriginTest, ToolOnlyForAMatchingWriteInTheInterval) {
    const QDateTime t0 = Entry(0).when;
    const std::vector<ChangeEntry> journal = {Entry(10), Entry(20)}; // new 110, 120
    struct Case {
        const char* name;
        QString port, address, value;
        QDateTime since, until;
        ChangeOrigin origin;
    };
    const QString dev = QStringLiteral("/dev/ttyUSB0");
    const QString b692 = QStringLiteral("B692");
    const Case cases[] = {
        {"matching write", dev, b692, QStringLiteral("120"), t0, t0.addSecs(30),
         ChangeOrigin::Tool},
        {"address case", dev, QStringLiteral("b692"), QStringLiteral("110"), t0, t0.addSecs(30),
         ChangeOrigin::Tool},
        {"other value", dev, b692, QStringLiteral("130"), t0, t0.addSecs(30),
         ChangeOrigin::Machine},
        {"other port", QStringLiteral("3"), b692, QStringLiteral("120"), t0, t0.addSecs(30),
         ChangeOrigin::Machine},
        {"other address", dev, QStringLiteral("B693"), QStringLiteral("120"), t0, t0.addSecs(30),
         ChangeOrigin::Machine},
        {"before the last backup", dev, b692, QStringLiteral("110"), t0.addSecs(15), t0.addSecs(30),
         ChangeOrigin::Machine},
        {"after this backup", dev, b692, QStringLiteral("120"), t0, t0.addSecs(15),
         ChangeOrigin::Machine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OriginOf(journal, c.port, c.address, c.value, c.since, c.until), c.origin);
    }
}

} // namespace
} // namespace quarvelta::test
