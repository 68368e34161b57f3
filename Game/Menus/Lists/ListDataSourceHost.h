// What the list data sources need of the game application above them: the
// game's text tables and the launch parameters of the last opening through a
// link or a push.
//
// The menus sit below the application and never include it; the
// application installs its object with SetListDataSourceHost (null puts the
// default back). The default reads the UI manager's default string table and
// knows no launch parameters (every key reads empty, writes are dropped).
// Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <string>

class ListDataSourceHost
{
public:
    virtual ~ListDataSourceHost() = default;

    // The text of the key from the first text table that holds it; null
    // when none does.
    virtual const char* FindText(const char* key);
    // The text of the numbered entry of the game's first text table; null
    // when there is none.
    virtual const char* GetTextByNumber(int32_t number);
    // The text of the key with every "{0}" replaced by argument (a missing
    // key reads as the tables' not-found text).
    virtual std::string FormatText(const char* key, const char* argument);

    // The value of the launch parameter; empty when there is none.
    virtual Pelvane::AsciiString GetLaunchParam(const char* key);
    // Replaces the value of the launch parameter, or adds it.
    virtual void SetLaunchParam(const char* key, const char* value);
};

ListDataSourceHost& GetListDataSourceHost();
void SetListDataSourceHost(ListDataSourceHost* host);

