/*
 * Guards the indexed access to a product's images and categories and passes its language and
 * currency on to the texts and prices.
 */
#include "Services/Merch/ParvelleProduct.h"

#include <algorithm>

namespace Pelvane
{

const char* ParvelleProduct::GetImage(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return nullptr;
    // The pointer refers to the stored string, so changing this entry or adding images can
    // invalidate it.
    return images[static_cast<size_t>(index)].c_str();
}

const char* ParvelleProduct::GetCategory(int index) const
{
    if (index < 0 || index >= GetCategoryCount())
        return nullptr;
    return categories[static_cast<size_t>(index)].c_str();
}

bool ParvelleProduct::HasImage(const std::string& text) const
{
    return std::find(images.begin(), images.end(), text) != images.end();
}

void ParvelleProduct::SetImage(int index, const std::string& text)
{
    if (index < 0 || index >= GetImageCount())
        return;
    images[static_cast<size_t>(index)] = text;
}

void ParvelleProduct::SetLanguageAndCurrency(const std::string& newLanguage, const std::string& currency)
{
    // The language is held twice and must change in both places: GetLanguage reads this copy, the
    // text lookups the one in texts.
    language = newLanguage;
    texts.SetLanguage(newLanguage);
    prices.SetCurrency(currency);
}

} // namespace Pelvane
