/*
 * Keeps the menus' live list sources in one registry and fills their swipe lists page by page.
 * CreateDataSource picks a maker from a table by type name, and AddDataSource enters the result in
 * the registry and then in the task list. From there OnStart and Update both lead to Refresh,
 * which does its work only when the source is unfilled, changed or asked to refill. Destroying
 * goes the other way: out of the task list first, then deletion, where the destructor clears the
 * registry entry.
 */
#include "Game/Menus/Lists/ListDataSource.h"

#include "Game/Menus/Merch/LorrikCartDataSource.h"
#include "Game/Menus/Merch/ParvelleDataSource.h"
#include "Game/Menus/Merch/ToyStoreBasketDataSource.h"
#include "Game/Menus/Merch/ToyStoreOffersDataSource.h"
#include "Game/Menus/Results/LeaderboardDataSource.h"
#include "Game/Menus/Shop/ItemListDataSource.h"
#include "Game/Menus/Shop/PackDataSource.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <vector>

using Pelvane::AsciiString;

namespace
{

// The live sources in creation order; owned.
std::vector<ListDataSource*>& Registry()
{
    // Built on the first call, so a caller that runs during static initialisation still finds a
    // constructed vector.
    static std::vector<ListDataSource*> sources;
    return sources;
}

using MakeSource = ListDataSource* (*)(const AsciiString& name, const AsciiString& listPath,
                                       const AsciiString& extra);

// Fits sources with a two-argument constructor to the common MakeSource signature; extra is
// dropped. Types that need extra use a lambda in the table instead.
template <typename Source>
ListDataSource* Make(const AsciiString& name, const AsciiString& listPath, const AsciiString&)
{
    return new Source(name, listPath);
}

// One row of the table that CreateDataSource searches from the top; a new source type becomes
// available to it by adding a row.
struct SourceType
{
    const char* name;
    MakeSource make;
};

// The types the screens name in "LinkDataSource".
const SourceType kSourceTypes[] = {
    {ItemListDataSource::kTypeName, &Make<ItemListDataSource>},
    {StarfruitPackDataSource::kTypeName, &Make<StarfruitPackDataSource>},
    {BombPackDataSource::kTypeName, &Make<BombPackDataSource>},
    {PeachPackDataSource::kTypeName, &Make<PeachPackDataSource>},
    {StrawberryPackDataSource::kTypeName, &Make<StrawberryPackDataSource>},
    {LorrikCartDataSource::kTypeName,
     [](const AsciiString& name, const AsciiString& listPath, const AsciiString& extra) -> ListDataSource* {
         return new LorrikCartDataSource(name, listPath, extra);
     }},
    // The merchandise store's list, deal board and basket.
    {ParvelleDataSource::kTypeName, &Make<ParvelleDataSource>},
    {ToyStoreOffersDataSource::kTypeName, &Make<ToyStoreOffersDataSource>},
    {ToyStoreBasketDataSource::kTypeName, &Make<ToyStoreBasketDataSource>},
    // The results info box's leaderboard list; extra names its period.
    {LeaderboardDataSource::kTypeName,
     [](const AsciiString& name, const AsciiString& listPath, const AsciiString& extra) -> ListDataSource* {
         return new LeaderboardDataSource(name, listPath, extra);
     }},
};

} // namespace

// ---- The source --------------------------------------------------------------

ListDataSource::ListDataSource(const AsciiString& name, const AsciiString& listPath) : name(name), listPath(listPath)
{
}

// Taking itself out here keeps the registry free of dangling pointers whoever deletes the source.
// A source that was never added is simply not found.
ListDataSource::~ListDataSource()
{
    std::vector<ListDataSource*>& sources = Registry();
    const auto self = std::find(sources.begin(), sources.end(), this);
    if (self != sources.end())
        sources.erase(self);
}

void ListDataSource::OnStart()
{
    Refresh();
}

bool ListDataSource::Update(float)
{
    // The answer is ignored on purpose of the polling: a source whose data or list is not there
    // yet tries again at the next Update.
    Refresh();
    return true;
}

KestUI::ComponentSwipie* ListDataSource::FindList() const
{
    KestUI::Component* found = KestUI::UIManager::GetInstance().FindComponent(listPath.CStr());
    // The type check must come before the static_cast below, since the path may name a component
    // of another kind.
    if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentSwipie))
        return nullptr;
    return static_cast<KestUI::ComponentSwipie*>(found);
}

