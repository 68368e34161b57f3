// Models per frame through Model::Render against the same meshes drawn the
// plain way (a prebuilt vertex and index buffer and the program per model,
// uniforms set by hand), on the offscreen GL context; and loading every
// generated model through Model::Load against Assimp reading the same
// meshes as binary PLY files.
#include "support/Graphics/GLTestContext.h"
#include "support/Graphics/TestTexture.h"

#include "Core/Log.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/Camera.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Models/Model.h"
#include "Render/Models/ModelTextures.h"

#include <benchmark/benchmark.h>

#ifdef PELVANE_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// FrameModels picks from these with i % 10 and builds file names from them, so each needs its
// "_single" and "_piece_1" models among the generated files.
const char* const kFruit[] = {"apple", "banana", "orange", "lemon", "lime", "kiwi", "peach", "plum", "pear", "mango"};
// Indexes 0 to 29 are whole fruit, each of the ten three times; 30 to 39 are one piece of each.
// Frame and FrameModels both run over the sum, so that model i has world matrix i.
constexpr int kWhole = 30;
constexpr int kHalves = 10;

// Gives the same texture whatever name is asked for, so both paths sample the same one. The static
// pointer holds a reference for the rest of the process, which keeps the handle PlainPath copies
// valid.
SmartPtr<Texture> WhiteTexture(const char*)
{
    static SmartPtr<Texture> texture(new TestTexture);
    return texture;
}

// The names are relative to the second mount made in Ready, not to the disk:
// "fruit/apple_single.mmd" below the root comes back as "models/fruit/apple_single.mmd", which
// Model::Load can be given as it is.
std::vector<std::string> ModelFiles()
{
    std::vector<std::string> names;
    const std::filesystem::path root = PELVANE_BINARY_DIR "/data/models";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        const std::string extension = entry.path().extension().string();
        if (extension == ".mmd" || extension == ".binmodel")
            names.push_back("models/" + std::filesystem::relative(entry.path(), root).string());
    }
    return names;
}

// Sets up the file systems, the device and the texture lookup once per process, and has to be
// called before any model is loaded. A failed first try is remembered too: tried stays true and
// ready false, so later benchmarks are skipped without mounting anything again.
bool Ready()
{
    static bool ready = false;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        GLTestContext* gl = GLTestContext::Get();
        if (gl == nullptr)
            return false;
        // The first mount serves the source tree's data, the second the generated models in the
        // build tree.
        auto* data = new NativeFileSystem;
        data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        auto* models = new NativeFileSystem;
        models->SetRoot(PELVANE_BINARY_DIR "/data", true);
        FileSystemRegistry::GetInstance().Mount(models, 0, 1);
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.Initialise(0, 0, 0);
        device.SetDepthTest(true);
        SetModelTextureLookup(&WhiteTexture);
        // The ".mmd" reader notes every parameter it applies: not what is
        // measured here.
        SetLogSink([](LogLevel level, const char* line) {
            if (level != LogLevel::Info)
                std::fprintf(stderr, "%s\n", line);
        });
        // A build without generated models counts as not ready, so the loops below never time an
        // empty list.
        ready = !ModelFiles().empty();
    }
    return ready;
}

