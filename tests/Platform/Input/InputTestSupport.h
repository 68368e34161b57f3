// Shared helpers of the input tests: an in-memory file system, a UI stand-in
// that records (and may consume) events and a short text form of events so
// that a frame's events compare as one list. Log lines are caught with
// LogCapture.
#pragma once

#include "Core/Strings/StringHash.h"
#include "IO/Files/FileSystem.h"
#include "IO/Files/FileSystemRegistry.h"
#include "Platform/Input/InputConsumer.h"
#include "Platform/Input/InputManager.h"
#include "Platform/Touch/TouchDevice.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace PelvaneTest
{

using namespace Pelvane;

inline uint32_t Hash(const std::string& text)
{
    return HashString(text.c_str(), static_cast<unsigned>(text.size()));
}

// Files held in memory. beforeLoad, when set, runs inside LoadFile (tests use
// it to hold a load open).
class MemoryFileSystem : public IFileSystem
{
public:
    bool Exists(const char* path) override { return files.count(path) != 0; }
    uint32_t GetFileSize(const char* path) override
    {
        auto f = files.find(path);
        return f == files.end() ? InvalidFileSize : static_cast<uint32_t>(f->second.size());
    }
    bool LoadFile(const char* path, uint8_t*& data, uint32_t& size, bool& ownsData) override
    {
        auto f = files.find(path);
        if (f == files.end() || data != nullptr)
        {
            return false;
        }
        if (beforeLoad)
        {
            beforeLoad();
        }
        data = new uint8_t[f->second.size() + 1];
        std::memcpy(data, f->second.data(), f->second.size());
        size = static_cast<uint32_t>(f->second.size());
        ownsData = true;
        return true;
    }
    IFileStream* Open(const char*, uint32_t) override { return nullptr; }
    bool Delete(const char*) override { return false; }

    std::map<std::string, std::string> files;
    std::function<void()> beforeLoad;
};

// Text form of an event: "Touch16 PRESSED", "TouchAxisX16 MOVED 0.20 0.00",
// "Pointer DOWN #3", "MouseButton1 UP @2".
inline std::string Describe(const InputEvent& e)
{
    const uint32_t code = e.GetCode();
    std::string name;
    if (code >= InputControl::Touch1 && code < InputControl::Touch1 + 16)
        name = "Touch" + std::to_string(code - InputControl::Touch1 + 1);
    else if (code >= InputControl::TouchAxisX1 && code < InputControl::TouchAxisX1 + 16)
        name = "TouchAxisX" + std::to_string(code - InputControl::TouchAxisX1 + 1);
    else if (code >= InputControl::TouchAxisY1 && code < InputControl::TouchAxisY1 + 16)
        name = "TouchAxisY" + std::to_string(code - InputControl::TouchAxisY1 + 1);
    else if (code == InputControl::MouseButton1)
        name = "MouseButton1";
    else if (code == InputControl::MouseAxisX)
        name = "MouseAxisX";
    else if (code == InputControl::MouseAxisY)
        name = "MouseAxisY";
    else if (code == InputControl::Pointer)
        name = "Pointer";
    else
        name = "Code" + std::to_string(code);

    static const char* states[] = {"PRESSED", "DOWN", "RELEASED", "UP", "MOVED"};
    for (int bit = 0; bit < 5; ++bit)
    {
        if (e.GetState() & (1u << bit))
        {
            name += std::string(" ") + states[bit];
        }
    }
    char extra[64] = "";
    if ((e.eventType & InputEvent::AXIS) && code == InputControl::MouseAxisZ)
        std::snprintf(extra, sizeof(extra), " %.2f %.2f %.2f", e.body.axis.value, e.body.axis.delta,
                      e.body.axis.pointerY);
    else if (e.eventType & InputEvent::AXIS)
        std::snprintf(extra, sizeof(extra), " %.2f %.2f", e.body.axis.value, e.body.axis.delta);
    else if (e.eventType & InputEvent::POINTER)
        std::snprintf(extra, sizeof(extra), " #%u", e.body.pointer.sequence);
    else if (e.timeStamp != 0)
        std::snprintf(extra, sizeof(extra), " @%u", e.timeStamp);
    return name + extra;
}

// The UI's place in the input pass: records every event offered and consumes
// those the test asks it to.
class RecordingConsumer : public IInputConsumer
{
public:
    void BeginInput() override { ++begun; }
    int OfferInput(const InputEvent& event) override
    {
        offered.push_back(Describe(event));
        return consume && consume(event) ? 1 : 0;
    }
    bool EndInput() override
    {
        ++ended;
        return false;
    }

    // The offered events of one finger slot (1-based) and of the mouse.
    std::vector<std::string> Take(int slot)
    {
        std::vector<std::string> kept;
        const std::string n = std::to_string(slot);
        for (const std::string& e : offered)
        {
            auto isSlot = [&](const std::string& prefix) { return e.rfind(prefix + n + " ", 0) == 0; };
            if (isSlot("Touch") || isSlot("TouchAxisX") || isSlot("TouchAxisY") || e.rfind("Pointer", 0) == 0 ||
                e.rfind("Mouse", 0) == 0)
            {
                kept.push_back(e);
            }
        }
        offered.clear();
        return kept;
    }

    // The offered events of the mouse emulation only.
    std::vector<std::string> TakeMouse()
    {
        std::vector<std::string> kept;
        for (const std::string& e : offered)
        {
            if (e.rfind("Mouse", 0) == 0)
                kept.push_back(e);
        }
        offered.clear();
        return kept;
    }

    std::vector<std::string> offered;
    std::function<bool(const InputEvent&)> consume;
    int begun = 0;
    int ended = 0;
};

// Every test starts with no devices, no bindings, no mounts, the start
// index at 0 and the recording UI installed.
class InputFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        files = new MemoryFileSystem();
        FileSystemRegistry::GetInstance().Mount(files, 0, 0);
        TouchDevice::SetStartIndex(0);
        InputManager::GetInstance().SetInputConsumer(&ui);
    }

    void TearDown() override
    {
        InputManager::GetInstance().Shutdown();
        InputManager::GetInstance().SetInputConsumer(nullptr);
        FileSystemRegistry::GetInstance().UnmountAll();
    }

    InputManager& Manager() { return InputManager::GetInstance(); }

    MemoryFileSystem* files = nullptr;
    RecordingConsumer ui;
};

} // namespace PelvaneTest
