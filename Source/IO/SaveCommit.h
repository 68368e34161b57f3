// Several saved files changed as one: after a crash at any point, either
// every file of a commit holds its new content or every one its old.
//
// An operation that changes money or progress in more than one file (a
// purchase: the bank, the inventory, the wallet, the receipt queue) opens a
// SaveCommit for its whole length. While one is open, each writer still
// writes and syncs its temporary file, but the rename that would make it
// the file waits (SaveCommit::Rename). Commit then writes the intent
// journal "commit.journal" in the save folder: the list of renames and
// removals, synced, and itself renamed into place. That rename is the
// point of truth. The renames follow, and the journal goes.
//
// At start, before anything reads the save folder, Open replays a journal
// that a crash left (its renames are done again where the temporary file is
// still there), or throws away the files of a commit that never reached its
// point of truth (they are temporary files, replaced by the next save).
//
// A commit that fails (a writer could not write its temporary file, or the
// journal could not be written) changes nothing on disk: its temporary
// files are removed, and every participant hears it (Join) and puts back in
// memory what it last committed. The operation reports the failure.
//
// Scopes nest: an inner SaveCommit joins the outermost, whose Commit (or
// end) decides for all. Files outside the journal's folder cannot join:
// they are renamed at once. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Pelvane
{

class SaveCommit
{
public:
    static constexpr const char* kJournalName = "commit.journal";
    // A journal larger than this is no journal.
    static constexpr size_t kMaxJournalBytes = 1u << 20;

    // Makes folder the journal's (the save folder) and finishes or throws
    // away a commit that a crash cut short; one log line when there was
    // one. False (logged) when a journal was found but could not be replayed
    // (it is then kept as "commit.journal.bad").
    static bool Open(const std::string& folder);
    // No journal folder: every rename happens at once again (tests).
    static void Close();
    static const std::string& GetFolder();

    // Opens a scope; the outermost one collects the renames.
    SaveCommit();
    // A scope that was not committed commits here (a failure is logged).
    ~SaveCommit();
    SaveCommit(const SaveCommit&) = delete;
    SaveCommit& operator=(const SaveCommit&) = delete;

    // The outermost scope writes the journal and makes the changes; false
    // when nothing changed on disk (the participants have been told). An
    // inner scope answers whether the commit can still succeed.
    bool Commit();

    static bool IsOpen();

    // For writers: the rename of temporary over target, kept for the open
    // commit (true), or done at once with the folder synced. A second rename
    // to the same target in one commit replaces the first (whose temporary
    // file is then removed unless it is the same file).
    static bool Rename(const std::string& temporary, const std::string& target, std::string& why);
    // The removal of target, kept for the open commit or done at once.
    static bool Remove(const std::string& target);
    // A writer of the open commit could not write: the commit fails.
    static void Fail(const std::string& why);

    // A participant (owner) hears once whether the open commit was made
    // (true) or not; nothing happens without an open commit. Leave forgets
    // an owner that goes away first.
    using Outcome = std::function<void(bool committed)>;
    static void Join(const void* owner, Outcome outcome);
    static void Leave(const void* owner);

private:
    struct Change
    {
        std::string temporary; // empty: a removal
        std::string target;
    };
    struct Scope;
    // The open commit's scope; null when none is open.
    static Scope* open;

    bool CommitOutermost();
    // Finishes the commit whose journal is in the folder, if any; false when
    // one is there and could not be finished (or was damaged).
    static bool Replay();
    static bool Apply(const std::vector<Change>& changes);
    static std::string JournalText(const std::vector<Change>& changes);
    static bool ReadJournal(const std::string& text, std::vector<Change>& changes);

    bool done = false;
};

} // namespace Pelvane
