// A JSON text as the tests read it back: parsed, with a test failure naming
// the text when it is not JSON.
#pragma once

#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>
#include <string>

namespace PelvaneTest
{

inline Json::Value ParsedJson(const std::string& text)
{
    Json::Value value;
    std::string errors;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

} // namespace PelvaneTest
