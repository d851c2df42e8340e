#pragma once
#include "boardsim/BoardModel.h"
#include "boardsim/SimulatedSerialPort.h"
#include "link/RSComm.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quarvelta::test {

// A link on a fake clock to an in-process simulated board, in a fresh program directory.
class LinkFixture : public ::testing::Test {
protected:
    explicit LinkFixture(int boardType = 'D')
        : board(boardType), port(board, clock), link(prompts, clock, dir.path()) {}

    // Opens the link and forgets the greeting's traffic and messages.
    void Open() {
        link.OpenRSComm(port);
        ASSERT_TRUE(link.OnlineMode);
        board.ClearTraffic();
        prompts.Clear();
    }

    void WriteSettings(const QByteArray& text) {
        QDir().mkpath(dir.path() + QStringLiteral("/Support"));
        QFile f(dir.path() + QStringLiteral("/Support/RSPort.cfg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QByteArray ReadSettings() const {
        QFile f(dir.path() + QStringLiteral("/Support/RSPort.cfg"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QByteArray Bytes(std::initializer_list<int> v) {
        QByteArray r;
        for (int b : v)
            r.append(char(uint8_t(b)));
        return r;
    }

    QTemporaryDir dir;
    FakeClock clock;
    BoardModel board;
    SimulatedSerialPort port;
    ScriptedPrompts prompts;
    RSComm link;
};

} // namespace quarvelta::test
