/*
 * Runs a strict jsoncpp reader under the caller's depth limit and turns both its false result and
 * its exceptions into a false return with why.
 */
#include "IO/Documents/JsonParse.h"

#include <json/reader.h>

#include <exception>
#include <memory>

namespace Pelvane
{

bool ParseJsonBounded(std::string_view text, int maxDepth, Json::Value& out, std::string& why)
{
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    // Set after strictMode, which writes a stackLimit of its own and would overwrite this one.
    builder["stackLimit"] = maxDepth;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    bool parsed = false;
    try
    {
        parsed = reader->parse(text.data(), text.data() + text.size(), &out, &why);
    }
    catch (const std::exception& error)
    {
        why = error.what();
    }
    if (!parsed)
    {
        for (char& c : why)
            if (c == '\n' || c == '\r')
                c = ' ';
    }
    return parsed;
}

} // namespace Pelvane
