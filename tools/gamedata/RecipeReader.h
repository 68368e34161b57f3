// Reading the attributes of one recipe element. Every value is checked
// against its range and numbers are read without the locale. An attribute
// the element does not know is an error, so that a misspelt name cannot
// pass silently: read everything, then call Finish.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>

class TiXmlElement;

namespace GameData
{

// Straight (not premultiplied) colour, each channel 0 to 1.
struct Colour
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

// Where the errors of one recipe file go: each is printed to stderr as
// "gamedata: FILE:LINE: <element>: cause" and counted.
struct RecipeLog
{
    std::string file;
    int errors = 0;

    void Error(int line, const std::string& where, const std::string& cause);
};

class RecipeReader
{
public:
    RecipeReader(const TiXmlElement& element, RecipeLog& log);

    bool Has(const char* name);
    // A number from min to max; fallback when the attribute is absent.
    double Number(const char* name, double fallback, double min, double max);
    // From 1 to maxCount numbers, each from min to max, into out; the count
    // read (0 when the attribute is absent or wrong).
    int Numbers(const char* name, double* out, int maxCount, double min, double max);
    // "r g b" or "r g b a", each from 0 to 255.
    Colour ReadColour(const char* name, Colour fallback);
    std::string Text(const char* name, const char* fallback);
    // A required file name: letters, digits, '_', '-' and '.', not starting
    // with '.', ending in suffix; empty when it is missing or unsafe.
    std::string FileName(const char* name, const char* suffix);
    // The index of the attribute's text among options; fallback when absent.
    int Choice(const char* name, std::initializer_list<const char*> options, int fallback);

    // Errors for the attributes that were not read; true when the element
    // gave no error at all.
    bool Finish();

    void Fail(const std::string& cause);
    int Line() const;

private:
    const char* Attribute(const char* name);

    const TiXmlElement& element;
    RecipeLog& log;
    std::set<std::string> known;
    int errorsBefore = 0;
};

} // namespace GameData
