#include "QuitSignals.h"

namespace quillmere {

// Windows has no such signals. A window program has no console whose Ctrl+C or closing would
// reach it; the end of the session comes as WM_QUERYENDSESSION, which Qt turns into
// commitDataRequest, and a request to close (taskkill) as a close of the window.
QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {}

QuitSignals::~QuitSignals() = default;

void QuitSignals::ReadPipe() {}

}  // namespace quillmere
