// The UI project file reader: one function per section, each filling its
// part of the configuration record.
#include "UI/Screens/UIProjectReader.h"

#include "Core/Log.h"
#include "Core/Strings/StringUtils.h"
#include "IO/Documents/XmlFile.h"
#include "IO/Files/File.h"
#include "UI/Definitions/SkuRecord.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Values/UIValue.h"

#include <tinyxml.h>

#include <cstdint>
#include <limits>

namespace KestUI
{

namespace
{

// Element names are compared without regard to case, so "ProjectInfo" and "projectinfo" select the
// same section. Every element lookup in the readers below goes through here.
bool NameIs(const TiXmlElement& element, const char* name)
{
    return Pelvane::StrCompareNoCase(element.Value(), name) == 0;
}

// An element's text; an element without any text reads as the empty text.
const char* TextOf(const TiXmlElement& element)
{
    // GetText looks only at the first child node, so an element that starts with a child element
    // or a comment has no text even if text follows. The pointer belongs to the document, which is
    // a local of Read, and must not be kept beyond that call.
    const char* text = element.GetText();
    return text != nullptr ? text : "";
}

bool HasText(const TiXmlElement& element)
{
    return TextOf(element)[0] != '\0';
}

// An attribute looked up by exact name; absent reads as the empty text.
const char* AttributeOf(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value != nullptr ? value : "";
}

// An attribute whose name is matched without regard to ASCII case.
const char* AttributeNoCase(const TiXmlElement& element, const char* name)
{
    // Where two attributes differ only in case, such as "Path" and "path", the one found first is
    // used.
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
    {
        if (Pelvane::StrCompareNoCase(attribute->Name(), name) == 0)
        {
            return attribute->Value();
        }
    }
    return "";
}

// Only the word "true", in any case, counts; "1", "yes" and an absent attribute (read as the empty
// text) are all false.
bool IsTrueText(const char* text)
{
    return Pelvane::StrCompareNoCase(text, "true") == 0;
}

// The result goes straight to a %s in the log calls, so a missing document or document name gives
// the empty text instead of null.
const char* DocumentName(const TiXmlElement& element)
{
    const TiXmlDocument* document = element.GetDocument();
    return document != nullptr && document->Value() != nullptr ? document->Value() : "";
}

} // namespace

int32_t UIProjectReader::ParseDecimal(const char* text)
{
    // Saturates at the 64-bit range, so anything outside 32 bits shows.
    const int64_t value = Pelvane::ParseLeadingInteger(text);
    // The range is checked before the cast, which would otherwise wrap: 3000000000 would become
    // -1294967296, but gives 0 here. The workspace sizes rely on this, since they refuse values
    // below 1.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    {
        return 0;
    }
    return static_cast<int32_t>(value);
}

// Loads the document, then hands each child of the root to its section reader in document order.
// Nothing is rolled back: on a failure config keeps what was filled before it, so a caller should
// use config only after kRead. A section that is absent leaves its defaults and is no error, and
// the root element's own name is not checked.
int32_t UIProjectReader::Read(const char* path, UIProjectConfig& config)
{
    if (path == nullptr || !Pelvane::File::Exists(path))
    {
        PELVANE_LOG_ERROR("UI project file \"%s\" does not exist", path != nullptr ? path : "");
        return kNoFile;
    }
    TiXmlDocument document;
    if (!Pelvane::XmlFile::Load(document, path))
    {
        PELVANE_LOG_ERROR("UI project file \"%s\" is not readable XML: %s (line %d)", path, document.ErrorDesc(),
                          document.ErrorRow());
        return kMalformed;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr)
    {
        PELVANE_LOG_ERROR("UI project file \"%s\" has no root element", path);
        return kMalformed;
    }

    using SectionReader = int32_t (*)(const TiXmlElement&, UIProjectConfig&);
    struct Section
    {
        const char* name;
        SectionReader read;
    };
    // Section names are unique here, because the search stops at the first match. A new section
    // needs a row in this table and a reader with the SectionReader signature.
    static constexpr Section kSections[] = {
        {"projectinfo", &ReadProjectInfo},           {"skulayout", &ReadSkuLayout},
        {"layers", &ReadLayers},                     {"fonts", &ReadFonts},
        {"stringtables", &ReadStringTables},         {"languagemappings", &ReadLanguageMappings},
        {"colourmappings", &ReadColourMappings},     {"settings", &ReadSettings},
    };
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        for (const Section& section : kSections)
        {
            // A child that matches no row is passed over silently. A section that occurs twice is
            // read twice: single values are overwritten by the later one, while fonts and string
            // tables are appended.
            if (NameIs(*child, section.name))
            {
                const int32_t result = section.read(*child, config);
                if (result != kRead)
                {
                    return result;
                }
                // Leaves only the table search; the outer loop goes on with the next child of the
                // root.
                break;
            }
        }
    }
    return kRead;
}

