// Backups of a fleet of in-process simulated boards into a repository: what is committed, when
// nothing is, what a commit says about each changed value, a controller that does not answer,
// the passcode, and the push to another repository.
#include "fleet/FleetBackup.h"
#include "boardsim/BoardModel.h"
#include "boardsim/SimulatedSerialPort.h"
#include "data/SetupFile.h"
#include "fleet/BackupRepository.h"
#include "fleet/ControllerRead.h"
#include "link/BoardTables.h"
#include "link/ProgramTransfer.h"
#include "link/RSComm.h"
#include "support/ScriptedPrompts.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace quarvelta::test {
namespace {

// This and kMaxOn are byte addresses for poking a simulated board. The tests find the same two
// settings in a DataSet through the indexes kItemColourGain and kItemMaxOn, so an address and its
// index must go on naming the same item.
constexpr int kColourGain = 1014; // B1014
constexpr int kMaxOn = 692;       // B692

// Each test gets three boards of its own and a new repository in a temporary folder. The usual
// course is to change a board through Board(), call Run(), then check the BackupResult with Of()
// and the committed files with BackedUp() or FileAt(). Successive Run() calls in one test add to
// the same repository, which is how the tests compare a backup with the one before.
class FleetBackupTest : public ::testing::Test {
protected:
    // The name is both the key in mBoards and the controller's name, because Run() finds the board
    // by it. The port is the name behind "sim:", the form in which a journal entry has to give it.
    // No board type is set here, so a test that wants a program backed up calls SetBoardType()
    // first.
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        for (const char* name : {"press-1", "press-2", "press-3"}) {
            const QString n = QString::fromLatin1(name);
            auto board = std::make_unique<BoardModel>('D');
            board->SetLogging(false);
            board->Poke(kColourGain, 100);
            board->Poke(kMaxOn, 180);
            mBoards[n] = std::move(board);
            mFleet.controllers.push_back({n, QStringLiteral("sim:") + n, 9600, {}});
        }
        mFleet.author = QStringLiteral("Maintenance <maint@example.com>");
        QString why;
        // The temporary folder is new, so there is no "repo" in it yet and Open has to create it.
        mRepo = BackupRepository::Open(mDir.filePath(QStringLiteral("repo")), true, &why);
        ASSERT_TRUE(mRepo) << why.toStdString();
    }

    BoardModel& Board(const char* name) { return *mBoards.at(QString::fromLatin1(name)); }

    // Reads the whole fleet first and records the snapshots afterwards, as one backup. With the
    // default arguments no change can be put down to the tool, and no program is asked for.
    BackupResult Run(const std::vector<ChangeEntry>& journal = {}, bool program = false) {
        FleetReadOptions o;
        o.program = program;
        o.makePort = [this](const FleetController& c, Clock& clock) -> std::unique_ptr<SerialPort> {
            // The board is looked up when the port is made, so a board that SetBoardType() has put
            // in is the one the next run reads.
            return std::make_unique<SimulatedSerialPort>(*mBoards.at(c.name), clock);
        };
        const std::vector<ControllerSnapshot> snaps = ReadControllers(mFleet.controllers, o);
        return RecordBackup(*mRepo, mFleet, snaps, journal);
    }

    // Returns a reference into r, so r must be a named result that outlives the use. A name that
    // is not in the result gives a default outcome, which is static because a reference to it is
    // returned.
    static const ControllerOutcome& Of(const BackupResult& r, const char* name) {
        for (const ControllerOutcome& o : r.controllers)
            if (o.name == QLatin1String(name))
                return o;
        static const ControllerOutcome none;
        return none;
    }

    // Reads the values back out of a commit rather than from the board. If the controller has no
    // setup.sdt at that revision the DataSet comes back empty, so a test may index Value only
    // where the file is known to exist.
    DataSet BackedUp(const char* name, const QString& rev = QStringLiteral("HEAD")) {
        const auto bytes =
            mRepo->FileAt(rev, QString::fromLatin1(name) + QStringLiteral("/setup.sdt"));
        if (!bytes)
            return {};
        return ParseSetupFile(*bytes).data;
    }

