// Lends a parsed social network settings document to the providers' readers
// while the SocialNetworkManager loads its settings, so that one parse of
// the file serves the manager and every provider. Scoped: the loan ends with
// the object, and loans nest. Main thread only.
#pragma once

#include <tinyxml.h>

#include <string>

namespace Pelvane
{

class SharedSettingsDocument
{
public:
    SharedSettingsDocument(const char* path, const TiXmlDocument& document);
    ~SharedSettingsDocument();

    SharedSettingsDocument(const SharedSettingsDocument&) = delete;
    SharedSettingsDocument& operator=(const SharedSettingsDocument&) = delete;

    // The document lent under exactly that path, or null.
    static const TiXmlDocument* Find(const char* path);

private:
    std::string path;
    const TiXmlDocument& document;
    SharedSettingsDocument* previous;
};

} // namespace Pelvane