int32_t UIProjectReader::ReadProjectInfo(const TiXmlElement& section, UIProjectConfig& config)
{
    // Also catches a section that holds nothing but text, since only child elements count.
    if (section.FirstChildElement() == nullptr)
    {
        PELVANE_LOG_ERROR("UI project file %s, line %d: \"projectinfo\" is empty", DocumentName(section),
                          section.Row());
        return kMalformed;
    }
    // The two required elements are remembered and judged after the loop, so the children may come
    // in any order. With duplicates the last one counts, even when it is empty and an earlier one
    // had text.
    const TiXmlElement* name = nullptr;
    const TiXmlElement* rootPath = nullptr;
    for (const TiXmlElement* child = section.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (NameIs(*child, "name"))
        {
            name = child;
        }
        else if (NameIs(*child, "rootPath"))
        {
            rootPath = child;
        }
        else if (NameIs(*child, "workspaceWidth"))
        {
            const int32_t width = ParseDecimal(TextOf(*child));
            // A size below 1 keeps the value already in config. For example, "0" or the
            // out-of-range "9999999999" both parse to 0 and leave the default width of 480.
            if (width >= 1)
            {
                config.workspaceWidth = width;
            }
        }
        else if (NameIs(*child, "workspaceHeight"))
        {
            const int32_t height = ParseDecimal(TextOf(*child));
            if (height >= 1)
            {
                config.workspaceHeight = height;
            }
        }
    }
    if (name == nullptr || !HasText(*name) || rootPath == nullptr || !HasText(*rootPath))
    {
        PELVANE_LOG_ERROR("UI project file %s, line %d: \"projectinfo\" needs a \"name\" and a \"rootPath\"",
                          DocumentName(section), section.Row());
        return kMalformed;
    }
    config.projectName = TextOf(*name);
    config.rootPath = TextOf(*rootPath);
    return kRead;
}

// The primary SKU may be named before its definition appears, because the name is stored without
// looking it up in skuTable. The first failing child ends the section, with the definitions before
// it already in the table.
int32_t UIProjectReader::ReadSkuLayout(const TiXmlElement& section, UIProjectConfig& config)
{
    for (const TiXmlElement* child = section.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (NameIs(*child, "skuDefinition"))
        {
            const int32_t result = ReadSkuDefinition(*child, config);
            if (result != kRead)
            {
                return result;
            }
        }
        else if (NameIs(*child, "primarySku"))
        {
            // The default primary SKU name applies only when the element is absent; an element
            // without text is an error with its own result code.
            if (!HasText(*child))
            {
                PELVANE_LOG_ERROR("UI project file %s, line %d: \"primarySku\" is empty", DocumentName(*child),
                                  child->Row());
                return kEmptyPrimarySku;
            }
            config.primarySkuName = TextOf(*child);
        }
    }
    return kRead;
}