    // A board of another type under a controller's name, named so in the fleet.
    void SetBoardType(const char* name, char code) {
        // The new board replaces the one SetUp() prepared, and the values 100 and 180 poked there
        // go with it. Call this before poking anything and before the first Run() of a comparison.
        // A reference got earlier from Board() for this name is no longer valid.
        auto board = std::make_unique<BoardModel>(code);
        board->SetLogging(false);
        mBoards[QString::fromLatin1(name)] = std::move(board);
        // The type has to be set in the fleet as well, since Run() hands the controllers from
        // mFleet to the reader. Changing only the board would leave the two disagreeing.
        for (FleetController& c : mFleet.controllers)
            if (c.name == QLatin1String(name))
                c.boardType = code;
    }

    // The files program-upload writes for the board: FILE.kdx naming its type, uploaded into.
    std::map<QString, QByteArray> UploadedByHand(const char* name, char code) {
        // Each board gets its own folder, because the uploaded files have the same base name P for
        // all of them.
        const QString folder = mDir.filePath(QStringLiteral("hand-") + QLatin1String(name));
        QDir().mkpath(folder);
        QFile kdx(folder + QStringLiteral("/P.kdx"));
        EXPECT_TRUE(kdx.open(QIODevice::WriteOnly));
        // The file holds the type character and a line end, so type 'D' gives "D\r\n". It is
        // closed before the link is given its name, so that the content is on disk by then.
        kdx.write(QByteArray(1, code) + "\r\n");
        kdx.close();
        SteadyClock clock;
        SimulatedSerialPort port(*mBoards.at(QString::fromLatin1(name)), clock);
        ScriptedPrompts prompts;
        RSComm link(prompts, clock, folder);
        // The file, the open port and the upload mode are all set on the link before ProgramUpload
        // is built on it and run to its end.
        link.UploadFile(kdx.fileName());
        link.OpenRSComm(port);
        link.InUploadMode(true);
        ProgramUpload upload(link);
        EXPECT_EQ(upload.RunToEnd(), ProgramTransfer::Step::Finished);
        link.CloseRSComm();
        std::map<QString, QByteArray> files;
        // An extension the upload did not write is skipped rather than failed, so the keys of the
        // map tell which files exist. They are renamed from P.* to program.*, the names used in
        // the repository.
        for (const char* ext : {"rev", "hex", "lcf"}) {
            QFile f(folder + QStringLiteral("/P.") + QLatin1String(ext));
            if (f.open(QIODevice::ReadOnly))
                files[QStringLiteral("program.") + QLatin1String(ext)] = f.readAll();
        }
        return files;
    }

    // Holds the repository, the folders of UploadedByHand() and the bare repository of the push
    // test. It is declared first so that it is destroyed last, after mRepo has let go of the files
    // inside it.
    QTemporaryDir mDir;
    std::map<QString, std::unique_ptr<BoardModel>> mBoards;
    Fleet mFleet;
    std::unique_ptr<BackupRepository> mRepo;
};

TEST_F(FleetBackupTest, FirstBackupCommitsEveryControllerThatAnsweredAsFileSaveWritesIt) {
    // One silent board must not spoil the backup of the others. The run still commits and reports
    // no error, and the silence shows only in that controller's state and in AllAnswered().
    Board("press-3").Faults().silent = true;
    const BackupResult r = Run();
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_FALSE(r.commit.isEmpty());
    EXPECT_EQ(Of(r, "press-1").state, BackupState::First);
    EXPECT_EQ(Of(r, "press-3").state, BackupState::NotAnswered);
    EXPECT_FALSE(r.AllAnswered());
    const DataSet d = BackedUp("press-2");
    // Checked with ASSERT because the lines below index Value, which is empty if the file was not
    // committed.
    ASSERT_EQ(d.Value.size(), size_t(kDataItemCount));
    EXPECT_EQ(d.Value[size_t(kItemColourGain)], 100);
    EXPECT_EQ(d.Value[size_t(kItemMaxOn)], 180);
    EXPECT_EQ(d.Version, VersionKey());
    // Byte for byte what File > Save writes for the same data set.
    EXPECT_EQ(mRepo->FileAt(QStringLiteral("HEAD"), QStringLiteral("press-2/setup.sdt")),
              SerializeSetupFile(d));
    EXPECT_TRUE(mRepo->FileAt(QStringLiteral("HEAD"), QStringLiteral("press-2/setup.txt"))
                    ->contains("B1014  setup  Colour gain = 100\n"));
    EXPECT_TRUE(mRepo->FileAt(QStringLiteral("HEAD"), QStringLiteral("press-1/identity.txt")));
    EXPECT_FALSE(mRepo->FileAt(QStringLiteral("HEAD"), QStringLiteral("press-3/setup.sdt")));
}

