/*
 * Answers questions about a device from its model identifier and, for Retina, the display's
 * density. The display name comes from a table, and the groups are fixed lists searched by
 * IsOneOf. The half-frame, display-link and fast answers all derive from IsFirstGeneration, so a
 * change to that list changes all three. No state is kept.
 */
#include "Core/Shell/UIDeviceHardware.h"

#include <cstring>
#include <initializer_list>

namespace Pelvane
{

namespace UIDeviceHardware
{

namespace
{

struct Model
{
    const char* identifier;
    const char* name;
};

// The first matching row wins.
constexpr Model Models[] = {
    {"iPhone1,1", "iPhone 1G"},     {"iPhone1,2", "iPhone 3G"},     {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4"},      {"iPhone3,3", "iPhone 4"},      {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5"},      {"iPhone5,2", "iPhone 5"},      {"iPod1,1", "iPod Touch 1G"},
    {"iPod2,1", "iPod Touch 2G"},   {"iPod3,1", "iPod Touch 3G"},   {"iPod4,1", "iPod Touch 4G"},
    {"iPad1,1", "iPad"},            {"iPad2,1", "iPad 2"},          {"iPad2,2", "iPad 2"},
    {"iPad2,3", "iPad 2"},          {"iPad2,4", "iPad 2"},          {"iPad3,1", "iPad 3"},
    {"iPad3,2", "iPad 3"},          {"iPad3,3", "iPad 3"},          {"iPad2,5", "iPad Mini"},
    {"iPad2,6", "iPad Mini"},       {"iPad2,7", "iPad Mini"},       {"i386", "iPhone Simulator"},
    {"x86_64", "iPhone Simulator"},
};

bool IsOneOf(const char* identifier, std::initializer_list<const char*> group)
{
    // Null belongs to no group, so a missing identifier counts as fast and able to use the display
    // link.
    if (identifier == nullptr)
        return false;
    for (const char* member : group)
    {
        if (strcmp(identifier, member) == 0)
            return true;
    }
    return false;
}

} // namespace

const char* GetPlatformString(const char* identifier)
{
    if (identifier == nullptr)
        return "";
    for (const Model& model : Models)
    {
        if (strcmp(identifier, model.identifier) == 0)
            return model.name;
    }
    // This is the caller's own pointer, valid only as long as the identifier is; the table's names
    // live for the whole program.
    return identifier;
}

bool IsFirstGeneration(const char* identifier)
{
    return IsOneOf(identifier, {"iPhone1,1", "iPhone1,2", "iPod1,1"});
}

bool GetHalfFrames(const char* identifier)
{
    return IsFirstGeneration(identifier);
}

bool GetCanUseDisplayLink(const char* identifier)
{
    return !IsFirstGeneration(identifier);
}

bool GetFastHardware(const char* identifier)
{
    // "iPod2,1" is slow without being first generation, so it still renders at full frames.
    return !IsFirstGeneration(identifier) && !IsOneOf(identifier, {"iPod2,1"});
}

bool IsSimulator(const char* identifier)
{
    return IsOneOf(identifier, {"i386", "x86_64"});
}

bool IsRetina(const char* identifier, bool highDensityDisplay)
{
    if (identifier == nullptr)
        return false;
    bool candidate = !IsOneOf(identifier, {"iPhone1,1", "iPhone1,2", "iPhone2,1", "iPod1,1", "iPod2,1", "iPod3,1"});
    if (IsSimulator(identifier))
        candidate = true;
    // The substring "iPad2" covers the iPad 2 and the iPad Mini at once: "iPad2,5" fails here even
    // on a dense display, while "iPad3,1" passes.
    return candidate && highDensityDisplay && strstr(identifier, "iPad1") == nullptr &&
           strstr(identifier, "iPad2") == nullptr;
}

} // namespace UIDeviceHardware

} // namespace Pelvane
