// What the hardware model identifier says about the device: its display
// name, and the groups the engine treats apart (first generation, slow,
// simulator, not Retina). The platform's device answers (DeviceLinux) read
// the identifier and ask these.
#pragma once

namespace Pelvane
{

namespace UIDeviceHardware
{

// The model's display name ("iPhone3,1" gives "iPhone 4"); an identifier the
// table does not hold names itself. Null gives "".
const char* GetPlatformString(const char* identifier);

// First generation: renders at half frames and cannot use the display link.
bool IsFirstGeneration(const char* identifier);
bool GetHalfFrames(const char* identifier);
bool GetCanUseDisplayLink(const char* identifier);
// The slow group (the first generation and the second iPod) is not fast.
bool GetFastHardware(const char* identifier);
bool IsSimulator(const char* identifier);

// Retina: the model is not one of the low-density ones, and the display is
// dense (highDensityDisplay). On the simulator only the display counts. The
// first iPad, the iPad 2 and the iPad Mini never are; a missing identifier
// never is.
bool IsRetina(const char* identifier, bool highDensityDisplay);

} // namespace UIDeviceHardware

} // namespace Pelvane
