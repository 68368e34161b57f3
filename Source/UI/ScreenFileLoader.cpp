// Reading a screen file through the mounted file systems: the stream is read
// big-endian (the loader's order word), the records are read whole and
// checked, then converted into a description tree.
#include "UI/ScreenFileLoader.h"

#include "Core/Log.h"
#include "IO/DataStreamReader.h"
#include "IO/File.h"
#include "UI/ComponentDescription.h"
#include "UI/UIScreenFile.h"

#include <memory>

namespace KestUI
{

ComponentDescription* ReadScreenDescription(const char* path)
{
    if (path == nullptr || !Pelvane::File::Exists(path))
    {
        PELVANE_LOG_WARNING("UIScreenFile: \"%s\" does not exist", path != nullptr ? path : "");
        return nullptr;
    }
    Pelvane::File input(path);
    if (!input.Open())
    {
        PELVANE_LOG_ERROR("UIScreenFile: \"%s\" cannot be opened", path);
        return nullptr;
    }
    UIScreenFile file;
    Pelvane::DataStreamReader stream(input, Pelvane::DataStreamReversedOrder);
    const bool read = file.Read(stream, path);
    input.Close();
    if (!read)
        return nullptr;
    std::unique_ptr<ComponentDescription> root(ComponentDescription::CreateScreen());
    return root->ReadScreenFile(file, path) ? root.release() : nullptr;
}

} // namespace KestUI