int32_t UIProjectReader::ReadSkuDefinition(const TiXmlElement& element, UIProjectConfig& config)
{
    const TiXmlElement* name = nullptr;
    const TiXmlElement* fallback = nullptr;
    const TiXmlElement* width = nullptr;
    const TiXmlElement* height = nullptr;
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (NameIs(*child, "name"))
        {
            name = child;
        }
        else if (NameIs(*child, "fallback"))
        {
            fallback = child;
        }
        else if (NameIs(*child, "viewportWidth"))
        {
            width = child;
        }
        else if (NameIs(*child, "viewportHeight"))
        {
            height = child;
        }
    }
    // A missing fallback is allowed, but the name and both viewport sizes are required. They are
    // tested for text only, not for their numeric value.
    if (name == nullptr || !HasText(*name) || width == nullptr || !HasText(*width) || height == nullptr ||
        !HasText(*height))
    {
        PELVANE_LOG_ERROR("UI project file %s, line %d: \"skuDefinition\" needs a \"name\", a \"viewportWidth\" "
                          "and a \"viewportHeight\"",
                          DocumentName(element), element.Row());
        return kMalformed;
    }
    SkuRecord record;
    record.name = TextOf(*name);
    // An absent or empty fallback makes the SKU fall back to the root SKU.
    record.fallbackName = fallback != nullptr && HasText(*fallback) ? TextOf(*fallback) : RootSkuName;
    record.viewportWidth = ParseDecimal(TextOf(*width));
    record.viewportHeight = ParseDecimal(TextOf(*height));
    // Only the fallback's name is recorded here, since the SKU it names may be defined further
    // down the file. The null link and the index of -1 mark the record as not yet linked or
    // numbered.
    record.fallback = nullptr;
    record.orderIndex = -1;
    // A second definition with the same name replaces the whole earlier record; fields are not
    // merged.
    config.skuTable[record.name] = record;
    return kRead;
}

int32_t UIProjectReader::ReadLayers(const TiXmlElement& section, UIProjectConfig& config)
{
    for (const TiXmlElement* child = section.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (NameIs(*child, "layer"))
        {
            const int32_t result = ReadLayer(*child, config);
            if (result != kRead)
            {
                return result;
            }
        }
    }
    return kRead;
}

int32_t UIProjectReader::ReadLayer(const TiXmlElement& element, UIProjectConfig& config)
{
    const TiXmlElement* name = nullptr;
    // Stays -1 when the layer has no "number" element, and that value is what the table then
    // holds.
    int32_t number = -1;
    bool isDefault = false;
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (NameIs(*child, "name"))
        {
            name = child;
        }
        else if (NameIs(*child, "number"))
        {
            number = ParseDecimal(TextOf(*child));
        }
        else if (NameIs(*child, "default"))
        {
            // Its presence counts, whatever it says.
            isDefault = true;
        }
    }
    if (name == nullptr || !HasText(*name))
    {
        PELVANE_LOG_ERROR("UI project file %s, line %d: \"layer\" needs a \"name\"", DocumentName(element),
                          element.Row());
        return kMalformed;
    }
    config.layerTable[Pelvane::AsciiString(TextOf(*name))] = number;
    // A layer without a usable number cannot become the default. With number 3 and a "default"
    // element, defaultLayer becomes 3; with no number it keeps its earlier value. Of several
    // default layers the last one wins.
    if (isDefault && number >= 0)
    {
        config.defaultLayer = number;
    }
    return kRead;
}

int32_t UIProjectReader::ReadFonts(const TiXmlElement& section, UIProjectConfig& config)
{
    for (const TiXmlElement* child = section.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (!NameIs(*child, "font"))
        {
            continue;
        }
        const char* path = AttributeNoCase(*child, "path");
        // A font without a path is skipped, not treated as an error, and its "default" attribute
        // is ignored with it.
        if (path[0] == '\0')
        {
            continue;
        }
        // Fonts keep file order, and a path listed twice is stored twice.
        config.fonts.push_back(Pelvane::AsciiString(path));
        // Unlike a layer's "default" element, the attribute must say "true" to count. The last
        // font marked so becomes the default.
        if (IsTrueText(AttributeNoCase(*child, "default")))
        {
            config.defaultFont = path;
        }
    }
    return kRead;
}

