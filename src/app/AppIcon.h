#pragma once
#include <QIcon>

namespace quarvelta {

// The tool's icon: a ductor roller in the colours of the control, drawn at 16, 32 and 64 pixels.
QIcon ToolIcon();

} // namespace quarvelta
