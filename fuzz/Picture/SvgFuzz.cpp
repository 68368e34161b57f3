// Vector images come from data files that may be damaged or hostile: the
// reader and the renderer must take any text, stay inside their buffers,
// end (also on cyclic references) and draw the same pixels every time.
#include "Core/Memory/SmartPtr.h"
#include "Picture/Svg/SvgDocument.h"
#include "Picture/Svg/SvgReader.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Pelvane;
    // TinyXML steps over a UTF-8 sequence by its lead byte's length, also
    // past the end of the text: a few more NULs keep it inside the buffer.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.append(4, '\0');
    TiXmlDocument xml;
    xml.Parse(text.c_str());
    if (xml.Error() || !xml.RootElement())
        return 0;
    SmartPtr<SvgDocument> document(new SvgDocument());
    document->SetRoot(ReadSvgDocument(*xml.RootElement()), true);
    if (!document->GetRoot())
        return 0;

    SvgRenderOptions options;
    options.width = 24;
    options.height = 16;
    SvgImage* first = document->Render(options);
    SvgImage* second = document->Render(options);
    if (!first || !second || first->GetByteSize() != second->GetByteSize() ||
        std::memcmp(first->GetPixels(), second->GetPixels(), first->GetByteSize()) != 0)
        __builtin_trap();
    document->ReleaseImage(first);
    document->ReleaseImage(second);
    return 0;
}
