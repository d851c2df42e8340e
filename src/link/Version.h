#pragma once
#include <QString>

namespace quarvelta {

// The tool's version as the build gives it, "1.0.0": the same for the GUI, the CLI and the
// About box.
inline QString ToolVersion() {
    return QStringLiteral("%1.%2.%3")
        .arg(QUARVELTA_VERSION_MAJOR)
        .arg(QUARVELTA_VERSION_MINOR)
        .arg(QUARVELTA_VERSION_PATCH);
}

} // namespace quarvelta
