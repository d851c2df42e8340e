#pragma once
// What may be read from or written over. An atomic save renames a new file into place, so a
// save "into" a device node, a FIFO or a socket would put a regular file where the node was
// (as root, a settings file linked to /dev/null would replace /dev/null); and opening a FIFO
// for reading blocks until someone writes to it. Every reader and writer of the tool's files
// asks here first and refuses with the reason given.
#include <QString>
#include <optional>

namespace quarvelta {

// Nothing when a file may be written at path: nothing is there (a dangling symlink included:
// the save creates its target), or a regular file is, a symlink being followed to it. Else the
// reason, naming the path: "/x/RSPort.cfg is a character device, not a regular file".
std::optional<QString> WriteTargetProblem(const QString& path);

// Nothing only when path is a regular file (a symlink being followed to it); else the reason,
// naming the path. Looks without opening, so a FIFO is refused without blocking.
std::optional<QString> ReadSourceProblem(const QString& path);

} // namespace quarvelta
