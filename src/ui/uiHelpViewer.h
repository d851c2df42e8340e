#pragma once
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QSize>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QTextBrowser;
class QToolBar;

namespace quarvelta {

// The user manual, shown inside the tool at its contents page. Links between pages of the
// manual are followed; links elsewhere open in the system's browser. Back, Forward and Home
// (the contents) as in a web browser, find in the page, pictures scaled down to the width of
// the window; the window's size is kept for the next time.
class HelpViewer final : public QDialog {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows a page of the manual beside the contents file at its anchor ("page.html#anchor",
    // or "page.html" for its beginning; empty: the contents); false when it cannot be read.
    bool OpenPage(const QString& helpFile, const QString& topic);
    QTextBrowser* Browser() const { return mBrowser; }

    // The contents page, in the history like a followed link.
    void Home();
    // Opens the find bar with its text selected, for typing over.
    void ShowFind();
    // The next (or previous) place of the find bar's text after (before) the selection, going
    // round the page's end; false, and "Not found" in the bar, when the page has none.
    bool FindNext(bool backward = false);

    // The setting that keeps the window's size (the user's QSettings of the tool).
    static constexpr const char* kSizeKey = "HelpViewer/size";

protected:
    // Escape closes the find bar first, the viewer only when the bar is closed.
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolBar* BuildToolBar();
    QWidget* BuildFindBar();
    void CloseFind();
    void FindAsTyped();
    // Pictures wider than the page are shown scaled to its width, the others as they are.
    void FitImages();

    QTextBrowser* mBrowser;
    QAction* mBack = nullptr;
    QAction* mForward = nullptr;
    QAction* mHome = nullptr;
    QWidget* mFindBar = nullptr;
    QLineEdit* mFindText = nullptr;
    QLabel* mFindStatus = nullptr;
    QString mHomeFile;
    QString mShownPage;               // the page whose pictures mPictures holds
    QHash<QString, QImage> mPictures; // as the files hold them
    QSize mRestoredSize;
};

// F1 anywhere in the application, in a window or a modal dialog: hands over the widget that
// had the key (not in a help viewer, where F1 is left alone). Installed on the application.
class HelpKeyFilter final : public QObject {
public:
    HelpKeyFilter(std::function<void(QWidget*)> onHelp, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QWidget*)> mOnHelp;
};

// The manual's place for the window that holds w: the topic of the nearest window, from w up
// through its parents, that has one (see WindowHelpTopics); empty when none has.
QString HelpTopicAt(const QWidget* w);

} // namespace quarvelta