// The frame's camera and the world matrices of its 40 models.
struct Frame
{
    Frame()
    {
        camera.SetPerspective(1.0f, 100.0f, 30.0f, 30.0f);
        const float position[3] = {0, 0, 20}, target[3] = {0, 0, 0};
        camera.SetPosition(position);
        camera.SetTarget(target);
        // PlainPath::DrawFrame takes its view and projection from RenderTransforms and not from
        // this struct, so a Frame has to be made before either path draws.
        camera.Apply();
        for (int i = 0; i < kWhole + kHalves; ++i)
        {
            Matrix4 world = Matrix4::Identity();
            // Each model is turned 0.7 radians further than the one before, so the world matrices
            // differ in rotation as well as in place.
            const float angle = 0.7f * static_cast<float>(i);
            Matrix4::RotateZ(world, std::sin(angle), std::cos(angle));
            // The fruit models are written 52 model units to a length unit.
            constexpr float kSize = 0.8f / 52.0f;
            Matrix4::ScaleXYZ(world, kSize, kSize, kSize);
            // The position is written straight into the matrix after turning and scaling, so it is
            // not scaled itself. The grid has 8 columns and 5 rows around the origin: model 13 is
            // in column 5, row 1, at x = 5 * 1.6 - 5.6 = 2.4 and y = 1.6 - 3.2 = -1.6.
            world.m[12] = static_cast<float>(i % 8) * 1.6f - 5.6f;
            world.m[13] = static_cast<float>(i / 8) * 1.6f - 3.2f;
            worlds.push_back(world);
        }
    }
    Camera camera;
    std::vector<Matrix4> worlds;
};

std::vector<SmartPtr<Model>> FrameModels()
{
    std::vector<SmartPtr<Model>> models;
    for (int i = 0; i < kWhole + kHalves; ++i)
    {
        // Index 0 gives "models/fruit/apple_single.mmd" and index 30
        // "models/fruit/apple_a_piece_1.mmd", the letter being the first of the fruit's name.
        const std::string fruit = kFruit[i % 10];
        const std::string name = i < kWhole ? "models/fruit/" + fruit + "_single.mmd"
                                            : "models/fruit/" + fruit + "_" + fruit[0] + "_piece_1.mmd";
        SmartPtr<Model> model;
        Model::Load(model, ModelCache::GetInstance(), name.c_str());
        models.push_back(model);
    }
    return models;
}

// Counts only the time this thread spends on a processor, so waiting for other threads or being
// scheduled out does not show in it. Only the difference of two readings means anything.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Shared by both paths, so that the cost of clearing is the same on each side and both start from
// the same colour and depth.
void BeginFrame()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void DrawModelFrame(const std::vector<SmartPtr<Model>>& models, const Frame& frame)
{
    BeginFrame();
    for (size_t i = 0; i < models.size(); ++i)
        models[i]->Render(frame.worlds[i]);
    // GL may queue the draws and return at once; waiting here puts the drawing itself inside the
    // measured time.
    glFinish();
}

