// gamedata: makes the game's generated textures and sounds from recipes.
//
//   gamedata RECIPES.xml OUTDIR
//
// RECIPES holds either <textures> with <texture> recipes, each written as
// OUTDIR/NAME (a ".tex" container), or <sounds> with <sound> recipes, each
// written as OUTDIR/name.ogg with the name lower-cased: the game plays sounds
// by name whatever its case, and its sound bank opens the lower-cased file.
// The formats are documented at the top of the recipe files in
// Data/generated. The same recipes always give the same bytes. Any error in
// the file is reported with its line, and then nothing is written; each
// output is written beside its place and renamed over it once complete, so a
// failure never leaves a damaged file behind.
#include "SoundSynth.h"
#include "TexturePainter.h"

#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{

int Fail(const std::string& where, const std::string& cause)
{
    std::fprintf(stderr, "gamedata: %s: %s\n", where.c_str(), cause.c_str());
    return 1;
}

struct Output
{
    std::string file;
    std::vector<uint8_t> bytes;
};

bool WriteWhole(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path partial = path.string() + ".partial";
    std::error_code error;
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        if (out)
        {
            std::filesystem::rename(partial, path, error);
            if (!error)
                return true;
        }
    }
    std::filesystem::remove(partial, error);
    return false;
}

// A-Z lowered; other bytes stay as they are.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: gamedata RECIPES.xml OUTDIR\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::filesystem::path folder = argv[2];

    std::ifstream in(input, std::ios::binary);
    if (!in)
        return Fail(input, "cannot open it");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // TinyXML steps over a UTF-8 sequence by its lead byte's length, also
    // past the end of the text: a few more NULs keep it inside the buffer.
    text.append(4, '\0');
    TiXmlDocument xml;
    xml.Parse(text.c_str());
    if (xml.Error())
        return Fail(input + ":" + std::to_string(xml.ErrorRow()),
                    std::string("malformed XML: ") + xml.ErrorDesc() + " (column " + std::to_string(xml.ErrorCol()) +
                        ")");
    const TiXmlElement* root = xml.RootElement();
    if (root == nullptr)
        return Fail(input, "malformed XML: no root element");
    const std::string kind = root->Value();
    if (kind != "textures" && kind != "sounds")
        return Fail(input, "the root element is <" + kind + ">, not <textures> or <sounds>");
    const bool textures = kind == "textures";
    const std::string item = textures ? "texture" : "sound";

    // Every recipe is read before anything is made, so that a mistake
    // anywhere in the file writes nothing.
    GameData::RecipeLog log{input};
    std::vector<GameData::TextureRecipe> textureRecipes;
    std::vector<GameData::SoundRecipe> soundRecipes;
    std::set<std::string> names;
    for (const TiXmlElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
    {
        if (item != e->Value())
        {
            log.Error(e->Row(), e->Value(), "unknown element (expected <" + item + ">)");
            continue;
        }
        std::string name;
        if (textures)
        {
            textureRecipes.emplace_back();
            GameData::ReadTextureRecipe(*e, log, textureRecipes.back());
            name = textureRecipes.back().name;
        }
        else
        {
            soundRecipes.emplace_back();
            GameData::ReadSoundRecipe(*e, log, soundRecipes.back());
            name = soundRecipes.back().name;
        }
        // Sound names differing only in case would share their file.
        if (!name.empty() && !names.insert(textures ? name : Lower(name)).second)
            log.Error(e->Row(), item, "the name \"" + name + "\" is used twice");
    }
    if (log.errors == 0 && names.empty())
        log.Error(root->Row(), kind, "no <" + item + "> recipes");
    if (log.errors != 0)
        return 1;

    std::vector<Output> outputs;
    for (const GameData::TextureRecipe& recipe : textureRecipes)
    {
        outputs.push_back(Output{recipe.name, {}});
        if (!GameData::MakeTexture(recipe, outputs.back().bytes))
            return Fail(input, "texture \"" + recipe.name + "\" cannot be made");
    }
    for (const GameData::SoundRecipe& recipe : soundRecipes)
    {
        outputs.push_back(Output{Lower(recipe.name) + ".ogg", {}});
        std::string cause;
        if (!GameData::MakeSound(recipe, outputs.back().bytes, cause))
            return Fail(input, "sound \"" + recipe.name + "\": " + cause);
    }

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const Output& output : outputs)
    {
        if (!WriteWhole(folder / output.file, output.bytes))
            return Fail((folder / output.file).string(), "cannot write it");
    }
    return 0;
}
