#include "shell/ZebHandOver.h"

#include <optional>

#include "core/ZebLog.h"
#include "platform/ipc/IpcChannel.h"
#include "platform/ipc/IpcListener.h"
#include "shell/ZebTrayEndpoint.h"

namespace {

// The manager opens the widget inside its answer; re-opening a running widget may wait up to five
// seconds for the old process, so the answer is waited for longer than that.
constexpr std::chrono::milliseconds kHandOverTimeout{30000};

// The connection lives only for the one send, which the messages layer's own wait carries out; no
// event loop ever drives it, so it asks nothing of one.
class NoLoop final : public qz::IpcChannel::Host {
public:
    void WatchRead(bool) override {}
    void WatchWrite(bool) override {}
    void CallInbox() override {}
    void CallDelivery() override {}
    void CallWake() override {}
    std::optional<std::int64_t> Handle(const qz::IpcMessage&) override { return std::nullopt; }
    void Ready() override {}
    void Ended(bool) override {}
};

}  // namespace

ZebHandOverResult ZebHandOverToManager(const std::string& widgetPath) {
    const qz::IpcEndpointName name = ZebTrayEndpointName();
    if (!qz::IpcListener::IsClaimed(name)) return ZebHandOverResult::NoManager;
    if (widgetPath.empty()) return ZebHandOverResult::HandedOver;
    std::optional<qz::IpcPeerSocket> socket = qz::IpcChannel::Dial(name, qz::IpcChannel::kConnectWait);
    if (!socket) {
        ZebLogError("The running Quillomatics could not be reached to open %s", widgetPath.c_str());
        return ZebHandOverResult::Failed;
    }
    NoLoop host;
    qz::IpcChannel channel(std::move(*socket), false, host);
    qz::IpcMessage message;
    message.kind = qz::IpcKind::OpenWidget;
    message.copyData = widgetPath;
    if (!channel.Greet(qz::IpcPeerRole::SecondInstance) || !channel.Send(message, kHandOverTimeout)) {
        ZebLogError("The running Quillomatics did not take %s", widgetPath.c_str());
        channel.Shutdown();
        return ZebHandOverResult::Failed;
    }
    channel.Shutdown();
    return ZebHandOverResult::HandedOver;
}