// The plain way: the converted vertices and the indexes of each model in
// buffers of their own, drawn with the lit program directly, each model with
// its own material's values read once from its parameter table, so that the
// frame is the one Model::Render draws.
class PlainPath
{
public:
    // Copies what it needs out of loaded models, so none of the pointers may be null. Only the
    // first draw item of part 0 is taken from each; WarmUpAndCompare would show up a model that
    // draws more than that.
    explicit PlainPath(const std::vector<SmartPtr<Model>>& models)
    {
        ShaderProgram* program =
            ShaderManager::GetInstance().GetProgram("model_lit", ShaderManager::AutomaticNumber, nullptr);
        id = program->program;
        // A name the program does not have gives -1, and the glUniform calls ignore that location,
        // so missing uniforms need no test in DrawFrame.
        auto uniform = [this](const char* name) { return glGetUniformLocation(id, name); };
        world = uniform("worldmatrix");
        view = uniform("viewmatrix");
        projection = uniform("projectionmatrix");
        rotation = uniform("worldmatrixrot");
        map = uniform("DiffuseMap");
        for (int k = 0; k < kVectorCount; ++k)
            vectorLocations[k] = uniform(kVectors[k]);
        for (int k = 0; k < kScalarCount; ++k)
            scalarLocations[k] = uniform(kScalars[k]);
        position = glGetAttribLocation(id, "IN_position");
        normal = glGetAttribLocation(id, "IN_normal");
        uv = glGetAttribLocation(id, "IN_uv");
        colour = glGetAttribLocation(id, "IN_vertexcolour");
        texture = WhiteTexture(nullptr)->GetHandle();
        for (const SmartPtr<Model>& model : models)
        {
            const SmartPtr<EffectDrawer> drawer = model->GetPart(0)->GetDrawItem(0);
            const EffectBinding& binding = *drawer->GetBinding();
            // The cast is not checked: the first vertex source of a model used here has to be a
            // MeshVertexBuffer.
            auto* buffer = static_cast<MeshVertexBuffer*>(binding.GetSources()[0].Get());
            const IIndexData* source = binding.GetIndexBuffer()->GetSource();
            Item item;
            glGenBuffers(1, &item.vertices);
            glBindBuffer(GL_ARRAY_BUFFER, item.vertices);
            // The converted vertices are 12 floats each, the layout DrawFrame describes to GL with
            // its stride of 48 bytes.
            glBufferData(GL_ARRAY_BUFFER, buffer->GetByteSize(), buffer->GetConverted(), GL_STATIC_DRAW);
            glGenBuffers(1, &item.indexes);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, item.indexes);
            // Indexes are 16 bits, hence two bytes each here and GL_UNSIGNED_SHORT in DrawFrame.
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, source->GetIndexCount() * 2, source->GetReadPointer(),
                         GL_STATIC_DRAW);
            item.count = static_cast<GLsizei>(source->GetIndexCount());
            for (int k = 0; k < kVectorCount; ++k)
            {
                // A parameter that is missing or of another type leaves the Item's default in
                // place: zeros for a vector, 1 for a scalar.
                const ParameterTableEntry* entry = drawer->FindParameter(kVectors[k]);
                if (entry != nullptr && entry->def.type == ParameterVector3)
                    std::memcpy(item.vectors[k], entry->block->GetVector3(entry->index), sizeof item.vectors[k]);
            }
            for (int k = 0; k < kScalarCount; ++k)
            {
                const ParameterTableEntry* entry = drawer->FindParameter(kScalars[k]);
                if (entry != nullptr && entry->def.type == ParameterFloat)
                    item.scalars[k] = entry->block->GetFloat(entry->index);
            }
            // Copying an Item copies only the buffer names. It has no destructor, so the local one
            // going out of scope deletes nothing; ~PlainPath does that once for each entry.
            items.push_back(item);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // Puts GL back for whatever draws next, which matters in BM_ModelRender, where this runs just
    // before the timed loop. The program is let go through the shader manager first, so that its
    // record agrees with GL.
    ~PlainPath()
    {
        ShaderManager::GetInstance().UnbindProgram();
        glUseProgram(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // An array left enabled would still refer to a buffer deleted below when the next draw is
        // made.
        for (GLint location : {position, normal, uv, colour})
            glDisableVertexAttribArray(static_cast<GLuint>(location));
        for (Item& item : items)
        {
            glDeleteBuffers(1, &item.vertices);
            glDeleteBuffers(1, &item.indexes);
        }
    }

    // Item i is drawn with world matrix i, so the frame needs at least as many matrices as there
    // are items. All state is set again for each model, with nothing carried over from the one
    // before.
    void DrawFrame(const Frame& frame) const
    {
        const Matrix4& viewMatrix = RenderTransforms::GetInstance().GetMatrix(RenderTransforms::ViewSlot);
        const Matrix4& projectionMatrix = RenderTransforms::GetInstance().GetMatrix(RenderTransforms::ProjectionSlot);
        // GL is bound here behind the shader manager's back: the program it
        // may keep bound is let go first, so that its record stays true.
        ShaderManager::GetInstance().UnbindProgram();
        BeginFrame();
        for (size_t i = 0; i < items.size(); ++i)
        {
            const Item& item = items[i];
            glUseProgram(id);
            const Matrix4& w = frame.worlds[i];
            glUniformMatrix4fv(world, 1, GL_FALSE, w.m);
            glUniformMatrix4fv(view, 1, GL_FALSE, viewMatrix.m);
            glUniformMatrix4fv(projection, 1, GL_FALSE, projectionMatrix.m);
            // The upper 3 x 3 of the world matrix with its scale taken out: each group of three is
            // divided by its own length, here 0.8 / 52, or about 0.015, so the normals are turned
            // but not shrunk. A group of zero length would divide by zero, so the world scale must
            // not be 0.
            float r[9];
            for (int row = 0; row < 3; ++row)
            {
                // Steps over the fourth value of each group: r[3] to r[5] come from m[4] to m[6].
                const float* in = &w.m[row * 4];
                const float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
                for (int c = 0; c < 3; ++c)
                    r[row * 3 + c] = in[c] / length;
            }
            glUniformMatrix3fv(rotation, 1, GL_FALSE, r);
            for (int k = 0; k < kVectorCount; ++k)
                glUniform3f(vectorLocations[k], item.vectors[k][0], item.vectors[k][1], item.vectors[k][2]);
            for (int k = 0; k < kScalarCount; ++k)
                glUniform1f(scalarLocations[k], item.scalars[k]);
            glBindTexture(GL_TEXTURE_2D, texture);
            // The sampler is given a texture unit, not a texture: 0 is the first unit.
            glUniform1i(map, 0);
            // The vertex buffer has to be bound before the attribute pointers are set, as
            // glVertexAttribPointer records the buffer bound at that moment.
            glBindBuffer(GL_ARRAY_BUFFER, item.vertices);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, item.indexes);
            // Byte offsets within a vertex: uv takes 2 floats from 0, colour 4 from 8, normal 3
            // from 24 and position 3 from 36, which ends at 48, the stride.
            const struct
            {
                GLint location;
                GLint size;
                uintptr_t offset;
            } attributes[] = {{uv, 2, 0}, {colour, 4, 8}, {normal, 3, 24}, {position, 3, 36}};
            for (const auto& a : attributes)
            {
                glEnableVertexAttribArray(static_cast<GLuint>(a.location));
                glVertexAttribPointer(static_cast<GLuint>(a.location), a.size, GL_FLOAT, GL_FALSE, 48,
                                      reinterpret_cast<const void*>(a.offset));
            }
            // With an index buffer bound the last argument is an offset into it, so null means
            // from the first index.
            glDrawElements(GL_TRIANGLES, item.count, GL_UNSIGNED_SHORT, nullptr);
        }
        // The same wait as in DrawModelFrame; without it on both sides the times could not be
        // compared.
        glFinish();
    }

