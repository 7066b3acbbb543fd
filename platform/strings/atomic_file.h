#pragma once

#include <string>
#include <string_view>

namespace zerbin {

// How replacing a file's content can fail, told apart because the user is
// told different things: the file could not be made at all, or writing it
// broke off part-way.
enum class AtomicWriteResult { ok, cannot_create, write_failed };

// Replaces the file's content with `bytes` so that every reader sees either
// the whole old content or the whole new one: the bytes go to a temporary
// file in the same folder (named ".<name>.XXXXXX") and the temporary is
// renamed over the target. On failure the temporary is removed and the
// old file is left as it was.
//
// With flush_to_disk the temporary and the folder are also flushed to the
// disk (fsync), so the new content survives a power cut; without it the
// replacement is as atomic for a crash of the program but costs far less
// (a save during a slider's move, flushed again at the move's end).
//
// Where the rename would change the file's owner or group or cut its hard
// links, the file is rewritten in place instead: the new content goes
// first, whole, to a copy beside it (".<name>.copy"), then over the file,
// and the copy is removed once the file is written. A crash part-way leaves
// the copy for restore_interrupted_save. Where nothing can be made beside
// the file (a folder the user cannot write), it is rewritten in place
// without a copy.
AtomicWriteResult write_file_atomically(const std::string& file_name,
                                        std::string_view bytes,
                                        bool flush_to_disk = true);

// After a crash during an in-place rewrite: when the copy is still there
// and the file does not hold what it holds, the file is written back from
// the copy (in place, flushed); the copy is then removed. Returns a line
// saying what was done, or the empty text when nothing was to be done.
std::string restore_interrupted_save(const std::string& file_name);

// Removes the temporaries that write_file_atomically leaves behind when
// the program is killed during a save: files in the file's folder named
// ".<name>." followed by six letters or digits, and nothing else.
void remove_stale_temporaries(const std::string& file_name);

}  // namespace zerbin