TEST_F(FleetBackupTest, NothingIsCommittedWhenNothingChanged) {
    const BackupResult first = Run();
    ASSERT_FALSE(first.commit.isEmpty());
    const BackupResult second = Run();
    EXPECT_TRUE(second.commit.isEmpty());
    EXPECT_TRUE(second.error.isEmpty());
    EXPECT_FALSE(second.AnyChanged());
    EXPECT_EQ(Of(second, "press-1").state, BackupState::Unchanged);
    // An empty commit name in the result is not proof enough, so the repository itself is asked
    // whether HEAD has stayed where the first run put it.
    EXPECT_EQ(mRepo->Resolve(QStringLiteral("HEAD")), first.commit);
    EXPECT_EQ(mRepo->History(QStringLiteral("press-1")).size(), 1u);
}

TEST_F(FleetBackupTest, ACommitSaysPerValueWhetherTheToolOrTheMachineChangedIt) {
    ASSERT_FALSE(Run().commit.isEmpty());
    // press-1: the tool wrote B692 (the journal has it); press-2: changed at the machine.
    Board("press-1").Poke(kMaxOn, 150);
    Board("press-2").Poke(kColourGain, 120);
    // The entry names the port, the address and the new value that match the poke on press-1.
    // Nothing in the journal matches the change on press-2, so that one is put down to the
    // machine.
    ChangeEntry e;
    e.when = QDateTime::currentDateTimeUtc();
    e.port = QStringLiteral("sim:press-1");
    e.address = QStringLiteral("B692");
    e.newValue = QStringLiteral("150");
    const BackupResult r = Run({e});
    ASSERT_FALSE(r.commit.isEmpty());
    EXPECT_EQ(Of(r, "press-3").state, BackupState::Unchanged);
    EXPECT_EQ(Of(r, "press-1").summary.toStdString(),
              "1 value differs: Maximum ON duration 180 -> 150 (written by this tool)");
    EXPECT_EQ(Of(r, "press-2").summary.toStdString(),
              "1 value differs: Colour gain 100 -> 120 (changed at the machine)");
    // History lists the newest version first: h[0] is this run, with gain 120, and h[1] is the
    // first backup, with gain 100. One commit covers both changed controllers, yet the summary
    // found here is that of press-2 alone.
    const std::vector<BackupVersion> h = mRepo->History(QStringLiteral("press-2"));
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].commit, r.commit);
    EXPECT_EQ(h[0].summary.toStdString(), Of(r, "press-2").summary.toStdString());
    EXPECT_EQ(h[0].author.toStdString(), "Maintenance <maint@example.com>");
    EXPECT_EQ(BackedUp("press-2", h[1].commit).Value[size_t(kItemColourGain)], 100);
    EXPECT_EQ(BackedUp("press-2").Value[size_t(kItemColourGain)], 120);
    EXPECT_EQ(mRepo->History(QStringLiteral("press-3")).size(), 1u);
}

TEST_F(FleetBackupTest, AControllerThatDoesNotAnswerKeepsItsLastBackup) {
    const BackupResult first = Run();
    Board("press-1").Faults().silent = true;
    // Without a change on a board that answers there would be nothing to commit. The test needs a
    // second commit to show that it leaves the files of the silent press-1 in place.
    Board("press-2").Poke(kColourGain, 90);
    const BackupResult r = Run();
    ASSERT_FALSE(r.commit.isEmpty());
    EXPECT_EQ(Of(r, "press-1").state, BackupState::NotAnswered);
    EXPECT_EQ(Of(r, "press-1").lastBackup, first.commit);
    EXPECT_FALSE(Of(r, "press-1").problem.isEmpty());
    EXPECT_EQ(Of(r, "press-2").state, BackupState::Changed);
    EXPECT_EQ(BackedUp("press-1").Value[size_t(kItemColourGain)], 100);
    EXPECT_EQ(mRepo->History(QStringLiteral("press-1")).size(), 1u);
}