    size_t Size() const { return items.size(); }

private:
    // The counts size the name tables, the location arrays and the values in Item alike, so a new
    // uniform needs its name and its count changed together.
    static constexpr int kVectorCount = 4;
    static constexpr int kScalarCount = 2;
    static constexpr const char* kVectors[kVectorCount] = {"Diffuse", "Ambience", "Specular", "LightDirection"};
    static constexpr const char* kScalars[kScalarCount] = {"SpecularStrength", "Alpha"};

    // One model's share of the frame. The buffers belong to the PlainPath that holds the Item.
    struct Item
    {
        GLuint vertices = 0;
        GLuint indexes = 0;
        GLsizei count = 0;
        // What is sent when the model has no such parameter: black or no direction for the
        // vectors, full strength and opaque for the scalars.
        float vectors[kVectorCount][3] = {};
        float scalars[kScalarCount] = {1.0f, 1.0f};
    };

    GLuint id = 0;
    GLint world = -1, view = -1, projection = -1, rotation = -1, map = -1;
    GLint vectorLocations[kVectorCount] = {};
    GLint scalarLocations[kScalarCount] = {};
    GLint position = -1, normal = -1, uv = -1, colour = -1;
    GLuint texture = 0;
    std::vector<Item> items;
};

// The frame each way, once, before anything is timed: the driver compiles
// its shader variants and takes in the texture on first use. The two
// pictures must be the same, or the two sides would not be doing the same
// work.
bool WarmUpAndCompare(const std::vector<SmartPtr<Model>>& models, const PlainPath& plain, const Frame& frame)
{
    // Reads the whole framebuffer after each path and compares every byte, so a single pixel that
    // is off by one is enough to return false.
    GLTestContext* gl = GLTestContext::Get();
    DrawModelFrame(models, frame);
    const std::vector<uint8_t> model = gl->ReadPixels(0, 0, gl->GetFramebufferWidth(), gl->GetFramebufferHeight());
    plain.DrawFrame(frame);
    const std::vector<uint8_t> direct = gl->ReadPixels(0, 0, gl->GetFramebufferWidth(), gl->GetFramebufferHeight());
    return model == direct;
}

