// quarvelta-cli's own help: the overview (which the manual page is made from), each command's
// help, the version, and the usage errors that point to them.
#include "E2eSupport.h"

#include <QRegularExpression>

#include <set>

namespace quarvelta::test {
namespace {

// The command names of the overview's "Commands:" section.
QStringList OverviewCommands(const QString& overview) {
    QStringList names;
    bool inCommands = false;
    static const QRegularExpression entry(QStringLiteral("^  ([a-z][a-z-]*)( |$)"));
    for (const QString& line : overview.split(u'\n')) {
        if (line == u"Commands:")
            inCommands = true;
        else if (line.isEmpty())
            inCommands = false;
        else if (const auto m = entry.match(line); inCommands && m.hasMatch())
            names << m.captured(1);
    }
    return names;
}

class HelpCli : public ::testing::Test {
protected:
    CliResult Cli(const QStringList& args) { return RunCli(dir.path(), args); }
    QTemporaryDir dir;
};

TEST_F(HelpCli, VersionIsTheProjectVersion) {
    for (const QStringList& args :
         {QStringList{QStringLiteral("--version")},
          QStringList{QStringLiteral("read"), QStringLiteral("--version")}}) {
        const CliResult r = Cli(args);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("quarvelta-cli %1.%2.%3\n")
                             .arg(QUARVELTA_VERSION_MAJOR)
                             .arg(QUARVELTA_VERSION_MINOR)
                             .arg(QUARVELTA_VERSION_PATCH));
        EXPECT_TRUE(r.err.isEmpty());
    }
}

// help2man makes the manual page from --help: a "Usage:" line first, and every option on a
// line of its own that starts with two spaces and a dash.
TEST_F(HelpCli, TheOverviewKeepsTheShapeTheManualPageIsMadeFrom) {
    const CliResult r = Cli({QStringLiteral("--help")});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: quarvelta-cli [options] COMMAND")));
    const QStringList lines = r.out.split(u'\n');
    for (const char* option :
         {"--port N", "--device PATH", "--simulate", "--trace FILE", "--version", "-h, --help"})
        EXPECT_EQ(lines
                      .filter(QRegularExpression(QStringLiteral("^  %1  ").arg(
                          QRegularExpression::escape(QLatin1String(option)))))
                      .size(),
                  1)
            << option;
    // A command's entry: its usage on one line, however long, its text on lines indented under
    // it; a line between them would be taken for another entry.
    const qsizetype first = lines.indexOf(QStringLiteral("Commands:")) + 1;
    ASSERT_GT(first, 0);
    static const QRegularExpression entryLine(
        QStringLiteral("^(  [a-z]|                      \\S)"));
    for (qsizetype i = first; i < lines.size() && !lines[i].isEmpty(); ++i)
        EXPECT_TRUE(entryLine.match(lines[i]).hasMatch()) << lines[i].toStdString();
    EXPECT_EQ(Cli({QStringLiteral("help")}).out, r.out);
    EXPECT_EQ(Cli({QStringLiteral("-h")}).out, r.out);
}

// Each command has help of its own, the same by both ways of asking, naming its usage, its
// options and an example of its own.
TEST_F(HelpCli, EveryCommandHasItsOwnHelp) {
    const QStringList commands = OverviewCommands(Cli({QStringLiteral("--help")}).out);
    for (const char* expected :
         {"read", "write", "ports", "detect", "board", "upload", "download", "show", "diff",
          "report", "program-download", "program-upload", "pls", "help"})
        EXPECT_TRUE(commands.contains(QLatin1String(expected))) << expected;
    std::set<QString> texts;
    for (const QString& c : commands) {
        SCOPED_TRACE(c.toStdString());
        const CliResult r = Cli({c, QStringLiteral("--help")});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: quarvelta-cli [options] %1").arg(c)))
            << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("\nOptions:\n")));
        EXPECT_TRUE(r.out.contains(QRegularExpression(
            QStringLiteral("\nExamples?:\n  quarvelta-cli (\\S+ )*%1( |\n)").arg(c))))
            << r.out.toStdString();
        EXPECT_EQ(Cli({QStringLiteral("help"), c}).out, r.out);
        texts.insert(r.out);
    }
    EXPECT_EQ(texts.size(), size_t(commands.size()));

    // A command's own options and sub-arguments are in its help.
    const struct {
        const char* command;
        std::vector<const char*> words;
    } kOwn[] = {
        {"read", {"--format text|csv|json", "W1298", "\"values\""}},
        {"ports", {"--all", "--format text|csv|json", "\"present\""}},
        {"detect", {"--ports LIST", "--all", "\"boardsFound\""}},
        {"diff", {"--sections LIST", "\"differences\"", "addressA"}},
        {"board", {"\"firmwareRevision\""}},
        {"upload", {"labels:FROM-TO"}},
        {"report", {"--page-size letter|a4", "--labels all|FROM-TO"}},
        {"program-download", {"--verify"}},
        {"pls", {"set-offset POSITION", "config-download SCALE", "--clear"}},
    };
    for (const auto& own : kOwn) {
        const QString text = Cli({QLatin1String(own.command), QStringLiteral("--help")}).out;
        for (const char* w : own.words)
            EXPECT_TRUE(text.contains(QLatin1String(w))) << own.command << ": " << w;
    }
}

TEST_F(HelpCli, UsageErrorsNameTheCommandsUsageAndItsHelp) {
    const struct {
        QStringList args;
        const char* usage;
    } cases[] = {
        {{QStringLiteral("read")}, "usage: quarvelta-cli read ADDR..."},
        {{QStringLiteral("ports"), QStringLiteral("extra")}, "usage: quarvelta-cli ports [--all]"},
        {{QStringLiteral("board"), QStringLiteral("--format")}, "usage: quarvelta-cli board"},
        {{QStringLiteral("pls"), QStringLiteral("spin")}, "usage: quarvelta-cli pls SUBCOMMAND"},
        {{QStringLiteral("diff"), QStringLiteral("--format=xml"), QStringLiteral("a.sdt")},
         "usage: quarvelta-cli diff [A.sdt] B.sdt"},
        {{QStringLiteral("report"), QStringLiteral("a.sdt")},
         "usage: quarvelta-cli report FILE.sdt"},
        {{QStringLiteral("help"), QStringLiteral("frobnicate")}, "usage: quarvelta-cli help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliResult r = Cli(QStringList{QStringLiteral("--simulate")} + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.usage))) << r.err.toStdString();
        EXPECT_TRUE(
            r.err.contains(QStringLiteral("Try 'quarvelta-cli %1 --help'.").arg(c.args.first())))
            << r.err.toStdString();
    }
    // Help of a command that does not exist is a usage error, not the overview.
    const CliResult r = Cli({QStringLiteral("frobnicate"), QStringLiteral("--help")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("unknown command \"frobnicate\"")));
}

} // namespace
} // namespace quarvelta::test
