// uiscreenwrite: compiles a screen written in XML into a binary screen file.
//
//   uiscreenwrite --data DIR [--project PATH] IN.xml OUT.uiscreen
//
// DIR is the data folder whose UI project file (PATH inside it, by default
// the game's) and component definitions give the SKUs and the value type of
// every property. The screen is read as the UI reads descriptions, written
// as one component record per node in pre-order, then read back and
// converted, and the result must equal the tree read from the XML; only then
// is OUT replaced. What a screen file cannot hold (a value under a SKU
// without a name) fails with the file and line of its element. Exit status:
// 0 written, 1 failed (OUT left as it was), 2 usage.
#include "Core/Log.h"
#include "IO/Documents/XmlFile.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/ScreenFileConversion.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Screens/UIProjectReader.h"
#include "UI/Screens/UIScreenFile.h"
#include "UI/Screens/UIXmlUtil.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

const char kDefaultProject[] = "UserInterface/Kivastorel_SkuLayout.xml";

struct Options
{
    std::string data;
    std::string project = kDefaultProject;
    std::string input;
    std::string output;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if ((option == "--data" || option == "--project") && i + 1 < argc)
            (option == "--data" ? options.data : options.project) = argv[++i];
        else if (!option.empty() && option[0] == '-')
            return false;
        else
            positional.push_back(option);
    }
    if (options.data.empty() || positional.size() != 2)
        return false;
    options.input = positional[0];
    options.output = positional[1];
    return true;
}

// Pairs each node of the tree with the element it was read from: the nodes'
// children match, in order, the element's "component" and "screen" children
// (the reader makes one node for each of them).
void CollectElements(const KestUI::ComponentDescription& node, const TiXmlElement* element,
                     std::vector<const TiXmlElement*>& out)
{
    out.push_back(element);
    const TiXmlElement* childElement = element->FirstChildElement();
    for (const KestUI::ComponentDescription* child = node.GetFirstChild(); child != nullptr;
         child = child->GetNextSibling())
    {
        while (childElement != nullptr && !KestUI::XmlNameIs(childElement, "component") &&
               !KestUI::XmlNameIs(childElement, "screen"))
            childElement = childElement->NextSiblingElement();
        if (childElement == nullptr)
            return;
        CollectElements(*child, childElement, out);
        childElement = childElement->NextSiblingElement();
    }
}

// The child element of that kind and "name" (case ignored), else the element.
const TiXmlElement* FindNamedChild(const TiXmlElement* element, const char* kind, const char* name)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        const char* childName = child->Attribute("name");
        if ((kind == nullptr || KestUI::XmlNameIs(child, kind)) && childName != nullptr &&
            childName[0] != '\0' && Pelvane::AsciiString::CompareNoCase(childName, name) == 0)
            return child;
    }
    return element;
}

void ReportProblem(const std::string& input, const KestUI::ScreenFileProblem& problem,
                   const std::vector<const TiXmlElement*>& elements)
{
    const TiXmlElement* element = problem.nodeIndex < elements.size() ? elements[problem.nodeIndex] : nullptr;
    std::string message;
    switch (problem.kind)
    {
    case KestUI::ScreenFileProblem::PropertyWithoutSku:
        message = std::string("property \"") + problem.name.CStr() +
                  "\" has a value under a SKU without a name (the project defines no primary SKU?)";
        if (element != nullptr)
            element = FindNamedChild(element, "property", problem.name.CStr());
        break;
    case KestUI::ScreenFileProblem::AnimationWithoutSku:
        message = std::string("animation \"") + problem.name.CStr() +
                  "\" has a variant under a SKU without a name (the project defines no primary SKU?)";
        if (element != nullptr)
            element = FindNamedChild(element, nullptr, problem.name.CStr());
        break;
    case KestUI::ScreenFileProblem::NestedScreenVersion:
        message = "a screen inside the screen has a version of its own; a screen file holds one version";
        break;
    }
    std::fprintf(stderr, "%s:%d: error: %s\n", input.c_str(), element != nullptr ? element->Row() : 0,
                 message.c_str());
}

