// The UI set-up the UI benchmarks share: one project for the UI manager,
// a temporary data folder for the definitions a benchmark writes, and the
// small tree helpers.
//
// The benchmarks of this program share one UI manager. A benchmark whose
// definitions must come from its own folder starts the UI afresh; the others
// bring it up once and keep what they built in it.
#pragma once

#include "UI/ComponentBase/Component.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Manager/UIManager.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace Pelvane
{
class NativeFileSystem;
}

namespace BenchUI
{

constexpr float kWidth = 1024.0f;
constexpr float kHeight = 768.0f;

// Brings the UI manager up, unless it is up already (afresh: shuts down
// first whatever an earlier benchmark left up): a 1024 x 768 viewport, the
// components library's creators, no batcher and no default textures,
// definitions under "ui/components", the SKUs "~base" (after "~default")
// and "~iPad" (after "~base") with "~iPad" current; the root takes input.
KestUI::UIManager& StartUI(bool afresh);

// Mounts the system's DejaVu fonts and starts the font manager, once.
void StartFonts();

// A temporary folder mounted as game data for as long as it lives; the
// files a benchmark writes into it are removed with it.
class DataFolder
{
public:
    // tag names the folder (with the process id).
    explicit DataFolder(const char* tag);
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // Writes text to the path under the folder, making its folders.
    void Write(const std::string& path, const std::string& text) const;

private:
    std::filesystem::path folder;
    Pelvane::NativeFileSystem* data = nullptr;
};

// A visual of the type under parent at (x, y), w x h, taking input.
KestUI::ComponentVisual* AddVisual(KestUI::Component* parent, const char* type, float x, float y, float w, float h);

// The components of the subtree, c included.
uint32_t CountComponents(const KestUI::Component* c);

} // namespace BenchUI