TEST_F(FleetBackupTest, WithProgramTheProgramFilesAreThoseProgramUploadWrites) {
    SetBoardType("press-1", 'D');
    const char config = '9';
    // The expected list for press-2 includes program.lcf, which holds only for a config board, so
    // the type is checked before the test relies on it.
    ASSERT_TRUE(IsConfigBoard(config));
    SetBoardType("press-2", config);
    // The pattern depends on the last character of the name, so program files swapped between the
    // boards would be noticed. The first byte is 49 ('1') on press-1 and 50 on press-2. Later sums
    // wrap at 256: i = 30 on press-1 gives 210 + 49 = 259, stored as 3.
    for (const char* name : {"press-1", "press-2"})
        for (int i = 0; i < 64; ++i)
            Board(name).Poke(int(ProgramAreaOf(Board(name).BoardTypeCode()).start) + i,
                             uint8_t(i * 7 + name[6]));
    const BackupResult r = Run({}, true);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_FALSE(r.commit.isEmpty());
    for (const auto& [name, code, names] :
         {std::tuple{"press-1", 'D', QStringList{"program.hex", "program.rev"}},
          std::tuple{"press-2", config,
                     QStringList{"program.hex", "program.lcf", "program.rev"}}}) {
        EXPECT_TRUE(Of(r, name).programProblem.isEmpty())
            << Of(r, name).programProblem.toStdString();
        // The board is not changed after the backup, so uploading from it again must give the same
        // bytes.
        const std::map<QString, QByteArray> byHand = UploadedByHand(name, code);
        QStringList present;
        for (const auto& [file, bytes] : byHand) {
            // The map yields its keys in sorted order, so the expected lists above must be
            // alphabetical too: hex, lcf, rev.
            present << file;
            EXPECT_EQ(mRepo->FileAt(QStringLiteral("HEAD"), QLatin1String(name) + u'/' + file),
                      bytes)
                << name << " " << file.toStdString();
        }
        EXPECT_EQ(present, names) << name;
    }
    // The loop compares only files the upload by hand produced. An extra file in the repository
    // would pass unseen there, so its absence is checked here.
    EXPECT_FALSE(mRepo->FileAt(QStringLiteral("HEAD"), QStringLiteral("press-1/program.lcf")));
}

TEST_F(FleetBackupTest, WithoutABoardTypeOrOnAType2BoardTheDataAloneIsBackedUp) {
    // press-2 is left without a type on purpose. It and press-3 show two different reasons for
    // having no program, while press-1 is the control that has none.
    SetBoardType("press-1", 'D');
    SetBoardType("press-3", '2');
    const BackupResult r = Run({}, true);
    ASSERT_FALSE(r.commit.isEmpty());
    EXPECT_TRUE(Of(r, "press-1").programProblem.isEmpty());
    EXPECT_EQ(Of(r, "press-2").programProblem,
              QStringLiteral("the fleet file gives it no board-type"));
    EXPECT_TRUE(Of(r, "press-3").programProblem.contains(QStringLiteral("cannot be uploaded")))
        << Of(r, "press-3").programProblem.toStdString();
    for (const char* name : {"press-2", "press-3"}) {
        EXPECT_EQ(Of(r, name).state, BackupState::First) << name;
        EXPECT_TRUE(mRepo->FileAt(QStringLiteral("HEAD"),
                                  QLatin1String(name) + QStringLiteral("/setup.sdt")));
        EXPECT_FALSE(mRepo->FileAt(QStringLiteral("HEAD"),
                                   QLatin1String(name) + QStringLiteral("/program.rev")));
        EXPECT_FALSE(mRepo->FileAt(QStringLiteral("HEAD"),
                                   QLatin1String(name) + QStringLiteral("/program.hex")));
    }
    // The format %B prints the whole message of the newest commit. This shows that the missing
    // program is recorded in the history as well as in the result of the run.
    QProcess git;
    git.start(QStringLiteral("git"),
              {QStringLiteral("-C"), mDir.filePath(QStringLiteral("repo")), QStringLiteral("log"),
               QStringLiteral("-1"), QStringLiteral("--format=%B")});
    ASSERT_TRUE(git.waitForFinished());
    const QString message = QString::fromUtf8(git.readAllStandardOutput());
    EXPECT_TRUE(message.contains(QStringLiteral("press-2's program was not backed up: the fleet "
                                                "file gives it no board-type")))
        << message.toStdString();
}

