// Reading the UI project file: the XML file that names the folder of the
// UI's screens and component definitions, the device variants (SKUs) with
// their fallbacks, the named draw layers, the fonts, the string tables and
// how device languages map onto them, named colours and two settings of the
// 2-D batcher.
//
// The root element may have any name; its children are sections, matched
// without regard to ASCII case, read in document order, each as often as it
// appears. Unknown elements are skipped. Decimal numbers are read without
// the locale, the way atoi reads them (leading white space, a sign, digits,
// anything after ignored); a number outside the 32-bit range reads as 0,
// as an unreadable text does.
#pragma once

#include <cstdint>

class TiXmlElement;

namespace KestUI
{

struct UIProjectConfig;

class UIProjectReader
{
public:
    // Results of Read.
    static constexpr int32_t kRead = 0;
    static constexpr int32_t kNoFile = 1;
    static constexpr int32_t kMalformed = -1;
    static constexpr int32_t kEmptyPrimarySku = 2;

    // Reads the file at path (through the engine's file systems) into config:
    // 0 when it was read; 1 when no file exists at the path; -1 when the file
    // is not XML, or a "projectinfo", "skuDefinition" or "layer" lacks a
    // required child; 2 when a "primarySku" is empty. A failure ends the
    // read; config keeps what earlier sections stored.
    static int32_t Read(const char* path, UIProjectConfig& config);

    // The section readers, each given its section element. Only the first
    // three can fail (with the results of Read); the others return 0.
    static int32_t ReadProjectInfo(const TiXmlElement& section, UIProjectConfig& config);
    static int32_t ReadSkuLayout(const TiXmlElement& section, UIProjectConfig& config);
    static int32_t ReadLayers(const TiXmlElement& section, UIProjectConfig& config);
    static int32_t ReadFonts(const TiXmlElement& section, UIProjectConfig& config);
    static int32_t ReadStringTables(const TiXmlElement& section, UIProjectConfig& config);
    static int32_t ReadLanguageMappings(const TiXmlElement& section, UIProjectConfig& config);
    static int32_t ReadColourMappings(const TiXmlElement& section, UIProjectConfig& config);
    static int32_t ReadSettings(const TiXmlElement& section, UIProjectConfig& config);

    // One "skuDefinition" and one "layer" element.
    static int32_t ReadSkuDefinition(const TiXmlElement& element, UIProjectConfig& config);
    static int32_t ReadLayer(const TiXmlElement& element, UIProjectConfig& config);

    // A decimal integer text as described above; null reads as 0.
    static int32_t ParseDecimal(const char* text);
};

} // namespace KestUI
