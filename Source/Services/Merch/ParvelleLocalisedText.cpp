/*
 * Keeps all texts in one map under a key joined from field and language, so that storing and
 * looking up must build the key the same way.
 */
#include "Services/Merch/ParvelleLocalisedText.h"

namespace Pelvane
{

namespace
{

// The field "product_name" with the language "en" gives "product_name_en".
std::string Key(const std::string& field, const std::string& language)
{
    std::string key;
    key.reserve(field.size() + 1 + language.size());
    key += field;
    key += '_';
    key += language;
    return key;
}

} // namespace

void ParvelleLocalisedText::SetText(const std::string& field, const std::string& language, const std::string& text)
{
    texts[Key(field, language)] = text;
}

const std::string& ParvelleLocalisedText::GetText(const std::string& field, const std::string& language) const
{
    // A miss refers to this string and adds no entry to the map.
    static const std::string empty;
    const auto found = texts.find(Key(field, language));
    return found != texts.end() ? found->second : empty;
}

} // namespace Pelvane
