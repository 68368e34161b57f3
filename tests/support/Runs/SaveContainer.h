// The game's save container ("save2.bin" in a save folder) for the tests
// that look into what a run saved or lay a file there before one starts.
#pragma once

#include "IO/Files/ContainerFileSystem.h"
#include "IO/Files/FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace PelvaneTest
{

inline constexpr const char* kSaveContainer = "save2.bin";
inline constexpr uint32_t kSaveContainerSize = 102400;

// The bytes of a file in the save folder's container; nullopt when the
// container or the file is missing.
inline std::optional<std::string> ReadFromSave(const std::filesystem::path& save, const char* name)
{
    Pelvane::ContainerFileSystem container;
    if (!container.OpenImage(save.c_str(), kSaveContainer, kSaveContainerSize))
        return std::nullopt;
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    bool owns = false;
    if (!container.LoadFile(name, bytes, size, owns))
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(bytes), size);
    if (owns)
        delete[] bytes;
    return text;
}

// Writes a file into the save folder's container (made when missing).
inline bool WriteToSave(const std::filesystem::path& save, const char* name, const std::string& text)
{
    std::filesystem::create_directories(save);
    Pelvane::ContainerFileSystem container;
    container.OpenImage(save.c_str(), kSaveContainer, kSaveContainerSize);
    const std::unique_ptr<Pelvane::IFileStream> stream(container.Open(name, Pelvane::FileModeWriteNew));
    if (stream == nullptr)
        return false;
    const bool written = stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    const bool closed = stream->Close();
    return written && closed && container.Save();
}

} // namespace PelvaneTest
