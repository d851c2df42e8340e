#pragma once
#include <QDialog>

class QTextBrowser;

namespace quarvelta {

// The user manual, shown inside the tool at its contents page. Links between pages of the
// manual are followed; links elsewhere open in the system's browser.
class HelpViewer final : public QDialog {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows the file at its beginning; false (and nothing shown) when it cannot be read.
    bool OpenContents(const QString& helpFile);
    QTextBrowser* Browser() const { return mBrowser; }

private:
    QTextBrowser* mBrowser;
};

} // namespace quarvelta