int32_t UIProjectReader::ReadStringTables(const TiXmlElement& section, UIProjectConfig& config)
{
    for (const TiXmlElement* child = section.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (NameIs(*child, "stringtable"))
        {
            if (!HasText(*child))
            {
                continue;
            }
            config.stringTables.push_back(Pelvane::AsciiString(TextOf(*child)));
            // This attribute's name must be exactly "default", unlike the one on a font, though
            // its value may be in any case.
            if (IsTrueText(AttributeOf(*child, "default")))
            {
                config.defaultStringTable = TextOf(*child);
            }
        }
        else if (NameIs(*child, "defaultsuffix"))
        {
            // An empty element keeps the suffix already set, "English" unless an earlier element
            // changed it. The root path below follows the same rule.
            if (HasText(*child))
            {
                config.defaultLanguageSuffix = TextOf(*child);
            }
        }
        else if (NameIs(*child, "rootpath"))
        {
            if (HasText(*child))
            {
                config.stringTableRootPath = TextOf(*child);
            }
        }
    }
    return kRead;
}

int32_t UIProjectReader::ReadLanguageMappings(const TiXmlElement& section, UIProjectConfig& config)
{
    for (const TiXmlElement* mapping = section.FirstChildElement(); mapping != nullptr;
         mapping = mapping->NextSiblingElement())
    {
        if (!NameIs(*mapping, "mapping"))
        {
            continue;
        }
        // Declared inside the loop so that a mapping lacking one of these elements cannot inherit
        // the text of the mapping before it.
        const char* deviceLanguage = "";
        const char* suffix = "";
        const char* isDefault = "";
        for (const TiXmlElement* child = mapping->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
        {
            if (NameIs(*child, "deviceLanguage"))
            {
                deviceLanguage = TextOf(*child);
            }
            else if (NameIs(*child, "languageSuffix"))
            {
                suffix = TextOf(*child);
            }
            else if (NameIs(*child, "default"))
            {
                isDefault = TextOf(*child);
            }
        }
        // An incomplete mapping is dropped before its default flag is looked at, so the default
        // device language is only ever taken from a mapping that was stored.
        if (deviceLanguage[0] == '\0' || suffix[0] == '\0')
        {
            continue;
        }
        // A repeated device language takes the later suffix. Codes are matched exactly, so "en"
        // and "EN" are two entries.
        config.languageTable[Pelvane::AsciiString(deviceLanguage)] = Pelvane::AsciiString(suffix);
        if (IsTrueText(isDefault))
        {
            config.defaultDeviceLanguage = deviceLanguage;
        }
    }
    return kRead;
}

int32_t UIProjectReader::ReadColourMappings(const TiXmlElement& section, UIProjectConfig& config)
{
    for (const TiXmlElement* mapping = section.FirstChildElement(); mapping != nullptr;
         mapping = mapping->NextSiblingElement())
    {
        if (!NameIs(*mapping, "mapping"))
        {
            continue;
        }
        const char* name = AttributeOf(*mapping, "name");
        const char* value = AttributeOf(*mapping, "value");
        // Both attributes are needed, and an entry lacking either is skipped. A colour name that
        // occurs again takes the later value.
        if (name[0] != '\0' && value[0] != '\0')
        {
            config.colourTable[Pelvane::AsciiString(name)] = UIValue::ParseColour(value);
        }
    }
    return kRead;
}

int32_t UIProjectReader::ReadSettings(const TiXmlElement& section, UIProjectConfig& config)
{
    for (const TiXmlElement* child = section.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        if (NameIs(*child, "createsSimple2D"))
        {
            // The text is parsed even when the element is empty, so the mere presence of the
            // element overwrites the default; leave it out to keep the default. The same holds for
            // the transform index below.
            config.createsSimple2D = UIValue::ParseBool(TextOf(*child));
        }
        else if (NameIs(*child, "simple2DglobalTransformIndex"))
        {
            config.simple2DGlobalTransformIndex = UIValue::ParseUnsigned(TextOf(*child));
        }
    }
    return kRead;
}

} // namespace KestUI
