#include "script/services/ZebWebCredentials.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "script/services/ZebUIThread.h"

namespace {

// How often a waiting worker looks at its cancel flag.
constexpr std::chrono::milliseconds kCancelCheck{100};

// Shared by the waiting worker and the task on the user-interface thread, which may run after the
// worker has stopped waiting.
struct Exchange {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<QZModalUI::Credentials> answer;
};

}  // namespace

std::optional<QZModalUI::Credentials> ZebAskWebCredentials(
    const QZModalUI::CredentialsRequest& request, const std::shared_ptr<std::atomic<bool>>& cancelled) {
    if (ZebIsUIThread()) return QZModalUI::AskCredentials(request);
    auto exchange = std::make_shared<Exchange>();
    ZebPostToUIThread([exchange, request, cancelled] {
        std::optional<QZModalUI::Credentials> answer;
        if (!cancelled->load()) answer = QZModalUI::AskCredentials(request);
        std::lock_guard<std::mutex> lock(exchange->mutex);
        exchange->answer = std::move(answer);
        exchange->done = true;
        exchange->answered.notify_all();
    });
    std::unique_lock<std::mutex> lock(exchange->mutex);
    while (!exchange->done) {
        if (cancelled->load()) return std::nullopt;
        exchange->answered.wait_for(lock, kCancelCheck);
    }
    return std::move(exchange->answer);
}
