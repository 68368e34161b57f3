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
//
// A commit in the background (an outermost scope opened with kInBackground:
// a game's end) costs the frame that makes it no disk wait. Its writers
// write their temporary files without syncing them (Defers), and Commit
// hands the durable part (the temporary files' syncs, the journal, the
// renames) to a writer thread while the game goes on with the amounts in
// memory. One commit is in flight at most; until it settles:
// - the next scope to open waits for it (commits stay in order), as do a
//   shutdown (Settle) and a participant's save outside a commit;
// - a read or a write of one of its files waits for it (WaitForFile);
// - its participants hear its outcome on the main thread, in the first
//   frame after it (Poll) or when something waits for it: a failure is
//   logged then and puts back in memory what the participants last
//   committed, as a failed commit does at once (what changed in memory
//   since goes back with it).
// A crash while it is in flight loses at most that commit: the journal is
// its point of truth as for any other.
#pragma once

#include <functional>
#include <memory>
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

    // Opens a scope; the outermost one collects the renames (after the
    // commit in flight, if any, has settled).
    SaveCommit();
    // An outermost scope whose durable part runs in the background; as an
    // inner scope it joins the outermost as it is.
    struct InBackground
    {
    };
    static constexpr InBackground kInBackground{};
    explicit SaveCommit(InBackground);
    // A scope that was not committed commits here (a failure is logged).
    ~SaveCommit();
    SaveCommit(const SaveCommit&) = delete;
    SaveCommit& operator=(const SaveCommit&) = delete;

    // The outermost scope writes the journal and makes the changes; false
    // when nothing changed on disk (the participants have been told). An
    // inner scope answers whether the commit can still succeed. In the
    // background: true when the commit is on its way (its participants hear
    // the outcome later), false when it failed already (they have heard).
    bool Commit();

    static bool IsOpen();

    // --- The commit in flight

    // A commit in the background whose outcome has not been heard yet.
    static bool IsInFlight();
    // Once a frame: the participants of a commit that has settled hear it.
    static void Poll();
    // Waits for the commit in flight and tells its participants.
    static void Settle();
    // Before path (a host path) is read or written outside a commit: waits
    // while the commit in flight writes it. Nothing to wait for costs no
    // heap.
    static void WaitForFile(const char* path);
    // For writers: the open commit syncs target's temporary file itself, in
    // the background (the writer need not sync it).
    static bool Defers(const std::string& target);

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
    // The same for the commit in flight; at once (true) when none is.
    static void JoinInFlight(const void* owner, Outcome outcome);
    static void Leave(const void* owner);

private:
    struct Change
    {
        std::string temporary; // empty: a removal
        std::string target;
    };
    struct Scope;
    struct Flight;
    // The open commit's scope; null when none is open.
    static Scope* open;
    // The commit in the background not heard yet; null when none is.
    static std::unique_ptr<Flight> inFlight;

    bool CommitOutermost();
    // The durable part of a commit (on the writer thread in the background):
    // finishes a commit left standing, syncs the temporary files when asked,
    // writes the journal and makes the changes. False with failure set when
    // nothing changed on disk (the temporary files are then removed).
    static bool MakeDurable(std::vector<Change>& changes, bool syncTemporaries, std::string& failure);
    // Tells the participants of the commit in flight, once it has settled.
    static void Hear();
    // Finishes the commit whose journal is in the folder, if any; false when
    // one is there and could not be finished (or was damaged).
    static bool Replay();
    static bool Apply(const std::vector<Change>& changes);
    static std::string JournalText(const std::vector<Change>& changes);
    static bool ReadJournal(const std::string& text, std::vector<Change>& changes);

    bool done = false;
};

} // namespace Pelvane
