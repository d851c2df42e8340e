#pragma once
#include <QDialog>

#include <functional>

class QTextBrowser;

namespace quarvelta {

// The user manual, shown inside the tool at its contents page. Links between pages of the
// manual are followed; links elsewhere open in the system's browser.
class HelpViewer final : public QDialog {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows a page of the manual beside the contents file at its anchor ("page.html#anchor",
    // or "page.html" for its beginning; empty: the contents); false when it cannot be read.
    bool OpenPage(const QString& helpFile, const QString& topic);
    QTextBrowser* Browser() const { return mBrowser; }

private:
    QTextBrowser* mBrowser;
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