void BM_ModelRender(benchmark::State& state)
{
    if (!Ready())
    {
        state.SkipWithError("no GL context or no generated models");
        return;
    }
    Frame frame;
    const std::vector<SmartPtr<Model>> models = FrameModels();
    {
        // Needed for the comparison only. The block ends its life before the timed loop, so its
        // buffers are gone and its GL state undone by then.
        const PlainPath plain(models);
        if (!WarmUpAndCompare(models, plain, frame))
        {
            state.SkipWithError("Model::Render and the plain path draw different frames");
            return;
        }
    }
    for (auto _ : state)
        DrawModelFrame(models, frame);
    // An item is one model drawn, 40 to an iteration, so the rate reported is models per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(models.size()));
}
BENCHMARK(BM_ModelRender)->Unit(benchmark::kMillisecond);

void BM_PlainRender(benchmark::State& state)
{
    if (!Ready())
    {
        state.SkipWithError("no GL context or no generated models");
        return;
    }
    Frame frame;
    const std::vector<SmartPtr<Model>> models = FrameModels();
    // Has to live through the whole loop, as its buffers are what is drawn; only its construction
    // stays out of the timing.
    const PlainPath plain(models);
    if (!WarmUpAndCompare(models, plain, frame))
    {
        state.SkipWithError("Model::Render and the plain path draw different frames");
        return;
    }
    for (auto _ : state)
        plain.DrawFrame(frame);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(plain.Size()));
}
BENCHMARK(BM_PlainRender)->Unit(benchmark::kMillisecond);

