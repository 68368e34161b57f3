// Scaffold: filled in on main before the helpers need it.
#include "Services/Online/TollamerSyncCodec.h"

namespace Pelvane
{

// The codec passed in is left as it was when this returns false, so a caller must test the result
// before using it.
bool TollamerSyncCodec::FromSettings(const Settings&, TollamerSyncCodec&) { return false; }
bool TollamerSyncCodec::FromTexts(const std::string&, const std::string&, TollamerSyncCodec&) { return false; }
std::string TollamerSyncCodec::CompactText(const Json::Value&) { return {}; }
// The output text is not written when this returns false: it still holds what the caller had in
// it.
bool TollamerSyncCodec::EncodeRequest(const Json::Value&, std::string&) const { return false; }
bool TollamerSyncCodec::DecodeRequest(const std::string&, Json::Value&) const { return false; }
bool TollamerSyncCodec::EncryptToBase64(const std::string&, std::string&) const { return false; }
bool TollamerSyncCodec::DecryptBase64(const std::string&, std::string&) const { return false; }
bool TollamerSyncCodec::DecodeReply(const std::string&, Json::Value&) const { return false; }

} // namespace Pelvane
