#pragma once
#include "data/FileDialogs.h"

#include <QString>
#include <deque>
#include <optional>
#include <vector>

namespace quarvelta::test {

// File dialogs that answer from a script (nothing = Cancel) and record what they were asked.
class ScriptedFileDialogs final : public FileDialogs {
public:
    struct Call {
        bool save;
        QString title, filter, initial;
        bool overwriteQuestion = true; // a save dialog asks before an existing file is chosen
        bool folder = false;           // a folder was asked for
    };
    std::optional<QString> OpenFile(const QString& t, const QString& f, const QString& i) override {
        return Take({false, t, f, i});
    }
    std::optional<QString> SaveFile(const QString& t, const QString& f, const QString& i) override {
        return Take({true, t, f, i});
    }
    std::optional<QString> SaveBesideFile(const QString& t, const QString& f,
                                          const QString& i) override {
        return Take({true, t, f, i, false});
    }
    std::optional<QString> OpenFolder(const QString& t, const QString& i) override {
        return Take({false, t, QString(), i, true, true});
    }
    void Answer(std::optional<QString> path) { mAnswers.push_back(std::move(path)); }
    void Reset() {
        calls.clear();
        mAnswers.clear();
    }
    std::vector<Call> calls;

private:
    std::optional<QString> Take(Call c) {
        // Recorded before an answer is looked for, so cancelled requests appear in calls too.
        calls.push_back(std::move(c));
        if (mAnswers.empty())
            return std::nullopt;
        auto a = mAnswers.front();
        mAnswers.pop_front();
        return a;
    }
    std::deque<std::optional<QString>> mAnswers;
};

} // namespace quarvelta::test
