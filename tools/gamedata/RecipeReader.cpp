/*
 * Reads the attributes of one XML element as numbers, colours, names or choices, and logs each
 * value that breaks its rule with file, line and element. The typed reads all go through
 * Attribute, which also records the name as known. Finish then reports the attributes that were
 * not asked for, so it has to come after the last read, optional ones included. An error does not
 * stop the reading: the caller gets some value back and learns from Finish whether errors were
 * added since construction.
 */
#include "RecipeReader.h"

#include <tinyxml.h>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace GameData
{

void RecipeLog::Error(int line, const std::string& where, const std::string& cause)
{
    std::fprintf(stderr, "gamedata: %s:%d: <%s>: %s\n", file.c_str(), line, where.c_str(), cause.c_str());
    ++errors;
}

RecipeReader::RecipeReader(const TiXmlElement& element, RecipeLog& log)
    : element(element), log(log), errorsBefore(log.errors)
{
}

int RecipeReader::Line() const
{
    return element.Row();
}

void RecipeReader::Fail(const std::string& cause)
{
    log.Error(Line(), element.Value(), cause);
}

const char* RecipeReader::Attribute(const char* name)
{
    known.insert(name);
    return element.Attribute(name);
}

bool RecipeReader::Has(const char* name)
{
    return Attribute(name) != nullptr;
}

// Returns how many numbers were stored. 0 means that the attribute is absent, which logs nothing,
// or that it was refused, which has already been logged.
int RecipeReader::Numbers(const char* name, double* out, int maxCount, double min, double max)
{
    const char* text = Attribute(name);
    if (text == nullptr)
        return 0;
    const char* p = text;
    const char* end = text + std::strlen(text);
    int count = 0;
    for (;;)
    {
        while (p < end && *p == ' ')
            ++p;
        if (p == end)
            break;
        double value = 0.0;
        const auto [next, error] = std::from_chars(p, end, value);
        // Refuses what is not a number, one number too many, and a number followed by anything but
        // a space, as in "12px". The count is tested before storing, so out is not overrun.
        if (error != std::errc() || count == maxCount || (next < end && *next != ' '))
        {
            const std::string expected =
                maxCount == 1 ? "a number" : "up to " + std::to_string(maxCount) + " numbers separated by spaces";
            Fail(std::string(name) + "=\"" + text + "\" must be " + expected);
            return 0;
        }
        // Written as a negation so that "nan", which from_chars accepts, is refused too: it fails
        // both comparisons.
        if (!(value >= min && value <= max))
        {
            char range[96];
            std::snprintf(range, sizeof range, " is out of range (%g to %g)", min, max);
            Fail(std::string(name) + "=\"" + text + "\"" + range);
            return 0;
        }
        out[count++] = value;
        p = next;
    }
    if (count == 0)
        Fail(std::string(name) + " is empty");
    return count;
}

double RecipeReader::Number(const char* name, double fallback, double min, double max)
{
    // Numbers does not touch value when the attribute is absent, so the fallback comes back
    // unchanged and without a range check.
    double value = fallback;
    Numbers(name, &value, 1, min, max);
    return value;
}

Colour RecipeReader::ReadColour(const char* name, Colour fallback)
{
    // Alpha starts at 255, so "255 0 0" gives an opaque 1, 0, 0, 1.
    double channels[4] = {0.0, 0.0, 0.0, 255.0};
    const int count = Numbers(name, channels, 4, 0.0, 255.0);
    if (count == 0)
        return fallback;
    // One or two numbers satisfy Numbers, so this case needs an error of its own.
    if (count < 3)
    {
        Fail(std::string(name) + " must be \"r g b\" or \"r g b a\"");
        return fallback;
    }
    return Colour{float(channels[0] / 255.0), float(channels[1] / 255.0), float(channels[2] / 255.0),
                  float(channels[3] / 255.0)};
}

std::string RecipeReader::Text(const char* name, const char* fallback)
{
    const char* text = Attribute(name);
    return text != nullptr ? text : fallback;
}

// An absent attribute reads as empty and fails, so the name is required. Slashes are not among the
// allowed characters and a leading dot is refused, which rules out folders and "..". Something
// must precede the suffix: ".png" alone fails for the suffix ".png".
std::string RecipeReader::FileName(const char* name, const char* suffix)
{
    const std::string text = Text(name, "");
    const size_t suffixLength = std::strlen(suffix);
    bool plain = !text.empty() && text.size() <= 64 && text[0] != '.' && text.size() > suffixLength &&
                 text.compare(text.size() - suffixLength, suffixLength, suffix) == 0;
    for (char c : text)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-' || c == '.');
    if (!plain)
    {
        Fail(std::string(name) + "=\"" + text + "\" must be a plain file name of up to 64 letters, digits, '_', '-' " +
             "and '.'" + (suffixLength != 0 ? std::string(", ending in ") + suffix : std::string()));
        return std::string();
    }
    return text;
}

int RecipeReader::Choice(const char* name, std::initializer_list<const char*> options, int fallback)
{
    const char* text = Attribute(name);
    if (text == nullptr)
        return fallback;
    // Gathers the options passed over, so that when none matches the message names them all.
    std::string list;
    int index = 0;
    for (const char* option : options)
    {
        if (std::strcmp(option, text) == 0)
            return index;
        list += (index++ == 0 ? "" : ", ") + std::string(option);
    }
    Fail(std::string(name) + "=\"" + text + "\" is not one of " + list);
    return fallback;
}

bool RecipeReader::Finish()
{
    for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next())
    {
        if (known.count(a->Name()) == 0)
            Fail(std::string("unknown attribute \"") + a->Name() + "\"");
    }
    return log.errors == errorsBefore;
}

} // namespace GameData
