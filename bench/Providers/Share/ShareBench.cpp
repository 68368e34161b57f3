// What a share costs at the end of a game, at 480 x 320 and 2048 x 1536: the
// frame read back from GL and turned top first, made a PNG in base64, put in
// its JSON body and signed (HMAC-SHA256 over the body's digest), against the
// shell's own screenshot path for the same frame (read back, turned, PNG
// written to a file) as the reference. The frame is an offscreen
// framebuffer of that size on the test GL context (llvmpipe).
#include "support/Graphics/GLTestContext.h"

#include "Picture/Formats/PngFile.h"
#include "Platform/Views/UIImageHelper.h"
#include "Crypto/PartnerSignature.h"
#include "Providers/Share/SharePicture.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <json/value.h>
#include <json/writer.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// A framebuffer of w x h with a picture in it (bands of colour, so the PNG
// has something to compress and nothing is uniform).
class Frame
{
public:
    Frame(int w, int h)
    {
        context = GLTestContext::Get();
        if (context == nullptr)
            return;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glViewport(0, 0, w, h);
        glEnable(GL_SCISSOR_TEST);
        for (int band = 0; band < 16; ++band)
        {
            glScissor(0, band * h / 16, w, h / 16 + 1);
            glClearColor(static_cast<float>(band) / 16.0f, 0.5f, 1.0f - static_cast<float>(band) / 16.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glScissor(w / 4, h / 4, w / 2, h / 2);
        glClearColor(0.9f, 0.8f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glFinish();
    }
    ~Frame()
    {
        if (context == nullptr)
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
    bool Ready() const { return context != nullptr && ok; }

private:
    GLTestContext* context = nullptr;
    GLuint texture = 0;
    GLuint framebuffer = 0;
    bool ok = false;
};

void Share(benchmark::State& state)
{
    const uint32_t w = static_cast<uint32_t>(state.range(0));
    const uint32_t h = static_cast<uint32_t>(state.range(1));
    Frame frame(static_cast<int>(w), static_cast<int>(h));
    if (!frame.Ready())
    {
        state.SkipWithError("no GL framebuffer");
        return;
    }
    const std::string key = "share-bench-key";
    size_t bytes = 0;
    for (auto _ : state)
    {
        std::vector<uint8_t> rgba;
        std::string image;
        if (!SharePicture::ReadFrame(w, h, rgba) || !SharePicture::EncodeBase64Png(rgba, w, h, image))
        {
            state.SkipWithError("the share's picture failed");
            return;
        }
        Json::Value body(Json::objectValue);
        body["text"] = "I just scored 123 @Kivastorel. Can you beat that?";
        body["url"] = "https://kivastorel.example.invalid/p";
        body["image"] = std::move(image);
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        const std::string text = Json::writeString(writer, body);
        const std::string signature =
            Pelvane::PartnerSignature(key, "POST", "/share/share", 1765929600, "0123456789abcdef0123456789abcdef", text);
        benchmark::DoNotOptimize(signature);
        bytes = text.size();
    }
    state.counters["body_bytes"] = static_cast<double>(bytes);
}

void ShellScreenshot(benchmark::State& state)
{
    const uint32_t w = static_cast<uint32_t>(state.range(0));
    const uint32_t h = static_cast<uint32_t>(state.range(1));
    Frame frame(static_cast<int>(w), static_cast<int>(h));
    if (!frame.Ready())
    {
        state.SkipWithError("no GL framebuffer");
        return;
    }
    const std::string file =
        (std::filesystem::temp_directory_path() / ("share-bench-" + std::to_string(getpid()) + ".png")).string();
    for (auto _ : state)
    {
        int bw = 0;
        int bh = 0;
        uint8_t* pixels = Pelvane::UIImageHelper::ConvertViewToBitmapRGBA8(w, h, &bw, &bh, false);
        const bool written = pixels != nullptr && Pelvane::PngFile::WriteRGBA8(file.c_str(), pixels, w, h);
        std::free(pixels);
        if (!written)
        {
            state.SkipWithError("the screenshot failed");
            return;
        }
    }
    std::filesystem::remove(file);
}

BENCHMARK(Share)->Args({480, 320})->Args({2048, 1536})->Unit(benchmark::kMillisecond);
BENCHMARK(ShellScreenshot)->Args({480, 320})->Args({2048, 1536})->Unit(benchmark::kMillisecond);

} // namespace
