#pragma once
// Answers for modal dialogs and message boxes in widget tests.
//
//   ModalAnswer answer("frmLabelRange", [](QWidget* d) { ... click Ok ... });
//   ...code that opens the dialog modally...
//
// The answer belongs to the test that made it: it polls only while it exists and acts on the
// first modal window of that name. When it goes out of scope without having acted, the test
// fails: the dialog it waited for never appeared. It can never act on a later test's dialog.
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quarvelta::test {

class ModalAnswer {
public:
    ModalAnswer(QString objectName, std::function<void(QWidget*)> action)
        : ModalAnswer(Polling{}, NamedWindow(objectName), objectName,
                      [action = std::move(action)](QWidget* w) {
                          action(w);
                          return true;
                      }) {}
    // The first modal window of a class (a QMessageBox, a QFileDialog).
    template <class Window>
    static std::unique_ptr<ModalAnswer> Of(std::function<void(Window*)> action) {
        return std::unique_ptr<ModalAnswer>(new ModalAnswer(
            Polling{}, [](QWidget* w) { return qobject_cast<Window*>(w) != nullptr; },
            QString::fromLatin1(Window::staticMetaObject.className()),
            [action = std::move(action)](QWidget* w) {
                action(qobject_cast<Window*>(w));
                return true;
            }));
    }
    // The action runs on every poll while the window is open until it returns true: for an
    // answer that waits for the window to reach some state first.
    static std::unique_ptr<ModalAnswer> Until(QString objectName,
                                              std::function<bool(QWidget*)> action) {
        return std::unique_ptr<ModalAnswer>(
            new ModalAnswer(Polling{}, NamedWindow(objectName), objectName, std::move(action)));
    }

    // Every modal window of a class while the answer exists, each once: for a test that counts
    // how many came (Count). Fails the test when none came.
    template <class Window>
    static std::unique_ptr<ModalAnswer> Every(std::function<void(Window*)> action) {
        auto answer = Of<Window>(std::move(action));
        answer->mEvery = true;
        return answer;
    }
    int Count() const { return int(mActedOn.size()); }

    ~ModalAnswer() {
        mTimer.reset(); // no poll can run once the test has let go of the answer
        if (!mAnswered)
            ADD_FAILURE() << "the modal window \"" << mName.toStdString()
                          << "\" that a test answer waited for never appeared";
    }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    bool Answered() const { return mAnswered; }

private:
    struct Polling {};
    using Match = std::function<bool(QWidget*)>;
    static Match NamedWindow(const QString& name) {
        return [name](QWidget* w) { return w->objectName() == name; };
    }
    ModalAnswer(Polling, Match match, QString what, std::function<bool(QWidget*)> action)
        : mMatch(std::move(match)), mName(std::move(what)), mAction(std::move(action)),
          mTimer(std::make_unique<QTimer>()) {
        mTimer->setInterval(0);
        QObject::connect(mTimer.get(), &QTimer::timeout, [this] { Poll(); });
        mTimer->start();
    }

    void Poll() {
        QWidget* m = QApplication::activeModalWidget();
        if ((mAnswered && !mEvery) || m == nullptr || !mMatch(m) || mActedOn.contains(m) ||
            !mAction(m))
            return;
        mAnswered = true;
        mActedOn.push_back(m);
        if (!mEvery)
            mTimer->stop();
    }

    Match mMatch;
    QString mName;
    std::function<bool(QWidget*)> mAction;
    std::unique_ptr<QTimer> mTimer;
    bool mAnswered = false;
    bool mEvery = false;
    QList<QPointer<QWidget>> mActedOn;
};

} // namespace quarvelta::test
