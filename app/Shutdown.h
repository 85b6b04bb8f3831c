#pragma once

class TMainForm;

namespace quillmere {

// Runs the event loop for the shown main window, then the window's destroy handling, which
// saves the settings. Besides the window being closed, a quit signal ends the loop: the window
// is closed as by the user and every event loop (an open dialog's too) ends. When the session
// manager asks the program to save its state, the settings are saved at once.
//
// Returns the program's exit status. After a quit signal a failure to save shows no message box:
// it is one line on standard error, and the status is 1.
int RunMainForm(TMainForm& form);

}  // namespace quillmere
