/*
 * Groups file renames and removals into one commit that survives a crash as a whole. While a scope
 * is open, writers hand in changes through Rename and Remove; closing the outermost scope writes a
 * journal, renames it into place, makes the changes and deletes the journal. A path outside the
 * folder given to Open, or one handed in with no scope open, is changed at once. A background
 * commit does its disk work on a writer thread, and participants hear the result from Poll or
 * Settle. A journal left behind is replayed by Open or before the next commit's own journal.
 */
#include "IO/Saving/SaveCommit.h"

#include "Core/Log.h"
#include "IO/Saving/DurableWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

namespace Pelvane
{

namespace
{

constexpr const char* kHeader = "pelvane commit 1";

// The writer thread's log lines, kept for the main thread, which logs them
// when the commit's outcome is heard (a log sink is the main thread's).
thread_local std::vector<std::pair<LogLevel, std::string>>* keptLines = nullptr;

// Logs at once on a thread whose keptLines is null; on the writer thread the line is stored in its
// Flight, cut to 1023 characters, until Hear logs it.
__attribute__((format(printf, 2, 3))) void Say(LogLevel level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    if (keptLines == nullptr)
        LogV(level, format, arguments);
    else
    {
        char line[1024];
        vsnprintf(line, sizeof line, format, arguments);
        keptLines->emplace_back(level, line);
    }
    va_end(arguments);
}

// Empty while no folder is open, which makes Relative return "" and so sends renames and removals
// straight to the disk. The writer thread reads it too, so Open and Close settle the commit in
// flight before they change it.
std::string& JournalFolder()
{
    static std::string folder;
    return folder;
}

std::string JournalPath()
{
    return JournalFolder() + "/" + SaveCommit::kJournalName;
}

// The path below the journal's folder, or "" when path lies outside it.
std::string Relative(const std::string& path)
{
    const std::string& folder = JournalFolder();
    if (folder.empty())
        return {};
    std::error_code error;
    // The path is normalised as text, without following links, so it need not exist yet.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    if (error)
        return {};
    const std::string text = absolute.string();
    // The character after the folder must be a slash: with the folder "/data/save", "/data/save/a"
    // gives "a", while "/data/saved/a" shares the prefix but is outside. The folder itself is
    // refused as well.
    if (text.size() <= folder.size() + 1 || text.compare(0, folder.size(), folder) != 0 || text[folder.size()] != '/')
        return {};
    return text.substr(folder.size() + 1);
}

// A journal's path: relative, below the folder, one line.
bool IsJournalPath(const std::string& path)
{
    // The length 4 is passed so that the zero byte belongs to the set. Tabs and line ends are
    // refused because they separate the journal's fields and lines.
    if (path.empty() || path.front() == '/' || path.find_first_of(std::string("\t\n\r\0", 4)) != std::string::npos)
        return false;
    // Replay puts the folder in front of these paths, so a ".." part could lead a rename or
    // removal out of it.
    for (const auto& part : std::filesystem::path(path))
        if (part == ".." || part == ".")
            return false;
    return true;
}

bool Exists(const std::string& path)
{
    // lstat looks at the entry itself, so a link whose target is missing still counts as existing.
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool ReadSmallFile(const std::string& path, size_t limit, std::string& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    out.clear();
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // A file of exactly limit bytes is accepted. One that is longer ends here with got above
        // zero and so returns false, as a read error does; out may then hold the part read so far.
        if (got <= 0 || out.size() + size_t(got) > limit)
        {
            ::close(fd);
            return got == 0;
        }
        out.append(buffer, size_t(got));
    }
}

} // namespace

// The commit being gathered on the main thread, shared by nested SaveCommit objects. depth counts
// those not yet committed, and a failure set by one of them fails the whole commit.
struct SaveCommit::Scope
{
    std::vector<Change> changes;
    std::vector<std::pair<const void*, Outcome>> participants;
    std::string failure;
    int depth = 0;
    bool background = false;
};

// A commit on the writer thread. The thread owns changes, failure and lines
// until done; the main thread owns the rest.
struct SaveCommit::Flight
{
    std::vector<Change> changes;
    std::string failure;
    std::vector<std::pair<LogLevel, std::string>> lines;
    bool committed = false;
    std::atomic<bool> done{false};
    std::thread writer;
    // Its files (targets and temporaries), as absolute paths.
    std::set<std::string> files;
    std::vector<std::pair<const void*, Outcome>> participants;

