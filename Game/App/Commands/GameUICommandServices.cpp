/*
 * Supplies the default behaviour behind the game's UI commands and picks which object answers
 * them. Most default services write their call into one shared record and then pass it to a free
 * function, the music task or the menu button; the two screen helpers pass it on unrecorded.
 * Commands handled by name enter at the top of a linked chain of handlers and may be passed down
 * it until the default handler records them. Two pointers hold the installed services and the top
 * of the chain, and null in either selects the built-in default.
 */
#include "Game/App/Commands/GameUICommandServices.h"

#include "Game/App/Components/ComponentKVMenuButton.h"
#include "Game/App/Flow/GameScreens.h"
#include "Game/Menus/Lists/ListDataSource.h"
#include "Game/Session/Sound/MusicTask.h"
#include "Services/Framework/Event.h"
#include "UI/ComponentBase/Component.h"

using Pelvane::AsciiString;

// ---- The record ----------------------------------------------------------------

void GameCallRecord::Add(const char* name, const std::vector<AsciiString>& arguments)
{
    // Builds the line piece by piece: a name with arguments "a" and "b" becomes "Name(a, b)", and
    // one without arguments becomes "Name()".
    std::string line(name);
    line += '(';
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (i != 0)
        {
            line += ", ";
        }
        line += arguments[i].CStr();
    }
    line += ')';
    // The oldest line goes before the new one is added, so the record never holds more than 256:
    // the 257th call pushes out the first.
    if (calls.size() == kMaxCalls)
    {
        calls.pop_front();
    }
    calls.push_back(std::move(line));
}

GameCallRecord& GetGameCallRecord()
{
    // Built on first use, so a call made early in the program's start still finds a finished
    // record.
    static GameCallRecord record;
    return record;
}

namespace
{

void Record(const char* name, std::initializer_list<AsciiString> arguments)
{
    GetGameCallRecord().Add(name, std::vector<AsciiString>(arguments));
}

// The defaults are plain objects beside the pointers, so resetting a pointer to null is enough to
// return to them.
GameUICommandServices defaultServices;
GameUICommandServices* installedServices = nullptr;

GameCommandHandler defaultHandler;
GameCommandHandler* installedHandler = nullptr;

} // namespace

// ---- The simple commands' services ---------------------------------------------

void GameUICommandServices::PlayMusicTrack(const AsciiString& name)
{
    // Recorded before the music task is looked up, so the call shows in the record even when there
    // is no task to play it.
    Record("PlayMusicTrack", {name});
    if (MusicTask* music = GetMusicTask())
        music->PlayTrack(name.CStr());
}

void GameUICommandServices::StopMenuMusic()
{
    Record("StopMenuMusic", {});
    if (MusicTask* music = GetMusicTask())
        music->Stop();
}

void GameUICommandServices::CreateDataSource(const AsciiString& name, const AsciiString& listPath,
                                             const AsciiString& typeName, const AsciiString& extra)
{
    // In the call below, the leading :: selects the free function. Without it the name would mean
    // this member, which takes the same arguments, and the call would recurse without end. The
    // other forwarding methods with a namesake need it too.
    Record("CreateDataSource", {name, listPath, typeName, extra});
    ::CreateDataSource(name, listPath, typeName, extra);
}

void GameUICommandServices::DestroyDataSource(const AsciiString& name)
{
    Record("DestroyDataSource", {name});
    ::DestroyDataSource(name);
}

void GameUICommandServices::PutDataSourcePageToVars(const AsciiString& name, const AsciiString& prefix)
{
    Record("PutDataSourcePageToVars", {name, prefix});
    ::PutDataSourcePageToVars(name, prefix);
}

void GameUICommandServices::RefreshDataSourceSelectedPage(const AsciiString& name)
{
    Record("RefreshDataSourceSelectedPage", {name});
    ::RefreshDataSourceSelectedPage(name);
}

void GameUICommandServices::SelectPageAfterAnimation(const AsciiString& listPath, int32_t page,
                                                     const AsciiString& animation)
{
    // The record takes only texts, so the page number is turned into one first. This default
    // records the request and selects no page itself.
    AsciiString pageText;
    pageText.AppendInt(page);
    Record("SelectPageAfterAnimation", {listPath, pageText, animation});
}

void GameUICommandServices::SendAnalyticEvent(const AsciiString& name)
{
    Record("SendAnalyticEvent", {name});
    Pelvane::Event(name.CStr()).Send();
}

void GameUICommandServices::ShowMenuButtonHand(KestUI::Component* owner)
{
    // A null owner is recorded as an empty text. The cast below also turns null into null, so no
    // further check is needed.
    Record("ShowMenuButtonHand", {owner != nullptr ? owner->GetFullPath() : AsciiString()});
    if (auto* button = dynamic_cast<ComponentKVMenuButton*>(owner))
    {
        button->ShowHand();
    }
}

KestUI::Component* GameUICommandServices::FindOrLoadScreen(const AsciiString& path, bool keepEnabled)
{
    return ::FindOrLoadScreen(path.CStr(), keepEnabled);
}

void GameUICommandServices::PreloadScreen(const AsciiString& name)
{
    ::PreloadScreen(name.CStr());
}

GameUICommandServices& GetGameUICommandServices()
{
    return installedServices != nullptr ? *installedServices : defaultServices;
}

void SetGameUICommandServices(GameUICommandServices* services)
{
    installedServices = services;
}

// ---- The commands of the other families ----------------------------------------

KestUI::UICommandResult GameCommandHandler::Execute(const AsciiString& command, KestUI::Component*,
                                                    const std::vector<AsciiString>& arguments)
{
    GetGameCallRecord().Add(command.CStr(), arguments);
    // The one condition among these commands answers skip; every other name lets the script go on.
    return command == "IfItemPurchased" ? KestUI::UICommandResultSkip : KestUI::UICommandResultContinue;
}

GameCommandHandler& GetGameCommandHandler()
{
    return installedHandler != nullptr ? *installedHandler : defaultHandler;
}

void SetGameCommandHandler(GameCommandHandler* handler)
{
    installedHandler = handler;
}

KestUI::UICommandResult GameCommandHandler::PassOn(const AsciiString& command, KestUI::Component* owner,
                                                   const std::vector<AsciiString>& arguments)
{
    // Starts from this handler's own link and not from the top of the chain, which would lead back
    // to this handler and never end.
    return (below != nullptr ? *below : defaultHandler).Execute(command, owner, arguments);
}

bool InstallGameCommandHandler(GameCommandHandler& handler)
{
    // The whole chain is searched, not just its top, because linking a handler in twice would turn
    // the chain into a loop.
    for (GameCommandHandler* at = installedHandler; at != nullptr; at = at->below)
    {
        if (at == &handler)
            return false;
    }
    // The old top must be saved in the handler before the top is replaced; the other way round the
    // handler would point to itself.
    handler.below = installedHandler;
    installedHandler = &handler;
    return true;
}

bool RemoveGameCommandHandler(GameCommandHandler& handler)
{
    // Walks over the links themselves rather than the handlers, so the top needs no special case.
    // With a chain of first, second, third, removing the second writes the third into the first's
    // link, and removing the first writes the second into installedHandler.
    for (GameCommandHandler** link = &installedHandler; *link != nullptr; link = &(*link)->below)
    {
        if (*link == &handler)
        {
            *link = handler.below;
            // Cleared only after the link above has taken its value. The removed handler would now
            // pass on to the default, and it can be installed again.
            handler.below = nullptr;
            return true;
        }
    }
    return false;
}
