/*
 * POSIX process queries, answered by getpid and by kill with signal 0.
 */
#include "Processes.h"

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace quillmere {

int CurrentProcessId() { return static_cast<int>(getpid()); }

// Only ESRCH means gone, since EPERM means the process exists; ids of 0 and below name process
// groups.
bool ProcessIsGone(int id) { return id > 0 && kill(id, 0) != 0 && errno == ESRCH; }

}  // namespace quillmere
