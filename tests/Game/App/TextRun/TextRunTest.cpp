// The screens in the player's language, end to end: `kivastorel --headless
// --fixed-step --size 480x320 --touch-script tests/fixtures/app/text-run.touch`
// with a new save and the setting "language" at French, Japanese and
// Russian, on the build's data with the test wave list of
// tests/fixtures/app/text-run-data laid over it (one bomb at a time down the
// middle). The script swipes through the classic menu fruit and then through
// the first bomb, which ends the game; the results follow.
//
// The labels the game trace lists on the title menu, the classic HUD and the
// results must be the string table's texts of their keys in the run's
// language (read from Data/strings/GameText.tsv, not copied here), never the
// English text where the language's differs; and the picture of the results
// must show drawn text in each label's traced rectangle, and so must the
// picture of the unlock banner that cutting the bomb brings, so a language
// whose letters no font face holds fails.
#include "MenuRunSupport.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace MenuRun;
using PelvaneTest::Joined;

namespace
{

const std::string kTextTouch = kFixtures + "/text-run.touch";
// The results rest from about frame 450; their picture is taken just after.
constexpr int kResultsFrame = 455;
constexpr int kFrames = kResultsFrame + 1;
// Cutting the bomb unlocks an achievement: its banner drops in (half a
// second) and stays from about frame 255 to 390; its picture is taken then.
constexpr int kBannerFrame = 300;
// The banner's two lines (topBar.xml: the banner rests at 240,100, below
// the HUD's top row, its lines 210 x 18 centred 10 right of it and 9 above
// and below). The trace lists the top bar once, before the banner is in
// view, so these are the screen file's own.
const Rect kBannerLines[] = {Rect{145, 82, 355, 100}, Rect{145, 100, 355, 118}};
constexpr auto kDeadline = 280s;

// The string table's key of each label the three screens show, by its path
// below its screen.
const std::map<std::string, std::string>& LabelKeys()
{
    static const std::map<std::string, std::string> keys = {
        {"title.titleShadow", "UI_TITLE"},
        {"title.titleText", "UI_TITLE"},
        {"title.subtitle", "UI_SLICE_TO_PLAY"},
        {"classicMode.label", "UI_CLASSIC"},
        {"arcadeMode.label", "UI_ARCADE"},
        {"zenMode.label", "UI_ZEN"},
        {"versusMode.label", "UI_VERSUS"},
        {"top.leftSide.bestScoreText", "UI_HUD_BEST"},
        {"gameOver", "UI_GAME_OVER"},
        {"scoreSide.score.scoreTitle", "UI_SCORE"},
        {"scoreSide.score.bestTitle", "UI_BEST"},
        {"infoBox.classicFruitFact.fruitFactHeader", "UI_FRUIT_FACT"},
        {"retry.label", "UI_RETRY"},
        {"quit.label", "UI_MENU"},
    };
    return keys;
}

std::string Unescaped(const std::string& cell)
{
    std::string text;
    for (size_t i = 0; i < cell.size(); ++i)
    {
        if (cell[i] == '\\' && i + 1 < cell.size())
        {
            const char c = cell[++i];
            text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        else
            text += cell[i];
    }
    return text;
}

std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t'))
        cells.push_back(cell);
    return cells;
}

// The game's own texts (the table "KivastorelMobile") of one language
// column, an empty cell taking the english_us text.
std::map<std::string, std::string> Texts(const std::string& column)
{
    std::map<std::string, std::string> texts;
    std::ifstream in(KIVASTOREL_STRINGS);
    std::vector<std::string> header;
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> cells = Cells(line);
        if (header.empty())
        {
            header = cells;
            continue;
        }
        if (cells.size() < 3 || cells[0] != "KivastorelMobile")
            continue;
        std::string text = cells[2];
        for (size_t c = 3; c < cells.size() && c < header.size(); ++c)
            if (header[c] == column && !cells[c].empty())
                text = cells[c];
        texts[cells[1]] = Unescaped(text);
    }
    return texts;
}