void ListDataSource::PutCurrentPageToVars(const AsciiString& argument)
{
    if (KestUI::ComponentSwipie* list = FindList())
        PutPageToVars(list->GetCurrentPage(), argument);
}

// Fills the one page directly, without asking IsReady or HasChanged and without touching filled or
// refreshRequested, so a pending full refresh still happens.
void ListDataSource::RefreshSelectedPage()
{
    KestUI::ComponentSwipie* list = FindList();
    if (list == nullptr)
        return;
    const int32_t index = list->GetCurrentPage();
    if (KestUI::Component* page = list->GetPage(index))
        FillPage(page, index);
}

int32_t ListDataSource::Refresh()
{
    // HasChanged is asked only once the source is filled. An override therefore cannot count on
    // being called at every Refresh.
    if (filled && !HasChanged() && !refreshRequested)
        return 0;
    const int32_t ready = IsReady();
    // The early returns here and below leave both flags as they are, so the work stays due and is
    // tried again later.
    if (ready != 1)
        return ready;
    KestUI::ComponentSwipie* list = FindList();
    if (list == nullptr)
        return 0;
    // A negative count is treated as an empty list: -1 gives 0 pages and the loop does not run.
    const int32_t count = std::max(GetCount(), 0);
    // The page count is set before the loop so that GetPage is asked for pages of the new count; a
    // page it still answers null for is skipped.
    list->SetNumPages(count);
    for (int32_t i = 0; i < count; ++i)
    {
        if (KestUI::Component* page = list->GetPage(i))
            FillPage(page, i);
    }
    // Set even when count is 0, so an empty list counts as filled and is not rebuilt until
    // HasChanged or RequestRefresh calls for it.
    filled = true;
    refreshRequested = false;
    return 1;
}

// ---- The registry ------------------------------------------------------------

ListDataSource* CreateDataSource(const AsciiString& name, const AsciiString& listPath, const AsciiString& typeName,
                                 const AsciiString& extra)
{
    for (const SourceType& type : kSourceTypes)
    {
        if (typeName != type.name)
            continue;
        // Only the matching row's maker runs, so an unknown type name allocates nothing and ends
        // in the null below.
        return AddDataSource(type.make(name, listPath, extra));
    }
    return nullptr;
}

ListDataSource* AddDataSource(ListDataSource* source)
{
    // Registered before the task list starts the source, so that code run by its first fill can
    // already find it by name. From here the registry owns the pointer.
    Registry().push_back(source);
    return TaskList::GetInstance().Add(source);
}

ListDataSource* FindDataSource(const AsciiString& name)
{
    // Names are not checked for uniqueness when sources are added. With two of the same name the
    // older one answers, and the newer is reached only after the older is destroyed.
    for (ListDataSource* source : Registry())
    {
        if (source->GetName() == name)
            return source;
    }
    return nullptr;
}

void DestroyDataSource(const AsciiString& name)
{
    ListDataSource* source = FindDataSource(name);
    if (source == nullptr)
        return;
    // The task list must let go of the source before the delete, or it would keep a pointer to
    // freed memory.
    TaskList::GetInstance().Remove(source);
    // The destructor takes the source out of the registry.
    delete source;
}

void DestroyAllDataSources()
{
    std::vector<ListDataSource*>& sources = Registry();
    // The loop ends because each delete shortens the registry through the destructor. Taking the
    // front anew each time avoids iterators that the erase would invalidate.
    while (!sources.empty())
    {
        ListDataSource* source = sources.front();
        TaskList::GetInstance().Remove(source);
        delete source;
    }
}

void PutDataSourcePageToVars(const AsciiString& name, const AsciiString& argument)
{
    if (ListDataSource* source = FindDataSource(name))
        source->PutCurrentPageToVars(argument);
}

void RefreshDataSourceSelectedPage(const AsciiString& name)
{
    if (ListDataSource* source = FindDataSource(name))
        source->RefreshSelectedPage();
}

// The size is read again on every pass, so a source appended during a reload is reloaded too
// before the loop ends.
void ReloadAllDataSources()
{
    std::vector<ListDataSource*>& sources = Registry();
    // By index: a reload may end in a script that links another source.
    for (size_t i = 0; i < sources.size(); ++i)
        sources[i]->Reload();
}

size_t GetDataSourceCount()
{
    return Registry().size();
}
