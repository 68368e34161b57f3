// The file part of ServiceManagerConfig: the manager document, the provider
// documents and their filters, includes and duplicate sections.
#include "Services/Framework/ServiceManagerConfig.h"

#include "Core/Log.h"
#include "IO/Documents/XmlFile.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/VersionService.h"

#include <json/value.h>

#include <cstring>
#include <string>
#include <vector>

namespace Pelvane
{

namespace
{

// Includes loaded while one provider document is resolved. An include copied
// in from another file is looked up again in the including file's folder, so
// a file that includes itself further down would grow without end; past this
// many loads further includes are ignored.
constexpr int kMaxIncludeLoads = 64;

// A null or empty folder stays empty, so file names appended to it remain relative;
// "data\services" becomes "data/services/". Callers append names directly and rely on the closing
// slash.
AsciiString NormaliseFolder(const char* folder)
{
    AsciiString path = AsciiString(folder != nullptr ? folder : "").Replace('\\', '/');
    if (!path.IsEmpty() && !path.EndsWith("/", 1))
    {
        path.AppendChar('/');
    }
    return path;
}

// The text must not be null. Empty pieces vanish, so "a,,b," gives "a" and "b", and a leading
// separator adds nothing.
std::vector<std::string> SplitList(const char* text, char separator)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c == separator)
        {
            if (!piece.empty())
            {
                pieces.push_back(piece);
            }
            piece.clear();
        }
        else
        {
            piece.push_back(*c);
        }
    }
    // The last piece has no separator after it, so it is stored here.
    if (!piece.empty())
    {
        pieces.push_back(piece);
    }
    return pieces;
}

// Bytes outside A-Z stay as they are, which keeps the result independent of the locale.
std::string LowerAscii(const char* text)
{
    std::string lower = text;
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool IsNamed(const TiXmlElement& element, const char* name)
{
    return std::strcmp(element.Value(), name) == 0;
}

// Appends a copy of each child element of source at the end of target; text
// and comments are not carried over.
void AppendChildElements(const TiXmlElement& source, TiXmlElement& target)
{
    for (const TiXmlElement* child = source.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        // InsertEndChild stores a clone, so the source keeps its own children and may be deleted
        // afterwards.
        target.InsertEndChild(*child);
    }
}

} // namespace

// State of one provider document's include resolution. The paths form a stack of the files being
// resolved at the moment, outermost first, while loads counts up over the whole document and does
// not drop when a file is finished.
struct IncludeChain
{
    std::vector<AsciiString> paths;
    int loads = 0;
    bool limitLogged = false;

    // Compares the paths as text; "." and ".." parts are not resolved.
    bool Holds(const AsciiString& path) const
    {
        for (const AsciiString& held : paths)
        {
            if (held == path)
            {
                return true;
            }
        }
        return false;
    }
};

// The order matters: the caller's defines must be in place before the manager document's filters
// are tested, and that document supplies the remote name EndRemoteConfig works with.
ServiceManagerConfig::ServiceManagerConfig(const char* folderPath, const Defines* initialDefines,
                                           ServiceManager* manager)
    : owner(manager)
{
    if (initialDefines != nullptr)
    {
        for (const auto& [name, value] : *initialDefines)
        {
            SetDefine(name.CStr(), value.CStr());
        }
    }
    folder = NormaliseFolder(folderPath);
    BeginRemoteConfig();
    LoadManagerDocument();
    EndRemoteConfig();
}

void ServiceManagerConfig::SetDefine(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr)
    {
        return;
    }
    // A later value replaces an earlier one, so the manager document's defines win over those
    // given to the constructor. Provider documents already resolved are not filtered again.
    defines.insert_or_assign(AsciiString(name), AsciiString(value));
}

void ServiceManagerConfig::LoadManagerDocument()
{
    AsciiString path = folder;
    path.Append("ServiceManager.xml");
    if (!XmlFile::Load(managerDocument, path.CStr()))
    {
        PELVANE_LOG_WARNING("Services: %s not read; no defines, filters or disabled providers from it", path.CStr());
        // Drops whatever a failed load may have left, so that GetServiceManagerElement finds
        // nothing.
        managerDocument.Clear();
        return;
    }
    TiXmlElement* root = managerDocument.RootElement();
    if (root == nullptr)
    {
        return;
    }
    // Defines are read before ResolveFilters runs below, because the filters are tested against
    // them. Just direct children of the root count, not those inside a filter.
    for (const TiXmlElement* define = root->FirstChildElement("filterDefine"); define != nullptr;
         define = define->NextSiblingElement("filterDefine"))
    {
        const char* name = define->Attribute("name");
        const char* value = define->Attribute("value");
        if (name != nullptr && value != nullptr)
        {
            SetDefine(name, value);
        }
    }
    TiXmlElement* managerElement = GetServiceManagerElement();
    if (managerElement == nullptr)
    {
        return;
    }
    ResolveFilters(*managerElement);
    // Looked up after filtering, so the element may come from a passed filter. Filter content is
    // appended at the end, so an unfiltered "remoteConfig" is found first.
    const TiXmlElement* remote = managerElement->FirstChildElement("remoteConfig");
    const char* remote_value = remote != nullptr ? remote->Attribute("value") : nullptr;
    if (remote_value != nullptr && remote_value[0] != '\0')
    {
        remoteName = remote_value;
        // The two names differ by the closing dot alone: "game" is requested as "game.", and
        // "game." stays unchanged.
        requestName = remoteName;
        if (!requestName.EndsWith(".", 1))
        {
            requestName.AppendChar('.');
        }
    }
}