// The words of a trace line, a quoted word taken whole and unquoted.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool any = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (quoted && c == '\\' && i + 1 < line.size())
            word += line[++i];
        else if (c == '"')
            quoted = !quoted, any = true;
        else if (!quoted && (c == ' ' || c == '\t'))
        {
            if (any || !word.empty())
                words.push_back(word);
            word.clear();
            any = false;
        }
        else
            word += c;
    }
    if (any || !word.empty())
        words.push_back(word);
    return words;
}

struct Label
{
    std::string path;
    Rect rect;
    std::string text;
};

// The "text:PATH=L,T,R,B:TEXT" words of a show line.
std::vector<Label> Labels(const std::string& showLine)
{
    std::vector<Label> labels;
    for (const std::string& word : Words(showLine))
    {
        if (!word.starts_with("text:"))
            continue;
        const size_t equals = word.find('=');
        const size_t colon = word.find(':', equals);
        Label l;
        Rect& r = l.rect;
        if (equals == std::string::npos || colon == std::string::npos ||
            std::sscanf(word.c_str() + equals + 1, "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) != 4)
        {
            ADD_FAILURE() << "a label word without its rectangle: " << word;
            continue;
        }
        l.path = word.substr(5, equals - 5);
        l.text = word.substr(colon + 1);
        labels.push_back(l);
    }
    return labels;
}

// The share of the rectangle's pixels at a sharp edge: the channel
// differences to the right-hand or lower neighbour sum above 200. The
// labels' dark stroke against their light or red fill makes many (a tenth
// of the rectangle and more); the wood and the panels behind them, smooth or
// softly grained, make almost none (2 % at most, beside the fact's fruit).
float EdgeShare(const Picture& p, const Rect& r)
{
    int edges = 0;
    int all = 0;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, p.height - 1); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, p.width - 1); ++x)
        {
            const size_t i = (static_cast<size_t>(y) * p.width + x) * 4;
            int right = 0;
            int below = 0;
            for (int c = 0; c < 3; ++c)
            {
                right += std::abs(p.pixels[i + c] - p.pixels[i + 4 + c]);
                below += std::abs(p.pixels[i + c] - p.pixels[i + static_cast<size_t>(p.width) * 4 + c]);
            }
            edges += std::max(right, below) > 200 ? 1 : 0;
            ++all;
        }
    return all > 0 ? static_cast<float>(edges) / static_cast<float>(all) : 0.0f;
}

Picture ReadPicture(const std::string& path, int frame)
{
    Picture p;
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_TRUE(Pelvane::PngFile::ReadRGBA8(path.c_str(), p.pixels, width, height)) << "no picture " << path;
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    p.frame = frame;
    return p;
}

struct Language
{
    const char* setting;
    const char* column;
};

void PrintTo(const Language& language, std::ostream* out)
{
    *out << language.setting;
}

class TextRun : public ::testing::TestWithParam<Language>
{
};