TEST_F(FleetBackupTest, AnUnchangedProgramCommitsNothingAChangedOneIsSaid) {
    SetBoardType("press-1", 'D');
    ASSERT_FALSE(Run({}, true).commit.isEmpty());
    const BackupResult same = Run({}, true);
    EXPECT_TRUE(same.commit.isEmpty());
    EXPECT_EQ(Of(same, "press-1").state, BackupState::Unchanged);
    const int at = int(ProgramAreaOf('D').start) + 5;
    // An exclusive or with a value other than zero changes the byte whatever it held; 0 would
    // become 0x5A, for instance. The address lies in the program area, and the summary names no
    // setting.
    Board("press-1").Poke(at, uint8_t(Board("press-1").Peek(at) ^ 0x5A));
    const BackupResult changed = Run({}, true);
    ASSERT_FALSE(changed.commit.isEmpty());
    EXPECT_EQ(Of(changed, "press-1").state, BackupState::Changed);
    EXPECT_EQ(Of(changed, "press-1").summary, QStringLiteral("program changed"));
    // press-2 still has no board type, and a program that cannot be backed up must not count as a
    // change.
    EXPECT_EQ(Of(changed, "press-2").state, BackupState::Unchanged);
    EXPECT_EQ(mRepo->History(QStringLiteral("press-1")).front().summary,
              QStringLiteral("program changed"));
    // A run without --program keeps the program of the last backup.
    EXPECT_TRUE(Run().commit.isEmpty());
    EXPECT_TRUE(mRepo->FileAt(QStringLiteral("HEAD"), QStringLiteral("press-1/program.hex")));
}

TEST(BackupFilesTest, ThePasscodeWordGoesIntoNoFile) {
    DataSet d = DefaultDataSet(VersionKey());
    // The item keeps its name but now points at the passcode word, so the value has to be
    // recognised by its address. The word covers bytes 1298 and 1299, which is why B1299, its
    // second byte, is tried below as well.
    d.Address[size_t(kItemColourGain)] = QStringLiteral("W1298");
    d.Value[size_t(kItemColourGain)] = 54321;
    d.Address[size_t(kItemMaxOn)] = QStringLiteral("B1299");
    d.Value[size_t(kItemMaxOn)] = 77;
    ControllerSnapshot s;
    s.data = d;
    s.answered = true;
    for (const auto& [name, bytes] : BackupFilesOf(s)) {
        EXPECT_FALSE(bytes.contains("54321")) << name.toStdString();
        // The search takes in the equals sign and the line end, because a bare 77 could turn up in
        // other numbers.
        EXPECT_FALSE(bytes.contains("= 77\n")) << name.toStdString();
    }
    // The text form masks the value with asterisks, whereas setup.sdt holds 0 in its place.
    const QByteArray text = SetupText(WithoutPasscode(d));
    EXPECT_TRUE(text.contains("W1298  setup  Colour gain = ****\n"))
        << text.left(400).toStdString();
    const DataSet stored = ParseSetupFile(BackupFilesOf(s).at(QStringLiteral("setup.sdt"))).data;
    EXPECT_EQ(stored.Value[size_t(kItemColourGain)], 0);
    EXPECT_EQ(stored.Value[size_t(kItemMaxOn)], 0);
}

TEST_F(FleetBackupTest, PushesTheBranchToABareRepository) {
    const QString bare = mDir.filePath(QStringLiteral("shared.git"));
    // The target has to exist before the push. HEAD of a new bare repository names a branch with
    // no commits, so rev-parse can give the commit's name only once that branch has been pushed.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"),
                                                  QStringLiteral("--bare"), bare}),
        0);
    const BackupResult r = Run();
    QString why;
    ASSERT_TRUE(mRepo->Push(bare, &why)) << why.toStdString();
    QProcess git;
    git.start(QStringLiteral("git"),
              {QStringLiteral("-C"), bare, QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    ASSERT_TRUE(git.waitForFinished());
    EXPECT_EQ(QString::fromLatin1(git.readAllStandardOutput()).trimmed(), r.commit);
}

} // namespace
} // namespace quarvelta::test
