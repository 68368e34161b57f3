// The "textfields" screen through the whole shell, headless at the fixed
// step: taps and typed text from a touch script reach the fields as the
// window system's events would.
#include "ShellRunCheck.h"

#include "Platform/Input/KeyboardSDL.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Text/ComponentTextInput.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace UITestSupport;

namespace
{

// A script line tapping (x, y) in viewport pixels over two frames.
std::string Tap(int frame, float x, float y)
{
    // The script takes positions as fractions of the 1024 x 768 viewport, so (300, 130) becomes
    // 0.292969 and 0.169271. Press and release share the position and the number 0, so they belong
    // to one touch, and each line ends in a newline so that taps and other script lines can be
    // joined with +.
    const std::string at = " 0 " + std::to_string(x / 1024.0f) + " " + std::to_string(y / 768.0f) + "\n";
    return std::to_string(frame) + " down" + at + std::to_string(frame + 2) + " up" + at;
}

} // namespace

TEST(TextFieldsRun, TapsAndTypedTextFillTheFieldsTheirOwnWay)
{
    UIShellRun run;
    run.screen = "textfields";
    run.frames = 60;
    // Each tap is lifted two frames after it begins and its text or key follows two frames later,
    // so what is typed goes to the field tapped last. The tap at frame 40 also takes the input
    // away from the third field.
    run.touchScript = Tap(10, 300, 130) + "14 text \"héllo\"\n" + Tap(20, 300, 230) + "24 text \"abcdef\"\n" +
                      Tap(30, 300, 330) + "34 key Backspace down\n35 key Backspace up\n" + Tap(40, 300, 430) +
                      "44 text \"ab日\"\n";
    std::map<std::string, std::string> stored;
    std::map<std::string, std::string> shown;
    KestUI::ComponentScreen* displayed = nullptr;
    run.onDisplayed = [&](KestUI::ComponentScreen* screen) {
        displayed = screen;
        // Upper-case, as a filter that rewrites what is typed.
        struct Upper
        {
            // Only the bytes a to z are changed, so the bytes of a multi-byte UTF-8 character pass
            // through whole.
            void Filter(KestUI::ComponentTextInput*, const std::string& typed, std::string& edit)
            {
                edit = typed;
                for (char& c : edit)
                    if (c >= 'a' && c <= 'z')
                        c = static_cast<char>(c - 'a' + 'A');
            }
        };
        // Static because the filter is called through this address in later frames, long after
        // this callback has returned.
        static Upper upper;
        auto* filtered = static_cast<KestUI::ComponentTextInput*>(screen->FindComponent("filtered"));
        ASSERT_NE(filtered, nullptr);
        filtered->textFilter.Register({&upper, &Upper::Filter});
    };
    run.afterUpdate = [&](int64_t frame) {
        // The last input comes at frame 44, so by frame 59 the fields have settled. They are read
        // inside the run and copied out for the checks after it.
        if (frame != 59 || displayed == nullptr)
            return;
        for (const char* name : {"masked", "limited", "placeholder", "filtered"})
        {
            auto* field = static_cast<KestUI::ComponentTextInput*>(displayed->FindComponent(name));
            ASSERT_NE(field, nullptr) << name;
            stored[name] = field->GetInputText();
            shown[name] = field->GetText().CStr();
        }
    };
    ASSERT_EQ(RunUIShell(run), 0);
    ASSERT_TRUE(run.result.screenShown);
    // The é takes two bytes in UTF-8 but gets one asterisk: six bytes stored, five shown.
    EXPECT_EQ(stored["masked"], "héllo");
    EXPECT_EQ(shown["masked"], "*****");
    EXPECT_EQ(stored["limited"], "abc");
    EXPECT_EQ(stored["placeholder"], "");
    EXPECT_EQ(shown["placeholder"], "name") << "left empty, it shows its placeholder again";
    EXPECT_EQ(stored["filtered"], "AB日");
    Pelvane::KeyboardSDL::GetSDLInstance().Hide();
}