// Both ways in turn, a frame each per iteration, the first of the two
// alternating: on a machine shared with other work, a change of load in the
// middle of the run lands on both sides alike, where the two benchmarks
// above, run one after the other, can each meet different load. The counters
// are each side's wall time and CPU time a frame (the CPU time of this
// thread, which makes the GL calls: the driver's own threads only
// rasterise, the same triangles either way), and model_speed and
// model_cpu_speed, the plain path's time over Model::Render's (1 or more:
// Model::Render is as fast or faster). Over repetitions the mean and median
// rows give each counter across all of them.
void BM_ModelAgainstPlain(benchmark::State& state)
{
    if (!Ready())
    {
        state.SkipWithError("no GL context or no generated models");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Frame frame;
    const std::vector<SmartPtr<Model>> models = FrameModels();
    const PlainPath plain(models);
    if (!WarmUpAndCompare(models, plain, frame))
    {
        state.SkipWithError("Model::Render and the plain path draw different frames");
        return;
    }
    double modelSeconds = 0.0, plainSeconds = 0.0, modelCpu = 0.0, plainCpu = 0.0;
    bool modelFirst = true;
    for (auto _ : state)
    {
        for (int side = 0; side < 2; ++side)
        {
            // With modelFirst true, side 0 is Model::Render and side 1 the plain path; with it
            // false, the other way round. Either way each is drawn once per iteration.
            const bool model = (side == 0) == modelFirst;
            // The CPU clock is read outside the wall clock at both ends, so the wall time does not
            // include reading it.
            const double cpuStart = ThreadCpuSeconds();
            const Clock::time_point start = Clock::now();
            if (model)
                DrawModelFrame(models, frame);
            else
                plain.DrawFrame(frame);
            (model ? modelSeconds : plainSeconds) += std::chrono::duration<double>(Clock::now() - start).count();
            (model ? modelCpu : plainCpu) += ThreadCpuSeconds() - cpuStart;
        }
        modelFirst = !modelFirst;
    }
    // Each side draws one frame per iteration, so the iteration count divides both sums.
    const double frames = static_cast<double>(state.iterations());
    state.counters["model_ms"] = modelSeconds / frames * 1000.0;
    state.counters["plain_ms"] = plainSeconds / frames * 1000.0;
    // Plain over model: 12 ms against 10 ms gives 1.2. A sum of 0 gives 0 here instead of a
    // division by zero.
    state.counters["model_speed"] = modelSeconds > 0.0 ? plainSeconds / modelSeconds : 0.0;
    state.counters["model_cpu_ms"] = modelCpu / frames * 1000.0;
    state.counters["plain_cpu_ms"] = plainCpu / frames * 1000.0;
    state.counters["model_cpu_speed"] = modelCpu > 0.0 ? plainCpu / modelCpu : 0.0;
}
BENCHMARK(BM_ModelAgainstPlain)->Unit(benchmark::kMillisecond);

void BM_LoadEveryModel(benchmark::State& state)
{
    if (!Ready())
    {
        state.SkipWithError("no GL context or no generated models");
        return;
    }
    const std::vector<std::string> names = ModelFiles();
    for (auto _ : state)
    {
        for (const std::string& name : names)
        {
            // Declared inside the loop, so this reference is dropped before the next model is
            // loaded, and letting go is timed along with loading.
            SmartPtr<Model> model;
            Model::Load(model, ModelCache::GetInstance(), name.c_str());
            benchmark::DoNotOptimize(model.Get());
        }
    }
    // Items are model files here but meshes in BM_AssimpLoadEveryModel, so a model of several
    // parts counts once here and several times there. The time per iteration covers the same
    // meshes on both sides; the item rates do not compare directly.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_LoadEveryModel)->Unit(benchmark::kMillisecond);

#ifdef PELVANE_HAVE_ASSIMP
// Every mesh of every generated model as a binary PLY file (positions,
// normals, texture coordinates, colour bytes, triangles), once.
std::vector<std::string> PlyFiles()
{
    // Filled on the first call and handed back on later ones. The files are numbered from 0, so a
    // later process writes over the same names.
    static std::vector<std::string> files;
    if (!files.empty())
        return files;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "modelbench-ply";
    std::filesystem::create_directories(folder);
    int n = 0;
    for (const std::string& name : ModelFiles())
    {
        SmartPtr<Model> model;
        Model::Load(model, ModelCache::GetInstance(), name.c_str());
        // A model that did not load is null and is passed over, as the pointer is tested before
        // the part count.
        for (uint32_t p = 0; model && p < model->GetPartCount(); ++p)
        {
            const EffectBinding& binding = *model->GetPart(p)->GetDrawItem(0)->GetBinding();
            auto* buffer = static_cast<MeshVertexBuffer*>(binding.GetSources()[0].Get());
            const IIndexData* indexes = binding.GetIndexBuffer()->GetSource();
            const uint32_t count = buffer->GetVertexCount();
            // Both layouts as packed floats: the ".mmd" one converted, the
            // ".binmodel" one as it is.
            const float* floats = reinterpret_cast<const float*>(
                buffer->NeedsConversion() ? buffer->GetConverted() : buffer->GetSource()->GetReadPointer());
            // True for the converted layout and false for the other; it picks the offsets in the
            // vertex loop.
            const bool tree = buffer->NeedsConversion();
            const std::string path = (folder / ("mesh" + std::to_string(n++) + ".ply")).string();
            // Closed at the end of each pass, so every file is complete before Assimp reads it.
            std::ofstream out(path, std::ios::binary);
            // The header has to match the bytes that follow: 36 for each vertex (8 floats and 4
            // colour bytes) and 13 for each face (a count byte and three 32-bit indexes).
            // Left-over indexes are dropped in both places: 7 indexes give 7 / 3 = 2 faces, and
            // the face loop below stops after i = 3.
            out << "ply\nformat binary_little_endian 1.0\nelement vertex " << count
                << "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\nproperty float ny\n"
                   "property float nz\nproperty float s\nproperty float t\nproperty uchar red\nproperty uchar green\n"
                   "property uchar blue\nproperty uchar alpha\nelement face "
                << indexes->GetIndexCount() / 3 << "\nproperty list uchar uint vertex_indices\nend_header\n";
            for (uint32_t v = 0; v < count; ++v)
            {
                // Both layouts are 12 floats to a vertex; only the order within it differs.
                const float* f = floats + v * 12;
                // .mmd: uv 0, colour 2, normal 6, position 9; .binmodel:
                // position 0, normal 3, uv 6, colour 8.
                const float* position = tree ? f + 9 : f;
                const float* normal = tree ? f + 6 : f + 3;
                const float* uv = tree ? f : f + 6;
                const float* colour = tree ? f + 2 : f + 8;
                out.write(reinterpret_cast<const char*>(position), 12);
                out.write(reinterpret_cast<const char*>(normal), 12);
                out.write(reinterpret_cast<const char*>(uv), 8);
                for (int c = 0; c < 4; ++c)
                {
                    // Colours are floats on a scale of 0 to 255, held to that range before the
                    // cast because converting a float outside it to uint8_t is undefined. 300
                    // becomes 255, -4 becomes 0 and 127.9 is cut to 127.
                    const char byte = static_cast<char>(static_cast<uint8_t>(std::fmin(std::fmax(colour[c], 0.0f), 255.0f)));
                    out.write(&byte, 1);
                }
            }
            const uint8_t* bytes = indexes->GetReadPointer();
            for (uint32_t i = 0; i + 2 < indexes->GetIndexCount(); i += 3)
            {
                // A PLY list starts with its length, so each triangle is preceded by a 3.
                const char three = 3;
                out.write(&three, 1);
                for (uint32_t k = 0; k < 3; ++k)
                {
                    // Puts a 16-bit index together low byte first: 0x34, 0x12 gives 0x1234. It is
                    // then written as 32 bits in the machine's own byte order, as the floats above
                    // are, which has to be little-endian to agree with the header.
                    const uint32_t index = bytes[(i + k) * 2] | bytes[(i + k) * 2 + 1] << 8;
                    out.write(reinterpret_cast<const char*>(&index), 4);
                }
            }
            files.push_back(path);
        }
    }
    return files;
}

void BM_AssimpLoadEveryModel(benchmark::State& state)
{
    if (!Ready())
    {
        state.SkipWithError("no GL context or no generated models");
        return;
    }
    const std::vector<std::string> files = PlyFiles();
    // One importer serves every file. It owns the scene it returns and frees it at the next
    // ReadFile, so scene must not be kept past its pass, and the freeing is part of the time.
    Assimp::Importer importer;
    for (auto _ : state)
    {
        for (const std::string& file : files)
        {
            // The flags are 0, so no post-processing step is added to the reading.
            const aiScene* scene = importer.ReadFile(file, 0);
            // One unreadable or empty file ends the benchmark with an error, since a pass that
            // left out a mesh would look faster than it is.
            if (scene == nullptr || scene->mNumMeshes == 0)
            {
                state.SkipWithError(importer.GetErrorString());
                return;
            }
            benchmark::DoNotOptimize(scene->mMeshes[0]->mNumVertices);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_AssimpLoadEveryModel)->Unit(benchmark::kMillisecond);
#endif

} // namespace