    // Destroying a std::thread that is still joinable would terminate the program, so the join
    // must come before the members go.
    ~Flight()
    {
        // Never heard (the program ends): the disk still gets the commit.
        if (writer.joinable())
            writer.join();
    }
};

// Neither pointer has a lock: both belong to the main thread, and the writer thread reaches its
// Flight only through the reference it was given.
SaveCommit::Scope* SaveCommit::open = nullptr;
std::unique_ptr<SaveCommit::Flight> SaveCommit::inFlight;

// --- The journal's folder and the replay at start

bool SaveCommit::Open(const std::string& folder)
{
    Settle();
    std::error_code error;
    std::string normal = std::filesystem::absolute(folder, error).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    JournalFolder() = error ? std::string() : normal;
    if (JournalFolder().empty())
        return false;

    // The journal's temporary file was never renamed, so none of the changes it lists had been
    // started and it can be dropped.
    const std::string unfinished = JournalPath() + ".tmp";
    if (Exists(unfinished))
    {
        ::unlink(unfinished.c_str());
        Say(LogLevel::Info, "Save: a commit that the last run did not finish was dropped; the files before it stand");
    }
    return Replay();
}

// Finishes a commit whose journal is in place. True means that nothing was left to do or that it
// is now done; if a change fails, the journal stays for another try. MakeDurable calls this too,
// so it also runs on the writer thread.
bool SaveCommit::Replay()
{
    const std::string journal = JournalPath();
    if (!Exists(journal))
        return true;
    std::string text;
    std::vector<Change> changes;
    if (!ReadSmallFile(journal, kMaxJournalBytes, text) || !ReadJournal(text, changes))
    {
        // Moving the damaged journal away lets a later commit or start find the name free, instead
        // of failing on the same text again.
        const std::string kept = journal + ".bad";
        const bool keptAside = RenameNow(journal.c_str(), kept.c_str());
        Say(LogLevel::Error, "Save: %s is damaged; %s, and nothing of it is replayed", kJournalName,
            keptAside ? "it is kept as commit.journal.bad" : "it could not be kept aside");
        return false;
    }
    for (Change& change : changes)
    {
        // The journal holds relative paths, so the folder may have moved since it was written; an
        // empty temporary marks a removal and must stay empty.
        change.target = JournalFolder() + "/" + change.target;
        if (!change.temporary.empty())
            change.temporary = JournalFolder() + "/" + change.temporary;
    }
    const bool applied = Apply(changes);
    if (!applied)
    {
        Say(LogLevel::Error, "Save: the commit the last run left could not be finished; it is tried again next time");
        return false;
    }
    ::unlink(journal.c_str());
    SyncParentFolder(journal.c_str());
    Say(LogLevel::Info, "Save: a commit cut short by the last run was finished (%zu files)", changes.size());
    return true;
}

void SaveCommit::Close()
{
    Settle();
    JournalFolder().clear();
}

const std::string& SaveCommit::GetFolder()
{
    return JournalFolder();
}

// Writes one line for each change, then the count. A rename of a.tmp over a followed by a removal
// of b gives the header, "R", a.tmp and a split by tabs, "D" and b, and last "end" and 2.
std::string SaveCommit::JournalText(const std::vector<Change>& changes)
{
    std::string text = std::string(kHeader) + "\n";
    for (const Change& change : changes)
    {
        if (change.temporary.empty())
            text += "D\t" + Relative(change.target) + "\n";
        else
            text += "R\t" + Relative(change.temporary) + "\t" + Relative(change.target) + "\n";
    }
    text += "end\t" + std::to_string(changes.size()) + "\n";
    return text;
}

// Accepts only a whole journal: the header first, known line kinds, and an "end" line whose count
// matches and after which nothing follows. A text cut at some point lacks that line or its line
// end and is refused, so half a commit is not replayed.
bool SaveCommit::ReadJournal(const std::string& text, std::vector<Change>& changes)
{
    changes.clear();
    size_t at = 0;
    bool ended = false;
    bool first = true;
    while (at < text.size())
    {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos || ended)
            return false;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (first)
        {
            if (line != kHeader)
                return false;
            first = false;
            continue;
        }
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            return false;
        const std::string kind = line.substr(0, tab);
        const std::string rest = line.substr(tab + 1);
        if (kind == "end")
        {
            size_t count = 0;
            // The number must fill the rest of the line: "2" passes after two changes, "2x" or an
            // empty text does not.
            const auto [stop, error] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
            if (error != std::errc() || stop != rest.data() + rest.size() || count != changes.size())
                return false;
            ended = true;
        }
        else if (kind == "D" && IsJournalPath(rest))
            changes.push_back(Change{std::string(), rest});
        else if (kind == "R")
        {
            const size_t second = rest.find('\t');
            if (second == std::string::npos)
                return false;
            Change change{rest.substr(0, second), rest.substr(second + 1)};
            if (!IsJournalPath(change.temporary) || !IsJournalPath(change.target))
                return false;
            changes.push_back(std::move(change));
        }
        else
            return false;
    }
    return ended;
}

