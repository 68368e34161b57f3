#include "Platform/Input/InputManager.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Core/Threads/Scheduler.h"
#include "IO/Files/File.h"
#include "Platform/Input/InputBindings.h"
#include "Platform/Input/KeyboardDevice.h"
#include "Platform/Shell/MissingFileReport.h"
#include "Platform/Touch/MouseEmulationDevice.h"
#include "Platform/Touch/ThreadSafeTouchDevice.h"

#include <cstdio>
#include <cstring>

namespace Pelvane
{

namespace
{

// Set on the thread that runs the input pass while it runs, so that a load
// from one of its listeners is refused instead of waiting for itself.
thread_local bool t_inInputPass = false;

IInputConsumer& DefaultConsumer()
{
    static IInputConsumer consumer;
    return consumer;
}

struct NameRow
{
    uint32_t hash;
    uint32_t value;
};

uint32_t Hash(const char* name)
{
    return HashString(name, static_cast<unsigned>(std::strlen(name)));
}

std::vector<NameRow> BuildControlTable()
{
    std::vector<NameRow> rows;
    char name[32];
    for (uint32_t i = 1; i <= 8; ++i)
    {
        std::snprintf(name, sizeof(name), "MouseButton%u", i);
        rows.push_back({Hash(name), InputControl::MouseButton1 + i - 1});
    }
    rows.push_back({Hash("MouseAxisX"), InputControl::MouseAxisX});
    rows.push_back({Hash("MouseAxisY"), InputControl::MouseAxisY});
    rows.push_back({Hash("MouseAxisZ"), InputControl::MouseAxisZ});
    for (uint32_t i = 1; i <= 16; ++i)
    {
        std::snprintf(name, sizeof(name), "Touch%u", i);
        rows.push_back({Hash(name), InputControl::Touch1 + i - 1});
    }
    for (uint32_t i = 1; i <= 16; ++i)
    {
        std::snprintf(name, sizeof(name), "TouchAxisX%u", i);
        rows.push_back({Hash(name), InputControl::TouchAxisX1 + i - 1});
    }
    for (uint32_t i = 1; i <= 16; ++i)
    {
        std::snprintf(name, sizeof(name), "TouchAxisY%u", i);
        rows.push_back({Hash(name), InputControl::TouchAxisY1 + i - 1});
    }
    rows.push_back({Hash("AccelAxisX"), InputControl::AccelAxisX});
    rows.push_back({Hash("AccelAxisY"), InputControl::AccelAxisY});
    rows.push_back({Hash("AccelAxisZ"), InputControl::AccelAxisZ});
    rows.push_back({Hash("Pointer"), InputControl::Pointer});
    // The keyboard's keys.
    for (uint32_t i = 0; i < 26; ++i)
    {
        std::snprintf(name, sizeof(name), "Key%c", static_cast<char>('A' + i));
        rows.push_back({Hash(name), InputControl::KeyA + i});
    }
    for (uint32_t i = 0; i < 10; ++i)
    {
        std::snprintf(name, sizeof(name), "Key%u", i);
        rows.push_back({Hash(name), InputControl::Key0 + i});
    }
    const char* const named[] = {"KeyEscape", "KeyBackspace", "KeyTab",   "KeyReturn", "KeySpace",
                                 "KeyPause",  "KeyLeft",      "KeyRight", "KeyUp",     "KeyDown"};
    for (uint32_t i = 0; i < sizeof(named) / sizeof(named[0]); ++i)
    {
        rows.push_back({Hash(named[i]), InputControl::KeyEscape + i});
    }
    for (uint32_t i = 1; i <= 12; ++i)
    {
        std::snprintf(name, sizeof(name), "KeyF%u", i);
        rows.push_back({Hash(name), InputControl::KeyF1 + i - 1});
    }
    return rows;
}

uint32_t Lookup(const std::vector<NameRow>& rows, uint32_t hash)
{
    if (hash == 0)
    {
        return 0;
    }
    for (const NameRow& row : rows)
    {
        if (row.hash == hash)
        {
            return row.value;
        }
    }
    return 0;
}

// Clears the loading count when a load ends, whichever way it ends.
struct LoadingScope
{
    explicit LoadingScope(std::atomic<int>& c) : count(c) { count.fetch_add(1); }
    ~LoadingScope() { count.fetch_sub(1); }
    std::atomic<int>& count;
};

} // namespace

InputManager& InputManager::GetInstance()
{
    static InputManager instance;
    return instance;
}

InputManager::InputManager() : consumer(&DefaultConsumer())
{
}

InputManager::~InputManager() = default;

void InputManager::ForwardToDevices(void* argument)
{
    for (InputDevice* device : devices)
    {
        device->Receive(argument);
    }
}

void InputManager::CreateDevices(uint32_t)
{
    // The keyboard and the mouse's other buttons first: they send nothing
    // while idle, so a frame without keys reads as it did without this
    // device; and a key goes to the UI before the frame's touches, whose
    // hover test over a screen that keeps touches from the game would count
    // every later event of the frame as taken by the UI, keys included.
    KeyboardDevice* keyboard = new KeyboardDevice();
    KeyboardDevice::SetInstance(keyboard);
    AddDevice(keyboard);
    ThreadSafeTouchDevice* touch = new ThreadSafeTouchDevice();
    TouchDevice::SetInstance(touch);
    AddDevice(touch);
    // After the touch device, so that it reads what the touch device latched
    // in the same frame.
    AddDevice(new MouseEmulationDevice(touch));
}

void InputManager::AddDevice(InputDevice* device)
{
    if (device == nullptr)
    {
        return;
    }
    device->Init();
    devices.push_back(device);
}

bool InputManager::LoadBindings(const char* path)
{
    if (t_inInputPass)
    {
        PELVANE_LOG_ERROR("Input bindings \"%s\" not loaded: called from inside the input pass", path ? path : "");
        return false;
    }
    if (path == nullptr || path[0] == '\0')
    {
        PELVANE_LOG_ERROR("Input bindings not loaded: no path");
        return false;
    }
    ScopedLock serialise(loadLock);
    LoadingScope scope(loading);
    // Update raises dispatching before it looks at loading, and this side the
    // other way round, so at least one of the two sees the other and gives way.
    while (dispatching.load())
    {
        Scheduler::Yield();
    }

    if (!File::Exists(path))
    {
        if (IsFirstMissingFileReport(path))
            PELVANE_LOG_ERROR("Input bindings \"%s\" not found", path);
        return false;
    }
    const uint32_t ownerId = HashString(path, static_cast<unsigned>(std::strlen(path)));
    if (File::GetFileSize(path) == 0)
    {
        // An empty file binds nothing, and that is no failure.
        return true;
    }
    File file(path);
    if (!file.Load())
    {
        PELVANE_LOG_ERROR("Input bindings \"%s\" could not be read", path);
        return false;
    }
    for (const InputBinding& binding : InputBindings::Parse(file.GetData(), file.GetSize(), path))
    {
        Bind(binding.codes, binding.stateMask, SmartPtr<InputListener>(new InputListener(InputDelegate(), binding.actionId, ownerId)));
    }
    return true;
}

void InputManager::Bind(const std::vector<uint32_t>& codes, uint32_t stateMask, const SmartPtr<InputListener>& listener)
{
    for (uint32_t code : codes)
    {
        for (InputDevice* device : devices)
        {
            device->AddListener(code, stateMask, listener);
        }
    }
}

void InputManager::SetActionDelegate(uint32_t actionId, const InputDelegate& delegate)
{
    for (InputDevice* device : devices)
    {
        device->SetListenerDelegate(actionId, delegate);
    }
}

void InputManager::RemoveListeners(uint32_t ownerId)
{
    for (InputDevice* device : devices)
    {
        device->RemoveListeners(ownerId);
    }
}

void InputManager::ResetDevices()
{
    for (InputDevice* device : devices)
    {
        device->Reset();
    }
}

void InputManager::Update(float dt)
{
    if (loading.load() != 0 || t_inInputPass)
    {
        return;
    }
    dispatching.store(true);
    if (loading.load() != 0)
    {
        dispatching.store(false);
        return;
    }
    t_inInputPass = true;
    ++inputPasses;
    consumer->BeginInput();
    for (InputDevice* device : devices)
    {
        device->Update(dt);
    }
    consumer->EndInput();
    t_inInputPass = false;
    dispatching.store(false);
}

void InputManager::Shutdown()
{
    dispatching.store(false);
    std::vector<InputDevice*> doomed;
    doomed.swap(devices);
    for (InputDevice* device : doomed)
    {
        device->RemoveAllListeners();
        delete device;
    }
}

uint32_t InputManager::GetControlCode(uint32_t nameHash)
{
    static const std::vector<NameRow> rows = BuildControlTable();
    return Lookup(rows, nameHash);
}

uint32_t InputManager::GetStateFlag(uint32_t nameHash)
{
    static const std::vector<NameRow> rows = {
        {Hash("pressed"), InputEvent::PRESSED}, {Hash("released"), InputEvent::RELEASED},
        {Hash("down"), InputEvent::DOWN},       {Hash("up"), InputEvent::UP},
        {Hash("move"), InputEvent::MOVED},
    };
    return Lookup(rows, nameHash);
}

void InputManager::SetInputConsumer(IInputConsumer* c)
{
    consumer = c != nullptr ? c : &DefaultConsumer();
}

} // namespace Pelvane
