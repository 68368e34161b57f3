// Binary XML images arrive from disk and archives: reading must stay inside
// the image whatever it holds, and a document read without error must write
// back to an image that reads into the same tree.
#include "IO/Documents/BinaryXmlReader.h"
#include "IO/Documents/BinaryXmlWriter.h"
#include "IO/Documents/XmlFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

void Print(const TiXmlDocument& document, TiXmlPrinter& printer)
{
    document.Accept(&printer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFF)
        return 0;
    TiXmlDocument document;
    // Bytes that do not start with the tag go to the text parser, which is
    // worth exercising on the same inputs.
    if (!Pelvane::XmlFile::LoadFromMemory(document, data, uint32_t(size)) || !Pelvane::IsBinaryXml(data, uint32_t(size)))
        return 0;

    std::vector<uint8_t> image;
    if (!Pelvane::BinaryXmlWriter::Write(document, image))
        __builtin_trap();
    TiXmlDocument again;
    if (!Pelvane::XmlFile::LoadFromMemory(again, image.data(), uint32_t(image.size())))
        __builtin_trap();
    TiXmlPrinter first;
    TiXmlPrinter second;
    Print(document, first);
    Print(again, second);
    if (first.Str() != second.Str())
        __builtin_trap();
    return 0;
}
