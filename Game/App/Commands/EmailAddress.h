// The basket's e-mail helpers: the address check behind "ValidateEmail", the
// basket line number in a line component's name, and the newsletter sign-up
// that "SendEmail" makes for a player who opted in.
#pragma once

#include <cstdint>

namespace Pelvane
{
class HttpClient;
}

// False when the text is empty, holds no at sign or more than one, holds a
// space, starts or ends with the at sign, has no '.' after the at sign or
// its first '.' there as its last character, or holds "..". Null is false.
bool IsValidEmailAddress(const char* text);

// The basket line number in a line component's name: the decimal digits
// from the twelfth character on (eleven characters of prefix, so
// "basketLine_3" gives 3). False for a name too short, anything but digits
// there, or a number of more than six digits.
bool ParseBasketLineIndex(const char* name, int32_t& index);

// Signs the address up for the newsletter: only when the player opted in
// ("signUpForEmail" is 1), the address passes IsValidEmailAddress and the
// settings "newsletter_url" (https, or http to a loopback host) and
// "newsletter_list" (three lower-case letters) are given. The GET request
// carries the address percent-encoded and goes through the online service's
// HTTP client. True when it was sent. An empty or refused setting switches
// the sign-up off with one log line.
bool SignUpForNewsletter(const char* address);

// The client the sign-up goes through instead of the online service's
// (tests); null puts the online service's back.
void SetNewsletterHttpClient(Pelvane::HttpClient* client);