// Makes the changes in order (a rename whose temporary file is gone was made
// before), then syncs each folder they touched.
bool SaveCommit::Apply(const std::vector<Change>& changes)
{
    bool applied = true;
    std::set<std::string> folders;
    for (const Change& change : changes)
    {
        // A file that is already gone counts as removed. Together with the skipped renames this
        // lets the same list be applied again after a crash halfway through. A failed change does
        // not stop the ones after it.
        if (change.temporary.empty())
        {
            if (::unlink(change.target.c_str()) != 0 && errno != ENOENT)
            {
                Say(LogLevel::Error, "Save: cannot remove %s: %s", change.target.c_str(), std::strerror(errno));
                applied = false;
            }
        }
        else if (Exists(change.temporary) && !RenameNow(change.temporary.c_str(), change.target.c_str()))
        {
            Say(LogLevel::Error, "Save: cannot move %s over %s: %s", change.temporary.c_str(), change.target.c_str(),
                std::strerror(errno));
            applied = false;
        }
        // SyncParentFolder syncs the folder that holds its path, so "/." is added to name the
        // folder itself. The set keeps a folder with many changed files from being synced more
        // than once.
        folders.insert(std::filesystem::path(change.target).parent_path().string() + "/.");
    }
    for (const std::string& folder : folders)
        SyncParentFolder(folder.c_str());
    return applied;
}

// --- Scopes

SaveCommit::SaveCommit()
{
    // Commits reach the disk in the order they were made.
    if (open == nullptr)
        Settle();
    if (open == nullptr)
        open = new Scope;
    // Nested objects share the one Scope, and only the Commit that brings depth back to zero
    // touches the journal.
    ++open->depth;
}

SaveCommit::SaveCommit(InBackground) : SaveCommit()
{
    // Only the outermost scope decides. A background scope inside a foreground one must not turn
    // it into a background commit, since the outer caller expects the final result from Commit.
    if (open->depth == 1)
        open->background = true;
}

SaveCommit::~SaveCommit()
{
    if (!done)
        Commit();
}

bool SaveCommit::IsOpen()
{
    return open != nullptr;
}

bool SaveCommit::Commit()
{
    if (done)
        return true;
    done = true;
    Scope& scope = *open;
    // An inner Commit only reports whether a failure has been noted so far; nothing has reached
    // the journal yet, and the outer scope can still fail.
    if (--scope.depth > 0)
        return scope.failure.empty();
    return CommitOutermost();
}

bool SaveCommit::CommitOutermost()
{
    // The scope closes first: a participant that saves while it hears the
    // outcome writes on its own.
    Scope* scope = open;
    open = nullptr;
    std::vector<Change> changes = std::move(scope->changes);
    std::vector<std::pair<const void*, Outcome>> participants = std::move(scope->participants);
    std::string failure = std::move(scope->failure);
    const bool background = scope->background;
    delete scope;

    // A commit without changes, or one that has already failed, has no work for a thread and takes
    // the direct way below, where its participants are told at once.
    if (background && failure.empty() && !changes.empty())
    {
        // The frame goes on; the writer thread makes the commit durable.
        inFlight = std::make_unique<Flight>();
        // The thread keeps this reference. Hear moves only the owning pointer, so the Flight keeps
        // its address until the thread is joined. The constructor settled any earlier flight
        // before this scope opened.
        Flight& flight = *inFlight;
        for (const Change& change : changes)
        {
            flight.files.insert(change.target);
            if (!change.temporary.empty())
                flight.files.insert(change.temporary);
        }
        flight.changes = std::move(changes);
        flight.participants = std::move(participants);
        flight.writer = std::thread([&flight] {
            keptLines = &flight.lines;
            flight.committed = MakeDurable(flight.changes, true, flight.failure);
            keptLines = nullptr;
            // The release pairs with the acquire in Poll, so whoever sees done set also sees the
            // results written before it.
            flight.done.store(true, std::memory_order_release);
        });
        // True here means only that the commit was handed over; the participants get the real
        // result later, from Hear.
        return true;
    }

    bool committed = failure.empty();
    if (committed && !changes.empty())
        committed = MakeDurable(changes, false, failure);
    else if (!committed)
        for (const Change& change : changes)
            if (!change.temporary.empty())
                ::unlink(change.temporary.c_str());
    if (!committed)
        PELVANE_LOG_ERROR("Save: nothing was saved (%s); the files before it stand", failure.c_str());
    // Participants are told of a failure as well, so that they can keep their data marked as
    // unsaved or try again.
    for (auto& [owner, outcome] : participants)
        outcome(committed);
    return committed;
}

