#pragma once
// Moving a SQLite database aside (the file with its -wal, -shm and -journal companions) so that a
// kill at any step cannot split the set: before the first rename an intent file beside the
// database names the target and the files that existed, and the next start finishes an
// interrupted move from it (finishInterruptedMove) before it opens the database. So after a kill
// the next start finds either the original set untouched or a complete kept copy, never a -wal
// without its database.
#include <string>

namespace engine {

/// Moves the database at `from` and its companions to `to` (same suffixes), replacing a database
/// that is there. False with `error` set when a file cannot be written, removed or moved; an
/// interrupted move is then finished by finishInterruptedMove.
bool moveDatabaseAside(const std::string& from, const std::string& to, std::string& error);

/// Finishes a move of `from` that was stopped part-way (by a kill, a crash or a full disk); does
/// nothing when there is none. Call before opening `from`. False with `error` set when it cannot.
/// An intent that names anything but the save's own files and kept-copy names (in the save's own
/// folder) is left where it is; one whose files have changed since it was written (so finishing
/// it could lose the save as it is now) is dropped. Either way `note` then says so in one line,
/// the save is untouched and the call returns true.
bool finishInterruptedMove(const std::string& from, std::string& error, std::string& note);

/// The intent file of a move of `from` ("FROM.moving").
std::string moveIntentPath(const std::string& from);

/// Test hook: when set, called after each step of a move (the intent written, each file removed
/// or renamed, the intent removed) with the step's number from 1; tests stop the process there.
using MoveStepHook = void (*)(int step);
void setMoveStepHook(MoveStepHook hook);

}  // namespace engine
