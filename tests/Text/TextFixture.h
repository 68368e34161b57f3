// Fonts for the text tests: the system's DejaVu Sans Bold, Noto Sans Arabic
// and Droid Sans Fallback linked into a temporary folder mounted as the data
// folder, and the font manager started the way the game starts it.
#pragma once

#include "Text/FontFace.h"
#include "Text/FontManager.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace TextTestFonts
{
constexpr const char* Latin = "Fonts/DejaVuSans-Bold.ttf";
constexpr const char* Arabic = "Fonts/NotoSansArabic-Regular.ttf";
constexpr const char* Fallback = "Fonts/DroidSansFallbackFull.ttf";
} // namespace TextTestFonts

class TextTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes to a file of the mounted temporary folder.
    void WriteFile(const std::string& path, const std::string& bytes) const;

    Pelvane::FontManager& manager = Pelvane::FontManager::GetInstance();
    Pelvane::FontFace* latin = nullptr;
    std::filesystem::path folder;
};