// Makes the changes durable in a fixed order: the older journal, the temporary files, the new
// journal, the changes. Up to the journal's rename a failure drops the temporary files and leaves
// the old files in place; after it the result is true.
bool SaveCommit::MakeDurable(std::vector<Change>& changes, bool syncTemporaries, std::string& failure)
{
    // A commit that stands but was left unfinished is finished first: its
    // journal must not be written over.
    if (!Replay())
        failure = "an earlier commit could not be finished";
    // In the background the writers left their temporary files unsynced:
    // they reach the disk before the journal names them.
    for (size_t i = 0; failure.empty() && syncTemporaries && i < changes.size(); ++i)
    {
        const Change& change = changes[i];
        if (change.temporary.empty())
            continue;
        // If the journal reached the disk before this data, a crash could leave a commit that
        // renames incomplete files over good ones.
        const int fd = ::open(change.temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        const bool synced = fd >= 0 && SyncDescriptor(fd);
        if (!synced)
            failure = change.temporary + " cannot be synced: " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
    }
    bool committed = failure.empty();
    if (committed)
    {
        const std::string journal = JournalPath();
        const std::string temporary = journal + ".tmp";
        const std::string text = JournalText(changes);
        ::unlink(temporary.c_str());
        // O_EXCL refuses an existing file, which is why a leftover temporary journal is unlinked
        // just before.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        bool written = fd >= 0;
        if (written)
        {
            written = WriteAll(fd, text.data(), text.size()) && SyncDescriptor(fd);
            // close comes first in the expression so that the descriptor is released even after a
            // failed write.
            written = ::close(fd) == 0 && written;
        }
        // The point of truth: from this rename on, the commit stands.
        written = written && RenameNow(temporary.c_str(), journal.c_str()) && SyncParentFolder(journal.c_str());
        if (!written && Exists(journal))
            written = true; // renamed, but the folder's sync failed: it stands all the same
        if (!written)
        {
            failure = "the journal cannot be written: " + std::string(std::strerror(errno));
            ::unlink(temporary.c_str());
            committed = false;
        }
        else if (!Apply(changes))
            Say(LogLevel::Error, "Save: a commit stands but is not finished; the next start finishes it");
        else
        {
            ::unlink(journal.c_str());
            // The journal goes only after Apply has made its changes. Were it removed earlier, a
            // crash could leave some files new and others old, with no list to finish from. If
            // this removal itself is lost, the replay finds the temporary files gone and passes
            // over them.
            SyncParentFolder(journal.c_str());
        }
    }
    if (!committed)
        for (const Change& change : changes)
            if (!change.temporary.empty())
                ::unlink(change.temporary.c_str());
    // Also true when Apply could not finish: the journal still lists the changes, and the next
    // Replay makes them.
    return committed;
}

// --- The commit in flight

bool SaveCommit::IsInFlight()
{
    return inFlight != nullptr;
}

// Does not wait for a commit still being written, so it can be called regularly; participants hear
// the outcome inside this call.
void SaveCommit::Poll()
{
    if (inFlight != nullptr && inFlight->done.load(std::memory_order_acquire))
        Hear();
}

void SaveCommit::Settle()
{
    // A participant that hears the outcome may commit again (never in the
    // background): the loop ends with nothing in flight.
    while (inFlight != nullptr)
        Hear();
}

void SaveCommit::Hear()
{
    // inFlight is emptied before the outcomes run, so a participant that opens a new SaveCommit
    // finds nothing to settle and does not enter Hear for this flight again.
    std::unique_ptr<Flight> flight = std::move(inFlight);
    if (flight->writer.joinable())
        flight->writer.join();
    for (const auto& [level, line] : flight->lines)
        Log(level, "%s", line.c_str());
    if (!flight->committed)
        PELVANE_LOG_ERROR("Save: nothing was saved (%s); the files before it stand", flight->failure.c_str());
    for (auto& [owner, outcome] : flight->participants)
        outcome(flight->committed);
}

// Waits until the writer thread has finished with path, when the commit in flight touches it;
// other files cause no wait. The outcome is not told here: inFlight stays set for Poll or Settle,
// and Hear sees that the thread is already joined.
void SaveCommit::WaitForFile(const char* path)
{
    if (inFlight == nullptr || path == nullptr || !inFlight->writer.joinable())
        return;
    const std::string relative = Relative(path);
    if (!relative.empty() && inFlight->files.count(JournalFolder() + "/" + relative) != 0)
        inFlight->writer.join();
}

// True when the rename of target will wait for a background commit, in which case MakeDurable
// syncs the temporary file and its writer need not.
bool SaveCommit::Defers(const std::string& target)
{
    return open != nullptr && open->background && !Relative(target).empty();
}

// --- Writers and participants

bool SaveCommit::Rename(const std::string& temporary, const std::string& target, std::string& why)
{
    // Both paths must lie below the folder, because the journal can name only such files.
    if (open == nullptr || Relative(target).empty() || Relative(temporary).empty())
    {
        if (!RenameNow(temporary.c_str(), target.c_str()))
        {
            why = std::strerror(errno);
            return false;
        }
        SyncParentFolder(target.c_str());
        return true;
    }
    Scope& scope = *open;
    const std::string absoluteTemporary = JournalFolder() + "/" + Relative(temporary);
    const std::string absoluteTarget = JournalFolder() + "/" + Relative(target);
    for (Change& change : scope.changes)
    {
        // A target appears once in a commit, and the last change wins: saving the same file twice
        // keeps one entry with the second temporary file, and a save after a Remove turns the
        // removal into a rename.
        if (change.target == absoluteTarget)
        {
            // A writer may use the same temporary name again; unlinking it then would delete the
            // new content.
            if (!change.temporary.empty() && change.temporary != absoluteTemporary)
                ::unlink(change.temporary.c_str());
            change.temporary = absoluteTemporary;
            return true;
        }
    }
    scope.changes.push_back(Change{absoluteTemporary, absoluteTarget});
    return true;
}

bool SaveCommit::Remove(const std::string& target)
{
    if (open == nullptr || Relative(target).empty())
    {
        if (::unlink(target.c_str()) != 0 && errno != ENOENT)
            return false;
        SyncParentFolder(target.c_str());
        return true;
    }
    Scope& scope = *open;
    const std::string absoluteTarget = JournalFolder() + "/" + Relative(target);
    for (Change& change : scope.changes)
    {
        if (change.target == absoluteTarget)
        {
            if (!change.temporary.empty())
                ::unlink(change.temporary.c_str());
            // An empty temporary turns the earlier rename into a removal; the file just unlinked
            // must no longer be named.
            change.temporary.clear();
            return true;
        }
    }
    scope.changes.push_back(Change{std::string(), absoluteTarget});
    return true;
}

void SaveCommit::Fail(const std::string& why)
{
    // The first reason is kept, as later failures often follow from it. Without an open scope the
    // call does nothing.
    if (open != nullptr && open->failure.empty())
        open->failure = why;
}

void SaveCommit::Join(const void* owner, Outcome outcome)
{
    if (open == nullptr)
        return;
    // An owner is told once for each commit, however often it saves; the outcome from its first
    // Join is the one kept.
    for (const auto& participant : open->participants)
        if (participant.first == owner)
            return;
    open->participants.emplace_back(owner, std::move(outcome));
}

void SaveCommit::JoinInFlight(const void* owner, Outcome outcome)
{
    // With nothing in flight there is nothing to wait for, so the outcome is called with true
    // before this returns.
    if (inFlight == nullptr)
    {
        outcome(true);
        return;
    }
    for (const auto& participant : inFlight->participants)
        if (participant.first == owner)
            return;
    inFlight->participants.emplace_back(owner, std::move(outcome));
}

// Takes owner out of both the open scope and the commit in flight, so that neither calls its
// outcome later; an owner that goes away before the outcome is told must call this. The changes it
// handed in stay in the commit.
void SaveCommit::Leave(const void* owner)
{
    for (auto* participants : {open != nullptr ? &open->participants : nullptr,
                               inFlight != nullptr ? &inFlight->participants : nullptr})
    {
        if (participants == nullptr)
            continue;
        for (auto it = participants->begin(); it != participants->end(); ++it)
            if (it->first == owner)
            {
                participants->erase(it);
                break;
            }
    }
}

} // namespace Pelvane
