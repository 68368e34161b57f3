/*
 * Collects a signed document from DNS in two rounds. Start asks for the head record; OnHead splits
 * it and asks for the signature and all chunks at once. OnRecord counts the replies, in whatever
 * order they come, and the last one lets Assemble join the texts and pass them to Verify. Update
 * has to be called repeatedly, since it drives both the DNS client and the verification. The
 * handlers ignore replies that come once the request is finished.
 */
#include "Services/RemoteConfig/RemoteConfigDnsRequest.h"

#include "Core/Time/Clock.h"
#include "Network/DnsMessage.h"
#include "Network/DnsTxtRecord.h"
#include "Services/RemoteConfig/RemoteConfigEnvelope.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"

#include <vector>

namespace Pelvane
{

namespace
{

// Owner names compare without regard to case or a final dot.
std::string OwnerKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // The test for an empty key keeps back() defined. "0.Cfg" and "0.cfg." both become "0.cfg.".
    if (key.empty() || key.back() != '.')
        key.push_back('.');
    return key;
}

// Empty fields are dropped: "a;2;" gives two fields, not three, so OnHead refuses a head record
// with an empty part.
std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    std::string current;
    for (char c : text)
    {
        if (c == ';')
        {
            if (!current.empty())
                fields.push_back(current);
            current.clear();
        }
        else
            current.push_back(c);
    }
    if (!current.empty())
        fields.push_back(current);
    return fields;
}

// A hexadecimal count below 256; false for anything else.
bool ParseChunkCount(const std::string& text, unsigned& out)
{
    // Eight hexadecimal digits fill 32 bits, so the sum below cannot overflow before the range
    // test. Leading zeros pass: "000000ff" is 255.
    if (text.empty() || text.size() > 8)
        return false;
    unsigned value = 0;
    for (char c : text)
    {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Each digit shifts the earlier ones up by four bits: "1f" gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + static_cast<unsigned>(digit);
    }
    if (value > RemoteConfigDnsRequest::kMaxChunks)
        return false;
    out = value;
    return true;
}

} // namespace

RemoteConfigDnsRequest::RemoteConfigDnsRequest(const RemoteConfigSettings& remoteSettings)
    : RemoteConfigRequest(remoteSettings)
{
}

RemoteConfigDnsRequest::~RemoteConfigDnsRequest() = default;

void RemoteConfigDnsRequest::Start(const char* requestName, const RemoteConfigResultDelegate& onResult,
                                   const RemoteConfigSignatureTest& isNewSignature)
{
    // Begin takes the name and the callbacks, so it comes before the checks that may already
    // report a failure.
    Begin(requestName, onResult, isNewSignature);
    if (!settings.IsEnabled())
    {
        Fail("remote configuration is off");
        return;
    }
    if (!client.ConfigureFromSettings())
    {
        Fail("no DNS resolver");
        return;
    }
    Ask(name, &RemoteConfigDnsRequest::OnHead);
}

void RemoteConfigDnsRequest::Update()
{
    if (IsFinished())
        return;
    client.Update();
    UpdateVerification();
}

// Each message holds one question, which is what lets OnRecord count one reply as one record.
void RemoteConfigDnsRequest::Ask(const std::string& owner, void (RemoteConfigDnsRequest::*handler)(DnsMessage*))
{
    DnsMessage message;
    message.flags = DnsMessage::kFlagRecursionDesired;
    DnsQuestion& question = message.AddQuestion();
    question.name = owner;
    question.type = DnsMessage::kTypeTxt;
    question.dnsClass = DnsMessage::kClassIn;
    client.Query(message, DnsCompletion(this, handler));
}

void RemoteConfigDnsRequest::OnHead(DnsMessage* reply)
{
    if (IsFinished())
        return;
    std::string text;
    DnsTxtRecord record;
    if (reply == nullptr || reply->answers.empty())
    {
        Fail("no head record");
        return;
    }
    record.SetRecord(&reply->answers[0]);
    record.GetText(text);
    // The lifetime runs from the arrival of the head record, however long the chunks take: a TTL
    // of 300 read at second 1000 gives 1300.
    expiry = GetTimeSeconds() + static_cast<int64_t>(reply->answers[0].ttl);
    const std::vector<std::string> fields = SplitFields(text);
    // The number of fields is tested first, so fields[1] is not read from a shorter list.
    if (fields.size() != 3 || !ParseChunkCount(fields[1], chunkCount))
    {
        Fail("the head record is not three fields with a chunk count below 256");
        return;
    }
    signatureOwner = fields[0];
    firstPart = fields[2];
    // The counters and texts are reset before the first Ask, so that no reply is counted against
    // old values.
    answered = 0;
    missingRecord = false;
    texts.clear();
    Ask(signatureOwner, &RemoteConfigDnsRequest::OnRecord);
    // A count of 0 is valid: only the signature is asked for, and firstPart alone is the data.
    for (unsigned i = 0; i < chunkCount; ++i)
        Ask(std::to_string(i) + "." + signatureOwner, &RemoteConfigDnsRequest::OnRecord);
}

void RemoteConfigDnsRequest::OnRecord(DnsMessage* reply)
{
    if (IsFinished())
        return;
    // Failed lookups count too; otherwise one missing record would leave the request waiting. With
    // two chunks, the third reply starts Assemble.
    ++answered;
    if (reply == nullptr || reply->answers.empty())
        missingRecord = true;
    else
    {
        std::string text;
        DnsTxtRecord record;
        record.SetRecord(&reply->answers[0]);
        record.GetText(text);
        // The key is the owner name in the answer, so arrival order does not matter. A second
        // reply for the same owner replaces the first.
        texts[OwnerKey(reply->answers[0].name)] = text;
    }
    if (answered == chunkCount + 1)
        Assemble();
}

void RemoteConfigDnsRequest::Assemble()
{
    if (missingRecord)
    {
        Fail("a record is missing");
        return;
    }
    const std::string suffix = "." + signatureOwner;
    std::string data = firstPart;
    // Chunks are joined by index, not by arrival, because the base64 text is only right in that
    // order. A reply under another owner name shows up here as a missing chunk.
    for (unsigned i = 0; i < chunkCount; ++i)
    {
        const auto found = texts.find(OwnerKey(std::to_string(i) + suffix));
        if (found == texts.end())
        {
            Fail("a chunk is missing");
            return;
        }
        data += found->second;
    }
    const auto signature = texts.find(OwnerKey(signatureOwner));
    if (signature == texts.end())
    {
        Fail("the signature record is missing");
        return;
    }
    RemoteConfigEnvelope envelope;
    if (!envelope.Decode(signature->second.c_str(), data.c_str(), "DNS document"))
    {
        Fail("the records are not base64 of a signature and data");
        return;
    }
    // The vectors are moved out, so the local envelope must not be used after this.
    Verify(std::move(envelope.signature), std::move(envelope.data), expiry);
}

} // namespace Pelvane
