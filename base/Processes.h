#pragma once

namespace quillmere {

// This process's id, as the system numbers processes.
int CurrentProcessId();

// Whether no process with the id runs any more (an id the system does not know); false where
// it may still run, or where the system does not say.
bool ProcessIsGone(int id);

}  // namespace quillmere