TiXmlElement* ServiceManagerConfig::GetServiceManagerElement()
{
    return managerDocument.FirstChildElement("serviceManager");
}

bool ServiceManagerConfig::ListsShareItem(const char* defineList, const char* attributeList)
{
    if (defineList == nullptr || attributeList == nullptr)
    {
        return false;
    }
    // The lowered temporaries live until the end of the statement, long enough for SplitList to
    // copy the pieces. "Phone,Tablet" and "tablet,tv" share "tablet"; "tablet, tv" and "TV" share
    // nothing because of the space.
    const std::vector<std::string> defined = SplitList(LowerAscii(defineList).c_str(), ',');
    const std::vector<std::string> wanted = SplitList(LowerAscii(attributeList).c_str(), ',');
    for (const std::string& item : defined)
    {
        for (const std::string& other : wanted)
        {
            if (item == other)
            {
                return true;
            }
        }
    }
    return false;
}

// Attributes are combined with "and", the items inside one attribute with "or". With the define
// platform = "phone,ios", a filter with platform="phone,tablet" passes and one with platform="tv"
// fails. Without any defines even a filter that has no attributes fails.
bool ServiceManagerConfig::FilterPasses(const TiXmlElement& filter) const
{
    if (defines.empty())
    {
        return false;
    }
    for (const TiXmlAttribute* attribute = filter.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
    {
        const auto define = defines.find(AsciiString(attribute->Name()));
        // An attribute with no define, an empty define or an empty value does not restrict the
        // filter.
        if (define == defines.end() || define->second.IsEmpty() || attribute->Value()[0] == '\0')
        {
            continue;
        }
        if (!ListsShareItem(define->second.CStr(), attribute->Value()))
        {
            return false;
        }
    }
    return true;
}

// Handles filters that are direct children of the element; those deeper inside other sections are
// left alone. The children A, filter{B}, C end up as A, C, B when the filter passes.
void ServiceManagerConfig::ResolveFilters(TiXmlElement& element)
{
    // A passed filter's content moves to the end of the element; filters
    // nested in it come out as direct children and are resolved in the next
    // round, until none is left.
    bool again = true;
    while (again)
    {
        // Filters are collected before anything changes, since removing one during the walk would
        // invalidate the pointer the walk continues from.
        std::vector<TiXmlElement*> passed;
        std::vector<TiXmlElement*> dropped;
        for (TiXmlElement* filter = element.FirstChildElement("filter"); filter != nullptr;
             filter = filter->NextSiblingElement("filter"))
        {
            (FilterPasses(*filter) ? passed : dropped).push_back(filter);
        }
        for (TiXmlElement* filter : dropped)
        {
            // Filters nested in a dropped one go with it and are not tested.
            element.RemoveChild(filter);
        }
        for (TiXmlElement* filter : passed)
        {
            // Copy first, then remove: RemoveChild deletes the filter together with its children.
            AppendChildElements(*filter, element);
            element.RemoveChild(filter);
        }
        // Each round has removed the filters it found, so those left were nested in passed ones.
        // Every round goes one nesting level deeper, which ends the loop.
        again = !passed.empty() && element.FirstChildElement("filter") != nullptr;
    }
}

TiXmlElement* ServiceManagerConfig::GetProviderConfig(const char* providerName)
{
    if (providerName == nullptr || providerName[0] == '\0')
    {
        return nullptr;
    }
    const AsciiString name = providerName;
    const auto found = providerDocuments.find(name);
    if (found != providerDocuments.end())
    {
        // The kept document reflects the defines at the time it was loaded.
        return found->second->RootElement();
    }
    AsciiString path = folder;
    path.Append(name);
    path.Append(".xml");
    auto document = std::make_unique<TiXmlDocument>();
    if (!XmlFile::Load(*document, path.CStr()))
    {
        return nullptr;
    }
    TiXmlElement* root = document->RootElement();
    if (root == nullptr || !IsNamed(*root, "provider"))
    {
        PELVANE_LOG_WARNING("Services: %s has no \"provider\" root", path.CStr());
        return nullptr;
    }
    IncludeChain chain;
    // The provider's own path opens the stack, so an include that leads straight back to this file
    // is skipped.
    chain.paths.push_back(path);
    // Includes come first so that filters brought in by them are resolved too; as a result, files
    // named inside a filter that later fails are still loaded. Merging comes last because passed
    // filters can add further sections of the same name.
    ResolveIncludes(*root, folder, chain);
    ResolveFilters(*root);
    MergeDuplicateSections(*root);
    // Moving the pointer leaves the document where it is on the heap, so root stays valid.
    providerDocuments.emplace(name, std::move(document));
    return root;
}

// The element belongs to the kept provider document; callers must not delete it.
TiXmlElement* ServiceManagerConfig::GetServiceConfig(const char* providerName, const char* interfaceName)
{
    TiXmlElement* root = GetProviderConfig(providerName);
    if (root == nullptr || interfaceName == nullptr)
    {
        return nullptr;
    }
    return root->FirstChildElement(interfaceName);
}

// Appends the included root's child elements to the element that holds the "include"; the included
// root's own name and attributes are not used. The "include" element itself stays in the tree.
void ServiceManagerConfig::ResolveIncludes(TiXmlElement& element, const AsciiString& baseFolder, IncludeChain& chain)
{
    // The walk reaches the copies appended during it as well.
    for (TiXmlElement* child = element.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        if (!IsNamed(*child, "include"))
        {
            ResolveIncludes(*child, baseFolder, chain);
            continue;
        }
        const char* file = child->Attribute("file");
        if (file == nullptr)
        {
            continue;
        }
        const AsciiString slashed = AsciiString(file).Replace('\\', '/');
        // With the base folder "cfg/", "common\ads.xml" gives the folder "cfg/common/" and the
        // path "cfg/common/ads.xml". A leading slash is dropped as an empty piece, so the path
        // stays below the base folder's text.
        const std::vector<std::string> pieces = SplitList(slashed.CStr(), '/');
        if (pieces.empty())
        {
            continue;
        }
        AsciiString includedFolder = baseFolder;
        for (size_t i = 0; i + 1 < pieces.size(); ++i)
        {
            includedFolder.Append(pieces[i].c_str());
            includedFolder.AppendChar('/');
        }
        AsciiString path = includedFolder;
        path.Append(pieces.back().c_str());
        // Cuts cycles. A file that has been finished is off the stack, so two includes side by
        // side may load the same one.
        if (chain.Holds(path))
        {
            continue;
        }
        if (chain.loads >= kMaxIncludeLoads)
        {
            if (!chain.limitLogged)
            {
                PELVANE_LOG_WARNING("Services: more than %d includes below %s; the rest are ignored",
                                    kMaxIncludeLoads, chain.paths.front().CStr());
                chain.limitLogged = true;
            }
            continue;
        }
        // Counted before loading, so missing files use up the limit as well. The 64th load still
        // happens, the 65th is refused.
        ++chain.loads;
        TiXmlDocument included;
        if (!XmlFile::Load(included, path.CStr()) || included.RootElement() == nullptr)
        {
            continue;
        }
        chain.paths.push_back(path);
        // Nested includes are resolved against the included file's own folder before its content
        // is copied.
        ResolveIncludes(*included.RootElement(), includedFolder, chain);
        chain.paths.pop_back();
        AppendChildElements(*included.RootElement(), element);
    }
}

// Works on the sections named like the root's first child element. One without attributes is
// folded into the nearest kept section before it; one with attributes is kept and becomes the new
// target. S{1}, S{2}, S a="x"{3}, S{4} become S{1,2} and S a="x"{3,4}.
void ServiceManagerConfig::MergeDuplicateSections(TiXmlElement& root)
{
    TiXmlElement* first = root.FirstChildElement();
    if (first == nullptr)
    {
        return;
    }
    const std::string name = first->Value();
    TiXmlElement* target = first;
    TiXmlElement* sibling = first->NextSiblingElement(name.c_str());
    while (sibling != nullptr)
    {
        // Fetched before the sibling may be deleted.
        TiXmlElement* next = sibling->NextSiblingElement(name.c_str());
        if (sibling->FirstAttribute() == nullptr)
        {
            AppendChildElements(*sibling, *target);
            root.RemoveChild(sibling);
        }
        else
        {
            target = sibling;
        }
        sibling = next;
    }
}

// Does nothing when there is no owner or no version aggregate.
void ServiceManagerConfig::NotifyRemoteConfigApplied()
{
    VersionServiceAggregate* versions = owner != nullptr ? owner->GetServiceAggregate<IVersionService>() : nullptr;
    if (versions != nullptr)
    {
        versions->OnRemoteConfigApplied();
    }
}

} // namespace Pelvane
