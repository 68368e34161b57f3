#include "IO/Documents/XmlFile.h"

#include "Core/Log.h"
#include "IO/Documents/BinaryXmlReader.h"
#include "IO/Files/File.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Pelvane
{

namespace
{

// A document without a root element holds no data: a failure, not an empty
// success.
bool HasRootElement(TiXmlDocument& document)
{
    if (document.RootElement() != nullptr)
        return true;
    PELVANE_LOG_ERROR("XML %s: no root element", document.Value());
    document.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
}

} // namespace

bool XmlFile::Load(TiXmlDocument& document, const char* path, TiXmlEncoding encoding)
{
    File file(path != nullptr ? path : "", FileModeRead);
    return Load(document, file, encoding);
}

bool XmlFile::Load(TiXmlDocument& document, File& file, TiXmlEncoding encoding)
{
    document.Clear();
    document.SetValue(file.GetPath().CStr());
    document.ClearError();
    // The file layer refuses to load an empty file; an open stream tells an
    // empty file from a missing one.
    bool empty = false;
    if (!file.Load())
    {
        empty = file.Open() && file.GetSize() == 0;
        file.Close();
        if (!empty)
        {
            PELVANE_LOG_ERROR("Cannot load XML file %s", file.GetPath().CStr());
            document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
            return false;
        }
    }
    if (empty || file.GetSize() < 1)
    {
        file.Unload();
        PELVANE_LOG_ERROR("XML file %s is empty", file.GetPath().CStr());
        document.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    const bool loaded = LoadFromMemory(document, file.GetData(), file.GetSize(), encoding);
    file.Unload();
    return loaded;
}

bool XmlFile::LoadFromMemory(TiXmlDocument& document, const uint8_t* data, uint32_t length, TiXmlEncoding encoding)
{
    document.Clear();
    document.ClearError();
    if (IsBinaryXml(data, length))
    {
        ReadBinaryXml(document, data, length);
        return !document.Error() && HasRootElement(document);
    }

    std::string text;
    text.reserve(size_t(length) + 4);
    for (uint32_t i = 0; i < length && data[i] != 0; ++i)
    {
        if (data[i] == '\r')
        {
            text.push_back('\n');
            if (i + 1 < length && data[i + 1] == '\n')
                ++i;
        }
        else
        {
            text.push_back(char(data[i]));
        }
    }
    // The parser reads a multi-byte UTF-8 sequence whole once it sees its
    // lead byte, even at the end of the text: a few more NULs keep it inside.
    const size_t textLength = text.size();
    text.append(4, '\0');
    const char* stop = document.Parse(text.c_str(), nullptr, encoding);
    if (document.Error())
    {
        PELVANE_LOG_ERROR("XML %s: %s (line %d, column %d)", document.Value(), document.ErrorDesc(),
                          document.ErrorRow(), document.ErrorCol());
        return false;
    }
    // The parser stops quietly at markup it does not know (an internal DTD
    // subset, say), dropping the rest of the file with the root element.
    const char* end = text.c_str() + textLength;
    while (stop != nullptr && stop < end && std::isspace(static_cast<unsigned char>(*stop)))
        ++stop;
    if (stop != nullptr && stop < end)
    {
        const long line = 1 + std::count(text.c_str(), stop, '\n');
        PELVANE_LOG_ERROR("XML %s: cannot read past line %ld", document.Value(), line);
        document.Clear();
        document.SetError(TiXmlBase::TIXML_ERROR_PARSING_UNKNOWN, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    return HasRootElement(document);
}

bool XmlFile::Save(const TiXmlDocument& document, const char* path)
{
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    document.Accept(&printer);

    File file(path, FileModeWriteNewUpdate);
    if (!file.Open())
    {
        PELVANE_LOG_ERROR("Cannot open %s to save XML", path);
        return false;
    }
    const bool written = file.Write(printer.CStr(), uint32_t(printer.Size()));
    const bool committed = file.Close();
    if (!written || !committed)
    {
        PELVANE_LOG_ERROR("Saving %s failed; the file is unchanged", path);
        return false;
    }
    return true;
}

} // namespace Pelvane
