#include "Processes.h"

#include <windows.h>

namespace quillmere {

int CurrentProcessId() { return static_cast<int>(GetCurrentProcessId()); }

bool ProcessIsGone(int id) {
    if (id <= 0) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    // A process that ended but whose handle someone still holds is gone too.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

}  // namespace quillmere
