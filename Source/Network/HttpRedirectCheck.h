// Holds the redirects of one transfer to a rule. Fed every header line of
// every response the transfer library reads (its header callback), it
// refuses a redirect whose new address breaks the rule before the library
// follows it: the callback then answers 0 and the transfer ends.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <string>

namespace Pelvane
{

class HttpRedirectCheck
{
public:
    // Whether a redirect may lead to url (absolute); empty: nowhere.
    using Rule = std::function<bool(const std::string& url)>;

    void SetRule(Rule allowed) { rule = std::move(allowed); }

    // One header line of the transfer easy (with its line break); false when
    // it is a redirect's Location off the rule.
    bool OnHeaderLine(CURL* easy, const char* line, size_t length);

    bool IsRefused() const { return refused; }
    // The status of the response whose head was read last.
    long GetStatus() const { return status; }
    // Whether the head of a response that is not a redirect has ended.
    bool IsFinalHeadRead() const { return finalHeadRead; }

private:
    Rule rule;
    long status = 0;
    bool refused = false;
    bool finalHeadRead = false;
};

} // namespace Pelvane