TEST_P(TextRun, TheScreensShowTheTablesTextsAndDrawThem)
{
    const Language language = GetParam();
    const std::map<std::string, std::string> texts = Texts(language.column);
    const std::map<std::string, std::string> english = Texts("english_us");
    ASSERT_FALSE(texts.empty()) << "no texts read from " << KIVASTOREL_STRINGS;

    const std::filesystem::path folder = PelvaneTest::FreshRunFolder("text-run-" + std::string(language.setting));
    OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/text-run-data", folder / "data");
    const std::string trace = (folder / "run.trace").string();
    const std::string shot = (folder / "results.png").string();
    const std::string bannerShot = (folder / "banner.png").string();
    const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, kFrames)
                                                 .Set("ALSOFT_DRIVERS", "null")
                                                 .Set("KIVASTOREL_LANGUAGE", language.setting)
                                                 .Add("--size", "480x320")
                                                 .Add("--touch-script", kTextTouch)
                                                 .Screenshot(kResultsFrame, shot)
                                                 .Screenshot(kBannerFrame, bannerShot)
                                                 .Add("--data", (folder / "data").string())
                                                 .Inside(folder)
                                                 .Traced(trace, kSeed);
    const PelvaneTest::GameRun run = PelvaneTest::RunGame(command, folder / "sh-errors", kDeadline);
    ASSERT_TRUE(run.RanToTheEnd()) << "the run ended with wait status " << run.status << ":\n"
                                   << Joined(run.output);

    const std::vector<std::string> lines = ReadLines(trace);
    const std::vector<TraceLine> t = ParseAll(lines);
    const std::string all = Joined(lines);
    const size_t menu = Find(t, "show", {"mainscreen"});
    const size_t hud = Find(t, "show", {"ingameHudClassicScreen"}, menu);
    const size_t over = Find(t, "gameover", {}, hud);
    const size_t results = Find(t, "show", {"resultsScreen"}, over);
    ASSERT_LT(results, t.size()) << "the run did not go from the title menu through a game to the results:\n"
                                 << all;
    ASSERT_LE(t[results].frame, kResultsFrame) << "the results came after their picture was taken";

    // Every label each screen lists shows its key's text in the language.
    int translated = 0;
    std::vector<std::string> shownOnResults;
    for (const size_t line : {menu, hud, results})
    {
        for (const Label& l : Labels(lines[line]))
        {
            const auto key = LabelKeys().find(l.path);
            if (key == LabelKeys().end())
            {
                ADD_FAILURE() << "no key known for the label " << l.path << " in " << lines[line];
                continue;
            }
            ASSERT_EQ(texts.count(key->second), 1u) << key->second << " is not in the table";
            const std::string& expected = texts.at(key->second);
            EXPECT_EQ(l.text, expected) << l.path << " (" << key->second << ") in " << language.column;
            if (expected != english.at(key->second))
            {
                EXPECT_NE(l.text, english.at(key->second)) << l.path << " shows the English text";
                ++translated;
            }
            if (line == results)
                shownOnResults.push_back(l.path);
        }
    }
    // The title menu and the results carry their labels; most have a text
    // of the language's own, so a run that fell back to English fails above.
    EXPECT_GE(Labels(lines[menu]).size(), 6u) << lines[menu];
    EXPECT_GE(shownOnResults.size(), 5u) << lines[results];
    EXPECT_GE(translated, 4) << "too few labels differ from the English texts to tell the language";

    // The results' picture shows drawn text inside each label's rectangle.
    const Picture p = ReadPicture(shot, kResultsFrame);
    ASSERT_EQ(p.width, 480);
    ASSERT_EQ(p.height, 320);
    for (const Label& l : Labels(lines[results]))
    {
        const float share = EdgeShare(p, l.rect);
        EXPECT_GE(share, 0.06f) << "no text drawn for " << l.path << " (\"" << l.text << "\") at " << l.rect.left
                                << "," << l.rect.top << "," << l.rect.right << "," << l.rect.bottom;
    }

    // The unlock banner, in view at its picture's frame, draws both its
    // lines: the unlocked title and the achievement's name.
    const size_t unlock = Find(t, "command", {"SetTexture", "topBar.unlockBanner.icon"}, over);
    ASSERT_LT(unlock, t.size()) << "cutting the bomb unlocked nothing:\n" << all;
    EXPECT_GE(kBannerFrame, t[unlock].frame + 35) << "the banner is still dropping in at its picture";
    EXPECT_LE(kBannerFrame, t[unlock].frame + 165) << "the banner has gone at its picture";
    const Picture banner = ReadPicture(bannerShot, kBannerFrame);
    ASSERT_EQ(banner.width, 480);
    for (const Rect& r : kBannerLines)
        EXPECT_GE(EdgeShare(banner, r), 0.06f) << "no text drawn on the banner at " << r.left << "," << r.top << ","
                                               << r.right << "," << r.bottom;

    PelvaneTest::RemoveUnlessFailed(folder, HasFailure());
}

INSTANTIATE_TEST_SUITE_P(Languages, TextRun,
                         ::testing::Values(Language{"fr", "french"}, Language{"ja", "japanese"},
                                           Language{"ru", "russian"}),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.setting); });

} // namespace
