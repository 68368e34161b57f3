// Loading and saving TinyXML documents through the engine's file layer, so a
// document comes from whichever mounted file system holds its path (a folder,
// the save container, an archive) and is stored either as XML text or as
// binary XML (recognised by its first bytes "bxml").
//
// Failures set the document's error (TinyXML's: TIXML_ERROR_OPENING_FILE
// "Failed to open file", TIXML_ERROR_PARSING_ELEMENT "Error parsing
// Element.", TIXML_ERROR_DOCUMENT_EMPTY "Error document empty.", TIXML_ERROR
// "Error" for a damaged binary image) and are logged.
#pragma once

#include <tinyxml.h>

#include <cstdint>

namespace Pelvane
{

class File;

class XmlFile
{
public:
    // Remembers path as the document's value and loads it through a File
    // (read mode, any file system).
    static bool Load(TiXmlDocument& document, const char* path, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

    // Clears the document, loads the file's bytes and parses them; the file
    // is unloaded (and closed) afterwards.
    static bool Load(TiXmlDocument& document, File& file, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

    // Clears the document and reads length bytes as binary XML or, failing
    // the "bxml" test, as text: CR LF and lone CR become LF, and the text
    // ends at the first NUL byte. True when the document holds no error.
    static bool LoadFromMemory(TiXmlDocument& document, const uint8_t* data, uint32_t length,
                               TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

    // Prints the document as XML text (four spaces of indentation a level)
    // into the file at path, which is replaced only when every byte was
    // written and the file layer committed it. False, logged, otherwise.
    static bool Save(const TiXmlDocument& document, const char* path);
};

} // namespace Pelvane
