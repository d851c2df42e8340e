// The bash completion of quarvelta-cli, run in bash as the shell runs it (COMP_WORDS and
// COMP_CWORD set, the completion function called), and held against the program's own help so
// that a command or option added to the table cannot be missing from it.
#include "E2eSupport.h"

#include "link/ProgramFileHelpers.h"

#include <QDir>
#include <QRegularExpression>

namespace quarvelta::test {
namespace {

// QUARVELTA_SOURCE_DIR is a string literal joined to the rest at compile time, so the script under
// test is the one in the source tree, not one installed on the machine.
const QString kScript =
    QStringLiteral(QUARVELTA_SOURCE_DIR "/src/cli/quarvelta-cli.bash-completion");

struct Option {
    QString name;  // "--format"
    QString value; // "text|csv|json", empty for a flag
};

// The options of a help text's "Options:" section.
QList<Option> HelpOptions(const QString& help) {
    // The short form "-h, " is skipped, a value is a single word without spaces, and two spaces
    // must part it from the description: "  --format text|csv|json  ..." gives "--format" and
    // "text|csv|json". A continuation line indented deeper than two spaces does not match.
    static const QRegularExpression line(
        QStringLiteral("^  (?:-h, )?(--?[a-z][a-z-]*)(?: ([^ ]+))?(?:  .*)?$"));
    QList<Option> options;
    // True from the heading to the next empty line, so option-like lines in other sections are not
    // taken.
    bool inOptions = false;
    for (const QString& l : help.split(u'\n')) {
        if (l == u"Options:")
            inOptions = true;
        else if (l.isEmpty())
            inOptions = false;
        else if (const auto m = line.match(l); inOptions && m.hasMatch())
            options << Option{m.captured(1), m.captured(2)};
    }
    return options;
}

// Reads the "Commands:" section the way HelpOptions reads its own, keeping the first word of each
// entry and dropping its arguments.
QStringList HelpCommands(const QString& overview) {
    static const QRegularExpression entry(QStringLiteral("^  ([a-z][a-z-]*)( |$)"));
    QStringList names;
    bool inCommands = false;
    for (const QString& l : overview.split(u'\n')) {
        if (l == u"Commands:")
            inCommands = true;
        else if (l.isEmpty())
            inCommands = false;
        else if (const auto m = entry.match(l); inCommands && m.hasMatch())
            names << m.captured(1);
    }
    return names;
}

// The words of a value such as "text|csv|json" or "all|FROM-TO" that are typed as they stand.
QStringList LiteralWords(const QString& value) {
    // Placeholders are told from literal words by their capitals: "all|FROM-TO" keeps only "all".
    // A flag's empty value splits into one empty word, which does not match either, so the result
    // is empty.
    static const QRegularExpression literal(QStringLiteral("^[a-z0-9][a-z0-9-]*$"));
    return value.split(u'|').filter(literal);
}

// A completion as the failure message shows it.
std::string Words(const QStringList& words) {
    return words.join(u' ').toStdString();
}

// Each completion runs in a fresh bash, started in dir with env. A test therefore sets the scene
// by putting files into dir or variables into env before it calls Complete.
class CompletionCli : public ::testing::Test {
protected:
    // What completing the last of words offers (words[0] is the program).
    QStringList Complete(QStringList words,
                         const QString& program = QStringLiteral("quarvelta-cli")) {
        QProcess bash;
        bash.setWorkingDirectory(dir.path());
        bash.setProcessEnvironment(env);
        // The word after the -c script becomes $0, kScript is $1, and after the shift the rest is
        // the command line. For "--speed" and an empty word three arguments remain, so COMP_CWORD
        // is 2, the empty word being completed. Exit status 3 means the script did not load, 4
        // that the completion function returned failure.
        bash.start(
            QStringLiteral("bash"),
            QStringList{QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                        QStringLiteral("-c"),
                        QStringLiteral("source \"$1\" || exit 3; shift; COMP_WORDS=(\"$@\"); "
                                       "COMP_CWORD=$(($# - 1)); _quarvelta_cli || exit 4; "
                                       "printf '%s\\n' \"${COMPREPLY[@]}\""),
                        QStringLiteral("bash"), kScript, program} +
                words);
        bash.closeWriteChannel();
        EXPECT_TRUE(bash.waitForFinished(30000));
        EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
        // With no offers printf still prints one empty line; skipping empty parts turns that into
        // an empty list.
        QStringList offered =
            QString::fromLocal8Bit(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // Sorted by character code, which the expected strings must follow: "19200" before "9600",
        // "B.SDT" before "a.sdt". Duplicates stay and so fail a comparison.
        offered.sort();
        return offered;
    }
    QString Help(const QStringList& args) { return RunCli(dir.path(), args).out; }

    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};

// The keep-in-step check: every command of the table, every option of the overview and of each
// command's help, and the literal words of their values.
TEST_F(CompletionCli, KnowsEveryCommandAndOptionTheHelpNames) {
    const QString overview = Help({QStringLiteral("--help")});
    QStringList commands = HelpCommands(overview);
    // Without a lower bound, a change in the help's layout that left nothing to parse could
    // compare two empty lists and pass.
    ASSERT_GE(commands.size(), 14);
    commands.sort();
    EXPECT_EQ(Words(Complete({QString()})), Words(commands));

    // Checks only that the literal words are among the offers, since a value may also have
    // placeholders. An option with no literal word is not checked here.
    const auto expectValues = [&](const QStringList& before, const Option& o) {
        const QStringList words = LiteralWords(o.value);
        if (words.isEmpty())
            return;
        const QStringList offered = Complete(before + QStringList{o.name, QString()});
        for (const QString& w : words)
            EXPECT_TRUE(offered.contains(w)) << o.name.toStdString() << " " << w.toStdString();
    };
    const QStringList globals = Complete({QStringLiteral("-")});
    for (const Option& o : HelpOptions(overview)) {
        EXPECT_TRUE(globals.contains(o.name)) << o.name.toStdString();
        expectValues({}, o);
    }
    for (const QString& c : commands) {
        SCOPED_TRACE(c.toStdString());
        const QList<Option> options = HelpOptions(Help({c, QStringLiteral("--help")}));
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(options.isEmpty());
        const QStringList offered = Complete({c, QStringLiteral("--")});
        for (const Option& o : options) {
            EXPECT_TRUE(offered.contains(o.name)) << o.name.toStdString();
            expectValues({c}, o);
        }
    }

    // The sub-arguments the help names: upload's and download's parts, pls's subcommands.
    for (const char* transfer : {"upload", "download"})
        EXPECT_EQ(Words(Complete({QLatin1String(transfer), QString()})), "all labels setup shift");
    QStringList subcommands;
    // Takes the text up to the first run of two spaces. An entry of the shape "one X | two Y
    // text" gives "one X | two Y", which is split at " | " and cut to the first words, "one" and
    // "two".
    static const QRegularExpression listed(QStringLiteral("^  ([a-z].*?)(?:\\s{2,}|$)"));
    bool inList = false;
    for (const QString& l : Help({QStringLiteral("pls"), QStringLiteral("--help")}).split(u'\n')) {
        if (l.startsWith(QStringLiteral("Subcommands")))
            inList = true;
        else if (l.isEmpty())
            inList = false;
        else if (const auto m = listed.match(l); inList && m.hasMatch())
            for (const QString& form : m.captured(1).split(QStringLiteral(" | ")))
                subcommands << form.section(u' ', 0, 0);
    }
    subcommands.sort();
    // An exact count, to be changed along with the subcommands; it also catches help lines the
    // pattern no longer reads.
    EXPECT_EQ(subcommands.size(), 11);
    EXPECT_EQ(Words(Complete({QStringLiteral("pls"), QString()})), Words(subcommands));
}

// Bash by default breaks words at "=", so "--format=j" arrives as three words, and with nothing
// typed after it the "=" may itself be the word completed. In a comma list the offer repeats the
// items already typed, as it replaces the whole word: "labels,s" gives "labels,setup".
TEST_F(CompletionCli, CompletesValuesWordsAndLists) {
    const struct {
        QStringList words;
        const char* offered;
    } cases[] = {
        {{QStringLiteral("--simulate"), QStringLiteral("re")}, "read report restore"},
        {{QStringLiteral("--speed"), QString()}, "19200 9600"},
        {{QStringLiteral("--speed"), QStringLiteral("="), QString()}, "19200 9600"},
        {{QStringLiteral("read"), QStringLiteral("W690"), QStringLiteral("--format"),
          QStringLiteral("="), QStringLiteral("j")},
         "json"},
        {{QStringLiteral("read"), QStringLiteral("--format"), QStringLiteral("=")},
         "csv json text"},
        {{QStringLiteral("--device"), QStringLiteral("x"), QStringLiteral("ports"),
          QStringLiteral("--")},
         "--all --format --help"},
        {{QStringLiteral("diff"), QStringLiteral("--sections"), QStringLiteral("labels,s")},
         "labels,setup labels,shift"},
        {{QStringLiteral("report"), QStringLiteral("a.sdt"), QStringLiteral("b.pdf"),
          QStringLiteral("--page-size"), QString()},
         "a4 letter"},
        {{QStringLiteral("help"), QStringLiteral("program-")}, "program-download program-upload"},
        {{QStringLiteral("pls"), QStringLiteral("single"), QStringLiteral("--")}, "--clear --help"},
        {{QStringLiteral("read"), QStringLiteral("W690"), QString()}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Words(Complete(c.words)), c.offered) << Words(c.words);
}

// Directories are offered beside matching files so that a path can be continued into them. "B.SDT"
// checks that the suffix is matched in either case, and "notes.txt" must appear only where any
// file will do.
TEST_F(CompletionCli, OffersTheFilesEachCommandTakes) {
    for (const char* name : {"a.sdt", "B.SDT", "prog.kdx", "out.pdf", "notes.txt"})
        WriteFile(dir.path() + u'/' + QLatin1String(name), "");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const struct {
        QStringList words;
        const char* offered;
    } cases[] = {
        {{QStringLiteral("show"), QString()}, "B.SDT a.sdt sub"},
        {{QStringLiteral("upload"), QStringLiteral("all"), QString()}, "B.SDT a.sdt sub"},
        {{QStringLiteral("diff"), QStringLiteral("a.sdt"), QString()}, "B.SDT a.sdt sub"},
        {{QStringLiteral("report"), QStringLiteral("a.sdt"), QString()}, "out.pdf sub"},
        {{QStringLiteral("program-download"), QString()}, "prog.kdx sub"},
        {{QStringLiteral("program-upload"), QString()}, "prog.kdx sub"},
        {{QStringLiteral("--trace"), QStringLiteral("n")}, "notes.txt"},
        {{QStringLiteral("--program-dir"), QString()}, "sub"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Words(Complete(c.words)), c.offered) << Words(c.words);
}

TEST_F(CompletionCli, OffersSerialDevicesAndThePresentPortNumbers) {
    // Has to outlive the completions below, which need its pseudo-terminal to be present.
    BoardSim sim(QStringList{});
    ASSERT_TRUE(sim.Device().startsWith(QStringLiteral("/dev/pts/")));
    EXPECT_TRUE(
        Complete({QStringLiteral("--device"), QStringLiteral("/dev/pts/")}).contains(sim.Device()));
    // The port numbers come from the program's own list of present ports.
    for (int n = 1; n <= 99; ++n)
        env.insert(QStringLiteral("QUARVELTA_COM%1").arg(n),
                   n == 7 || n == 21 ? sim.Device() : dir.path() + QStringLiteral("/none"));
    // All 99 port numbers were mapped above, two to the simulator and the others to a path that
    // does not exist, so the machine's own ports cannot alter the result. The built program's path
    // is passed as words[0]. "21" sorts before "7" because the numbers are compared as text.
    EXPECT_EQ(Words(Complete({QStringLiteral("--port"), QString()}, BinPath("quarvelta-cli"))),
              "21 7");
}

} // namespace
} // namespace quarvelta::test
