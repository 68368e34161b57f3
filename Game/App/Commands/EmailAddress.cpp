/*
 * Checks e-mail addresses, reads line numbers out of component names and sends the newsletter
 * sign-up. SignUpForNewsletter runs its tests from the player's choice and the address to the
 * settings and the client, and the first failure ends it with false. The client override and the
 * once-only log flag are shared by all calls.
 */
#include "Game/App/Commands/EmailAddress.h"

#include "Core/Log.h"
#include "Crypto/UrlEncoding.h"
#include "Game/Session/Core/GameWork.h"
#include "IO/Documents/Settings.h"
#include "Network/HttpClient.h"
#include "Network/HttpRequest.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"

#include <cstring>
#include <string>

namespace
{

constexpr size_t kBasketLinePrefix = 11;
constexpr size_t kMaxBasketLineDigits = 6;

Pelvane::HttpClient* newsletterClient = nullptr;
bool newsletterOffLogged = false;

void LogNewsletterOff(const char* why)
{
    // Logs the first reason only; a later call with a different reason stays silent too.
    if (newsletterOffLogged)
        return;
    newsletterOffLogged = true;
    PELVANE_LOG_INFO("Newsletter: %s; the e-mail sign-up is off", why);
}

bool IsListId(const char* text)
{
    if (std::strlen(text) != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (text[i] < 'a' || text[i] > 'z')
            return false;
    return true;
}

Pelvane::HttpClient* NewsletterClient()
{
    if (newsletterClient != nullptr)
        return newsletterClient;
    Pelvane::TollamerProvider* provider = Pelvane::TollamerProvider::GetInstance();
    return provider != nullptr ? &provider->GetHttpClient() : nullptr;
}

} // namespace

bool IsValidEmailAddress(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return false;
    // Finds the first at sign; the search from the character after it then rejects a second one.
    const char* at = std::strchr(text, '@');
    if (at == nullptr || at == text || at[1] == '\0' || std::strchr(at + 1, '@') != nullptr)
        return false;
    if (std::strchr(text, ' ') != nullptr || std::strstr(text, "..") != nullptr)
        return false;
    const char* dot = std::strchr(at + 1, '.');
    return dot != nullptr && dot[1] != '\0';
}

bool ParseBasketLineIndex(const char* name, int32_t& index)
{
    if (name == nullptr)
        return false;
    const size_t length = std::strlen(name);
    // The first test also protects the second: the lengths are unsigned, so a shorter name would
    // wrap around in the subtraction. Six digits cap the value at 999999, which fits int32_t.
    if (length <= kBasketLinePrefix || length - kBasketLinePrefix > kMaxBasketLineDigits)
        return false;
    int32_t value = 0;
    for (size_t i = kBasketLinePrefix; i < length; ++i)
    {
        if (name[i] < '0' || name[i] > '9')
            return false;
        value = value * 10 + (name[i] - '0');
    }
    // Written only on success, so the caller's index is unchanged after a false result.
    index = value;
    return true;
}

bool SignUpForNewsletter(const char* address)
{
    // Tested before the settings, so a player who did not opt in never causes the log line.
    if (game_work.signUpForEmail.Get() != 1 || !IsValidEmailAddress(address))
        return false;
    const Pelvane::Settings& settings = Pelvane::Settings::GetInstance();
    const Pelvane::AsciiString base = settings.GetString("newsletter_url");
    const Pelvane::AsciiString list = settings.GetString("newsletter_list");
    if (base.IsEmpty() || list.IsEmpty())
    {
        LogNewsletterOff("no newsletter_url or newsletter_list setting");
        return false;
    }
    // The list id goes into the URL unencoded, which is why it is limited to three lower-case
    // letters.
    if (!Pelvane::RemoteConfigSettings::IsAllowedServerUrl(base.CStr()) || !IsListId(list.CStr()))
    {
        LogNewsletterOff("newsletter_url is not https (or http to this machine), or newsletter_list not three letters");
        return false;
    }
    Pelvane::HttpClient* client = NewsletterClient();
    if (client == nullptr)
        return false;
    std::string encoded;
    Pelvane::UrlEncode(address, encoded, 1, 0);
    std::string url = base.CStr();
    // The path added below begins with a slash, so one trailing slash of the base is dropped.
    if (!url.empty() && url.back() == '/')
        url.pop_back();
    const std::string id = list.CStr();
    // The id appears three times: "abc" gives "/t/t/s/abc/?cm-abc-abc=" followed by the encoded
    // address.
    url += "/t/t/s/" + id + "/?cm-" + id + "-" + id + "=" + encoded;
    client->Send(Pelvane::HttpRequest(url.c_str(), Pelvane::HttpRequest::MethodGet));
    // True means the request was handed to the client; the server's answer is not looked at here.
    return true;
}

void SetNewsletterHttpClient(Pelvane::HttpClient* client)
{
    // Only the pointer is kept, so the client must stay alive until another one, or null, is set.
    newsletterClient = client;
}
