// The localised texts of a catalogue entry: field + "_" + language -> text,
// and the language that the one-argument lookups use.
#pragma once

#include <map>
#include <string>

namespace Pelvane
{

class ParvelleLocalisedText
{
public:
    void SetText(const std::string& field, const std::string& language, const std::string& text);
    // The stored text, or "" when absent.
    const std::string& GetText(const std::string& field, const std::string& language) const;
    // The same in the current language.
    const std::string& GetText(const std::string& field) const { return GetText(field, language); }

    void SetLanguage(const std::string& value) { language = value; }
    const std::string& GetLanguage() const { return language; }
    bool IsEmpty() const { return texts.empty(); }

private:
    std::string language;
    std::map<std::string, std::string> texts;
};

} // namespace Pelvane
