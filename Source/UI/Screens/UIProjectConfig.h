// The UI project configuration: the folders of screens and component
// definitions, the SKU table, named layers, fonts, string tables with the
// mapping of device languages to their files, named colours and two 2-D
// renderer settings. Built with the defaults below; the project file reader
// fills it, and the UI manager keeps a copy for its lifetime.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Strings/AsciiString.h"
#include "UI/Definitions/SkuRecord.h"

#include <cstdint>
#include <map>
#include <vector>

namespace KestUI
{

struct UIProjectConfig
{
    Pelvane::AsciiString projectName;
    Pelvane::AsciiString rootPath = "UI";
    Pelvane::AsciiString primarySkuName = "~base";
    // Keyed by exact name; the UI manager numbers the records in this order.
    std::map<Pelvane::AsciiString, SkuRecord> skuTable;
    int32_t workspaceWidth = 480;
    int32_t workspaceHeight = 320;
    bool createsSimple2D = true;
    bool loadsDefaultTextures = true;
    Pelvane::AsciiString defaultTexture = "textures/kestui/kudefault.tex";
    Pelvane::AsciiString defaultBoxTexture = "textures/kestui/kudefaultbox.tex";
    std::map<Pelvane::AsciiString, int32_t> layerTable;
    int32_t defaultLayer = -1;
    Pelvane::AsciiString defaultFont;
    std::vector<Pelvane::AsciiString> fonts;
    Pelvane::AsciiString stringTableRootPath = "stringtables";
    Pelvane::AsciiString defaultStringTable;
    std::vector<Pelvane::AsciiString> stringTables;
    Pelvane::AsciiString defaultLanguageSuffix = "English";
    // Device language code → language suffix, codes compared exactly.
    std::map<Pelvane::AsciiString, Pelvane::AsciiString> languageTable;
    Pelvane::AsciiString defaultDeviceLanguage = "en";
    std::map<Pelvane::AsciiString, Pelvane::Colour> colourTable;
    uint32_t simple2DGlobalTransformIndex = 0;
};

} // namespace KestUI