bool ReadInput(const std::string& path, TiXmlDocument& document)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "%s: cannot open\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const bool loaded = Pelvane::XmlFile::LoadFromMemory(document, reinterpret_cast<const uint8_t*>(bytes.data()),
                                                         static_cast<uint32_t>(bytes.size()));
    // Warnings of the description reader name the file.
    document.SetValue(path.c_str());
    if (!loaded || document.FirstChildElement() == nullptr)
    {
        std::fprintf(stderr, "%s:%d: error: %s\n", path.c_str(), document.ErrorRow(),
                     document.Error() ? document.ErrorDesc() : "no root element");
        return false;
    }
    return true;
}

bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Written beside the target and moved over it, so a failed write leaves
    // the old file.
    const std::filesystem::path target(path);
    if (target.has_parent_path())
    {
        std::error_code ignored;
        std::filesystem::create_directories(target.parent_path(), ignored);
    }
    const std::string temporary = path + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
        {
            std::fprintf(stderr, "%s: cannot write\n", temporary.c_str());
            std::filesystem::remove(temporary);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error)
    {
        std::fprintf(stderr, "%s: cannot replace: %s\n", path.c_str(), error.message().c_str());
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

int Compile(const Options& options)
{
    KestUI::UIProjectConfig config;
    const int32_t projectResult = KestUI::UIProjectReader::Read(options.project.c_str(), config);
    if (projectResult != KestUI::UIProjectReader::kRead)
    {
        std::fprintf(stderr, "%s/%s: error: the UI project file cannot be read (%d)\n", options.data.c_str(),
                     options.project.c_str(), projectResult);
        return 1;
    }
    config.createsSimple2D = false;
    config.loadsDefaultTextures = false;
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    manager.Init(config, config.primarySkuName.CStr());

    TiXmlDocument document;
    if (!ReadInput(options.input, document))
        return 1;
    const TiXmlElement* rootElement = document.FirstChildElement();
    std::unique_ptr<KestUI::ComponentDescription> tree(new KestUI::ComponentDescription());
    if (tree->ReadXml(rootElement, 0) == 0)
    {
        std::fprintf(stderr, "%s:%d: error: the root element \"%s\" names no component type\n",
                     options.input.c_str(), rootElement->Row(), rootElement->Value());
        return 1;
    }

    KestUI::UIScreenFile file;
    std::vector<KestUI::ScreenFileProblem> problems;
    if (!KestUI::BuildScreenFile(*tree, file, &problems))
    {
        std::vector<const TiXmlElement*> elements;
        CollectElements(*tree, rootElement, elements);
        for (const KestUI::ScreenFileProblem& problem : problems)
            ReportProblem(options.input, problem, elements);
        return 1;
    }
    std::vector<uint8_t> bytes;
    file.Write(bytes);

    // The file must read back into the tree it was written from.
    KestUI::UIScreenFile readBack;
    std::unique_ptr<KestUI::ComponentDescription> converted(KestUI::ComponentDescription::CreateScreen());
    std::string difference;
    if (!readBack.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), options.output.c_str()) ||
        !converted->ReadScreenFile(readBack, options.output.c_str()) ||
        !KestUI::SameDescriptionTrees(*tree, *converted, &difference))
    {
        std::fprintf(stderr, "%s: error: the written file does not read back into the same screen %s\n",
                     options.input.c_str(), difference.c_str());
        return 1;
    }
    return WriteOutput(options.output, bytes) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: %s --data DIR [--project PATH] IN.xml OUT.uiscreen\n", argv[0]);
        return 2;
    }
    auto* data = new Pelvane::NativeFileSystem();
    data->SetRoot(options.data.c_str(), true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 0);
    const int status = Compile(options);
    KestUI::UIManager::GetInstance().Shutdown();
    Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
    return status;
}
