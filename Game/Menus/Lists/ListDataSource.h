// The model behind a paged swipe list of the menus: a task that knows how
// many entries there are, fills one page of the list per entry, and copies
// the entry the player looks at into the registered variables the screen's
// texts and buttons are bound to.
//
// Screens create, find, refresh and destroy sources by name through their
// command scripts ("LinkDataSource", "UnlinkDataSource",
// "DataSourcePutCurrentPageToVars", "DataSourceRefreshSelectedPage"). The
// live sources sit in one registry in creation order, which owns them; a
// source is in the game's task list while it lives and never leaves it by
// itself (its Update always answers true). A source deleted by anyone else
// (the task list's DeleteAll) leaves the registry as it goes.
//
// The source holds the dotted path of its ComponentSwipie, never a pointer
// to it: the list is looked up each time it is needed, and a missing list
// leaves the source unfilled until a later frame finds it. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>

namespace KestUI
{
class Component;
class ComponentSwipie;
} // namespace KestUI

class ListDataSource : public Task
{
public:
    ListDataSource(const Pelvane::AsciiString& name, const Pelvane::AsciiString& listPath);
    ~ListDataSource() override;

    // Both Refresh; Update keeps the source in the task list.
    void OnStart() override;
    bool Update(float dt) override;

    // PutPageToVars with the list's current page ("currentPage", following
    // its binding) and the argument; nothing without the list.
    virtual void PutCurrentPageToVars(const Pelvane::AsciiString& argument);
    // FillPage of the list's current page; nothing without the list or page.
    virtual void RefreshSelectedPage();
    // Sources whose data changes override it (most call RequestRefresh).
    virtual void Reload() {}
    // The number of entries, one page each.
    virtual int32_t GetCount() = 0;
    // 1 when the data is available.
    virtual int32_t IsReady() = 0;
    virtual void FillPage(KestUI::Component* page, int32_t index) = 0;
    // Writes the entry at index into the screen's registered variables.
    virtual void PutPageToVars(int32_t index, const Pelvane::AsciiString& argument) = 0;
    virtual bool HasChanged() { return false; }
    // Fills every page when the source was never filled, reports a change
    // or was asked to: the list gets one page per entry, then each page is
    // filled. 1 when it filled the list; 0 when nothing was to be done or
    // the list is missing; IsReady's answer when that is not 1.
    virtual int32_t Refresh();

    // The next Update refills the whole list.
    void RequestRefresh() { refreshRequested = true; }

    const Pelvane::AsciiString& GetName() const { return name; }
    const Pelvane::AsciiString& GetListPath() const { return listPath; }
    bool IsFilled() const { return filled; }
    bool IsRefreshRequested() const { return refreshRequested; }

    // The swipe list at the list path, or null (missing, or no swipe list).
    KestUI::ComponentSwipie* FindList() const;

private:
    Pelvane::AsciiString name;
    Pelvane::AsciiString listPath;
    bool filled = false;
    bool refreshRequested = false;
};

// Appends a made source to the registry and to the task list, which starts
// it; answers it.
ListDataSource* AddDataSource(ListDataSource* source);
// Creates the source of the type name (compared exactly): adds it to the
// registry and the task list (which starts it, filling its list when it can)
// and answers it. Null for a type name no source has. extra is the type's
// own argument (the gift cart's page).
ListDataSource* CreateDataSource(const Pelvane::AsciiString& name, const Pelvane::AsciiString& listPath,
                                 const Pelvane::AsciiString& typeName, const Pelvane::AsciiString& extra);
// The first source of that name in creation order, or null.
ListDataSource* FindDataSource(const Pelvane::AsciiString& name);
// The source of that name out of the task list and the registry, deleted;
// nothing when there is none.
void DestroyDataSource(const Pelvane::AsciiString& name);
// Every source, first to last, as DestroyDataSource.
void DestroyAllDataSources();
// PutCurrentPageToVars of the named source; nothing when there is none.
void PutDataSourcePageToVars(const Pelvane::AsciiString& name, const Pelvane::AsciiString& argument);
// RefreshSelectedPage of the named source; nothing when there is none.
void RefreshDataSourceSelectedPage(const Pelvane::AsciiString& name);
// Reload of every source in creation order (after the player signed in).
void ReloadAllDataSources();
// How many sources live.
size_t GetDataSourceCount();
