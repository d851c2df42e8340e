#pragma once

class QString;

namespace quarvelta {

// The object name of element i of a control array: "name(i)".
QString Indexed(const char* name, int i);

} // namespace quarvelta
