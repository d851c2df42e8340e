#pragma once
#include <QString>

#include <span>

namespace quarvelta {

// Where the manual describes a window: F1 in the window opens the manual there.
struct HelpTopic {
    const char* window; // the window's objectName
    const char* page;   // "page.html#anchor" in the manual's folder ("page.html": its beginning)
};

// Every window and dialog of the tool that has a place in the manual.
std::span<const HelpTopic> WindowHelpTopics();

// The page (and anchor) of the window with that objectName; empty when it has none.
QString HelpTopicOf(const QString& window);

} // namespace quarvelta
