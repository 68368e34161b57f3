// A push poll reply of 16 notifications taken from its text up to the
// deep-link options handed to the game's action callback: the bounded read
// of the reply, each notification raised through the application event hub
// as the push service does, read into its record and mapped to its options
// by the deep-link service. Beside it, jsoncpp's parse of the same text
// alone, which is the floor of any path that reads the reply.
//
// The provider runs without a save folder, so the acknowledgements it
// queues for notifications without a gift cost their queueing only; a
// second row runs with one, where each change of the queue is saved.
#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Providers/Push/Provider_Push.h"
#include "Providers/Push/PushService_Broker.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/DeepLinkOptions.h"
#include "Services/Interfaces/DeepLinkService.h"
#include "Services/Interfaces/PushService.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr int kNotifications = 16;
// The service remembers the last 256 ids it raised; rotating through more
// replies than 256 / 16 makes every reply new again when its turn comes.
constexpr int kReplies = 20;

const char* const kOptions[] = {
    "1||iapScreen|,|3||25|,|",
    "1||dojoScreen|,|2||10004|,|",
    "1||iapScreen|,|2||30002|,|4||40001|,|",
    "1||lorrikScreen|,|2||20003|,|",
};

// One reply as the broker writes it: ids first..first+15.
std::string ReplyText(int first)
{
    Json::Value items(Json::arrayValue);
    for (int i = 0; i < kNotifications; ++i)
    {
        Json::Value item(Json::objectValue);
        item["id"] = std::to_string(first + i);
        item["aps"]["alert"] = "A new blade is waiting for you in the dojo!";
        item["p"] = "9f86d081884c7d659a2feaa0c55ad015";
        item["s"] = "split-b";
        item["o"] = kOptions[i % 4];
        items.append(item);
    }
    Json::Value reply(Json::objectValue);
    reply["notifications"] = items;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, reply);
}

const std::vector<std::string>& Replies()
{
    static const std::vector<std::string> replies = [] {
        std::vector<std::string> texts;
        for (int r = 0; r < kReplies; ++r)
            texts.push_back(ReplyText(1000 + r * kNotifications));
        return texts;
    }();
    return replies;
}

size_t actions = 0;
size_t optionCount = 0;

void CountAction(const DeepLinkOptions& options)
{
    ++actions;
    optionCount += options.GetCount();
}

void IgnoreNotification(const PushNotificationData&)
{
}

void Quiet(LogLevel, const char*)
{
}

// The push provider on a service manager of its own, its game callbacks
// set, a broker address it never reaches (nothing is updated).
struct PushRig
{
    explicit PushRig(bool withSave)
    {
        SetLogSink(&Quiet);
        root = std::filesystem::temp_directory_path() / ("push-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "save");
        std::filesystem::create_directories(root / "data" / "services");
        std::ofstream(root / "data" / "services" / "ServiceManager.xml") << "<serviceManager/>\n";
        std::filesystem::copy_file(std::string(PELVANE_SOURCE_DIR) + "/Data/Config/Services/Provider_Push.xml",
                                   root / "data" / "services" / "Provider_Push.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        FileSystemRegistry::GetInstance().UnmountAll();
        if (withSave)
        {
            auto* save = new NativeFileSystem;
            save->SetRoot((root / "save").c_str(), false);
            FileSystemRegistry::GetInstance().Mount(save, HashString("save", 4), 1);
        }
        auto* data = new NativeFileSystem;
        data->SetRoot((root / "data").c_str(), true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        Settings::SetInstance(&settings);
        settings.Parse("push_broker_url = http://127.0.0.1:9\n");

        manager = std::make_unique<ServiceManager>();
        manager->Initialise("services", "1.2.3");
        RegisterProviderOf<Provider_Push>(*manager);
        manager->InitialiseProviders();
        auto* provider = static_cast<Provider_Push*>(manager->GetProvider(Provider_Push::kName));
        service = provider != nullptr ? provider->GetPushService() : nullptr;
        if (service != nullptr)
        {
            manager->GetServiceAggregate<IPushService>()->SetNotificationReceivedCallback(&IgnoreNotification);
            manager->GetServiceAggregate<IDeepLinkService>()->SetDeepLinkActionCallback(&CountAction);
        }
    }

    ~PushRig()
    {
        manager.reset();
        Settings::SetInstance(nullptr);
        FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(root);
        SetLogSink(nullptr);
    }

    std::filesystem::path root;
    Settings settings;
    std::unique_ptr<ServiceManager> manager;
    PushService_Broker* service = nullptr;
};

void RunOurPath(benchmark::State& state, bool withSave)
{
    PushRig rig(withSave);
    if (rig.service == nullptr)
    {
        state.SkipWithError("the push provider did not start");
        return;
    }
    const std::vector<std::string>& replies = Replies();
    actions = 0;
    optionCount = 0;
    size_t next = 0;
    for (auto _ : state)
    {
        const std::string& reply = replies[next];
        next = (next + 1) % replies.size();
        if (!rig.service->TakePollReply(reply.data(), reply.size()))
        {
            state.SkipWithError("a reply raised nothing new");
            return;
        }
    }
    if (actions != static_cast<size_t>(state.iterations()) * kNotifications)
        state.SkipWithError("not every notification reached the action callback");
    state.counters["options/action"] = double(optionCount) / double(actions);
    state.counters["notifications/s"] =
        benchmark::Counter(double(kNotifications), benchmark::Counter::kIsIterationInvariantRate);
}

void OurPollReplyToActions(benchmark::State& state)
{
    RunOurPath(state, false);
}

void OurPollReplyToActionsSavingAcks(benchmark::State& state)
{
    RunOurPath(state, true);
}

void JsoncppParseOnly(benchmark::State& state)
{
    const std::vector<std::string>& replies = Replies();
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    size_t next = 0;
    for (auto _ : state)
    {
        const std::string& reply = replies[next];
        next = (next + 1) % replies.size();
        Json::Value value;
        std::string errors;
        if (!reader->parse(reply.data(), reply.data() + reply.size(), &value, &errors))
        {
            state.SkipWithError("jsoncpp refused the reply");
            return;
        }
        benchmark::DoNotOptimize(value);
    }
    state.counters["bytes"] = double(replies[0].size());
    state.counters["notifications/s"] =
        benchmark::Counter(double(kNotifications), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(OurPollReplyToActions)->Unit(benchmark::kMicrosecond);
BENCHMARK(JsoncppParseOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(OurPollReplyToActionsSavingAcks)->Unit(benchmark::kMicrosecond)->Iterations(20);
