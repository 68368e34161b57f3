// The pack screens' sources: the starfruit packs of "iapScreen" and the
// power-up packs of "bombScreen", "peachScreen" and "strawberryScreen".
//
// A pack source fills a fixed row of pack frames rather than a swipe list:
// it answers one page, fills none, and instead writes each pack's title,
// quantity, cost and offer text into the frames
// "<screen>.IAPScreen.backing.packFrames.packFrame1" onwards and plays the
// pack's animation on each. The frames are filled once after each load (the
// shown flag); a missing frame or text is skipped.
//
// The four sources are one class over a row of kPackTables: the starfruit
// source takes the products of category "30000" whose id lies in 30001-30005
// (at most five), each power-up source the products of its three fixed ids
// (at most three, catalogue order, a repeated id taken again). A power-up
// source also writes each pack's whole-number cost into its cost variable
// ("bombPack1Cost" ...) and sends "consumablePopUp" for its first pack.
//
// The products stay the catalogue's: an entry points at the catalogue's
// record, whose address never moves. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Menus/Lists/ListDataSource.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{
class StoreProduct;
}

struct PackEntry
{
    int32_t quantity = 0;
    Pelvane::AsciiString costText;
    Pelvane::StoreProduct* product = nullptr;
    Pelvane::AsciiString animation{"setDefault"};
    Pelvane::AsciiString offerText;
};

// What tells one pack screen from another.
struct PackTable
{
    const char* typeName;
    // Products of this category that AcceptsProduct takes; null for a
    // source of fixed ids.
    const char* categoryId;
    // The fixed ids and, in the same order, their cost variables; null for
    // the starfruit source.
    const char* ids[3];
    const char* costVariables[3];
    int32_t mostPacks;
    const char* framePrefix;
    // Put before the quantity ("x3"); empty for a plain number.
    const char* quantityPrefix;
};

class PackDataSource : public ListDataSource
{
public:
    static constexpr int32_t kPackTitleText = 192;

    PackDataSource(const Pelvane::AsciiString& name, const Pelvane::AsciiString& listPath, const PackTable& table);

    // LoadPacks.
    void OnStart() override;
    // The shown flag cleared, then LoadPacks.
    void Reload() override;
    int32_t GetCount() override { return 1; }
    int32_t IsReady() override { return 1; }
    void FillPage(KestUI::Component*, int32_t) override {}
    void PutPageToVars(int32_t, const Pelvane::AsciiString&) override {}
    // Fills the pack frames while the shown flag is clear, then sets it;
    // 1 when it filled them.
    int32_t Refresh() override;

    // True for a catalogue id whose whole-number value lies in 30001-30005.
    virtual bool AcceptsProduct(const Pelvane::StoreProduct& product) const;

    // Empties the entries and takes the source's products from the
    // catalogue, then Refresh.
    void LoadPacks();

    const PackTable& GetTable() const { return table; }
    const std::vector<PackEntry>& GetEntries() const { return entries; }
    bool IsShown() const { return shown; }

private:
    bool Takes(const Pelvane::StoreProduct& product, int32_t& idIndex) const;
    void ReadCustomJson(const Pelvane::StoreProduct& product, PackEntry& entry) const;

    const PackTable& table;
    std::vector<PackEntry> entries;
    bool shown = false;
};

// The rows of the four sources, in the order of the classes below.
extern const PackTable kPackTables[4];

class StarfruitPackDataSource : public PackDataSource
{
public:
    static constexpr const char* kTypeName = "Starfruit";
    StarfruitPackDataSource(const Pelvane::AsciiString& name, const Pelvane::AsciiString& listPath)
        : PackDataSource(name, listPath, kPackTables[0])
    {
    }
};

class BombPackDataSource : public PackDataSource
{
public:
    static constexpr const char* kTypeName = "Bombs";
    BombPackDataSource(const Pelvane::AsciiString& name, const Pelvane::AsciiString& listPath)
        : PackDataSource(name, listPath, kPackTables[1])
    {
    }
};

class PeachPackDataSource : public PackDataSource
{
public:
    static constexpr const char* kTypeName = "Peaches";
    PeachPackDataSource(const Pelvane::AsciiString& name, const Pelvane::AsciiString& listPath)
        : PackDataSource(name, listPath, kPackTables[2])
    {
    }
};

class StrawberryPackDataSource : public PackDataSource
{
public:
    static constexpr const char* kTypeName = "Strawberries";
    StrawberryPackDataSource(const Pelvane::AsciiString& name, const Pelvane::AsciiString& listPath)
        : PackDataSource(name, listPath, kPackTables[3])
    {
    }
};

// The pack screens' registered variables, published when the program starts
// and kept until it ends: the nine cost variables (int, 0) by table row 1-3
// and pack, and "iapPurchaseFailReason" (text, empty), which the starfruit
// screen shows after a failed purchase.
struct PackVariables
{
    Pelvane::RegisteredVarHandle<int> costs[3][3];
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> failReason;
};
// Publishes them on the first call; the same record afterwards.
PackVariables& RegisterPackVariables();
