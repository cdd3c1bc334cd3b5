/*
 * Runs a web request's fetches, either directly on the calling thread or through the worker queue.
 * Each fetch works on a job copied from the request's settings, and its outputs are moved back
 * when it ends. An asynchronous fetch holds a reference to its request, which is given back after
 * the callback, on cancel, or when no worker can be started. m_job names the asynchronous fetch
 * under way and is null during a synchronous one.
 */
#include "script/services/QZWebRequest.h"

#include "script/services/QZWebFetchQueue.h"
#include "script/services/QZWebTransfer.h"
#include "script/services/ZebServiceLog.h"
#include "script/services/ZebUIThread.h"

namespace {

constexpr const char* kCookie = "Cookie";

// Gives back the reference of a finished fetch however its callback ends.
class FetchReference {
public:
    // Takes over the reference FetchAsync added, so it does not add one itself.
    explicit FetchReference(QZWebRequest* request) : m_request(request) {}
    ~FetchReference() { m_request->Release(); }
    FetchReference(const FetchReference&) = delete;
    FetchReference& operator=(const FetchReference&) = delete;

private:
    QZWebRequest* m_request;
};

}  // namespace

QZWebRequest::QZWebRequest() = default;

QZWebRequest::QZWebRequest(const QZString& url) : m_url(url) {}

QZWebRequest::~QZWebRequest() = default;

void QZWebRequest::Release() noexcept {
    // The object may be gone after this line, so a caller must not touch it again unless it holds
    // another reference.
    if (--m_refs == 0) delete this;
}

void QZWebRequest::ReleaseLater() noexcept {
    try {
        // Cancel may be giving up the last reference while Reset or a new fetch is still using the
        // object, so the release is queued instead of made on the spot.
        ZebPostToUIThread([this] { Release(); });
    } catch (...) {
        // No memory to queue the release: the request stays alive rather than die midway.
    }
}

void QZWebRequest::SetPostData(const QZString& data) {
    m_postData = data;
    // Setting the data makes the request a POST even when the data is empty.
    m_post = true;
}

void QZWebRequest::AddPostFile(const QZString& fieldName, const QZString& path) {
    m_postFiles.emplace_back(fieldName, path);
    m_post = true;
}

void QZWebRequest::SetRequestHeader(const QZString& name, const QZString& value) {
    const std::string key = name.ToStdString();
    auto found = m_requestHeaders.find(key);
    if (found != m_requestHeaders.end() && key == kCookie) {
        // All cookies travel in one header.
        found->second.second += QZString("; ") + value;
        return;
    }
    m_requestHeaders[key] = {name, value};
}

std::vector<QZString> QZWebRequest::GetResponseHeaders(const QZString& name) const {
    std::vector<QZString> values;
    const std::string_view wanted = name.ToStringView();
    // Names are compared exactly, case included, and a repeated header gives one value for each
    // time it arrived.
    for (const auto& [key, value] : m_responseHeaders)
        if (key.ToStringView() == wanted) values.push_back(value);
    return values;
}

void QZWebRequest::Reset() {
    // The cancel comes first so that a fetch still under way cannot publish its outputs into the
    // cleared request.
    Cancel();
    m_url.Empty();
    m_postData.Empty();
    m_outputFile.Empty();
    m_post = false;
    m_timeout = kDefaultTimeoutSeconds;
    m_askForCredentials = true;
    m_status = 0;
    m_result.Empty();
    m_failure.clear();
    m_requestHeaders.clear();
    m_responseHeaders.clear();
    m_postFiles.clear();
}

std::shared_ptr<QZWebFetchJob> QZWebRequest::MakeJob() const {
    auto job = std::make_shared<QZWebFetchJob>();
    job->url = m_url;
    job->outputFile = m_outputFile;
    job->post = m_post;
    job->postData = m_postData;
    job->postFiles = m_postFiles;
    for (const auto& [key, header] : m_requestHeaders) job->requestHeaders.push_back(header);
    job->timeoutSeconds = m_timeout;
    job->askForCredentials = m_askForCredentials;
    return job;
}

void QZWebRequest::Publish(QZWebFetchJob& job) {
    m_status = job.status;
    // Headers are appended while the other outputs are replaced, so a second fetch without a Reset
    // keeps the first one's headers ahead of its own.
    m_responseHeaders.insert(m_responseHeaders.end(), std::make_move_iterator(job.responseHeaders.begin()),
                             std::make_move_iterator(job.responseHeaders.end()));
    m_result = std::move(job.result);
    m_failure = std::move(job.failure);
}

const QZString& QZWebRequest::FetchSync() {
    // Drops an asynchronous fetch still under way. The synchronous one sets no m_job, so Cancel
    // has no effect on it.
    if (m_running) Cancel();
    m_running = true;
    const std::shared_ptr<QZWebFetchJob> job = MakeJob();
    QZWebTransfer::Run(*job);
    Publish(*job);
    m_running = false;
    return m_result;
}

void QZWebRequest::FetchAsync(Callback callback, void* user) {
    if (m_running) Cancel();
    m_running = true;
    m_callback = callback;
    m_user = user;
    m_job = MakeJob();
    // The job's pointer back is a plain one; the reference added next keeps the request alive for
    // as long as the dispatcher may follow it.
    m_job->request = this;
    AddRef();  // the fetch's own, given back by the dispatcher or by Cancel
    ZebPrepareUIThreadQueue();
    if (!QZWebFetchQueue::Instance().Submit(m_job)) {
        ZebServiceLogError("%s", "Unable to start thread for web request");
        m_job.reset();
        m_running = false;
        ReleaseLater();
    }
}

void QZWebRequest::Cancel() {
    if (!m_running || !m_job) return;
    // The flag must be set before the completed queue is searched. A worker tests it under the
    // queue's lock, so a job it has already queued is removed here and one it has not is dropped
    // there.
    m_job->cancelled->store(true, std::memory_order_release);
    QZWebFetchQueue::Instance().RemoveCompleted(m_job.get());
    m_job.reset();
    m_running = false;
    ReleaseLater();
}

void ZebDispatchCompletedWebRequests() {
    QZWebFetchQueue& queue = QZWebFetchQueue::Instance();
    // TakeCompleted lets go of the queue's lock before it returns, so a callback can submit or
    // cancel fetches without a deadlock.
    while (std::shared_ptr<QZWebFetchJob> job = queue.TakeCompleted()) {
        QZWebRequest* request = job->request;
        // Only the fetch under way is ever queued: a cancel takes its job off the queue.
        if (request == nullptr || request->m_job != job) continue;
        // The request is made idle before its callback runs; otherwise a fetch started there would
        // first cancel the one just finished and give its reference back twice.
        request->m_job.reset();
        request->m_running = false;
        request->Publish(*job);
        const FetchReference reference(request);
        const QZWebRequest::Callback callback = request->m_callback;
        void* user = request->m_user;
        if (callback != nullptr) callback(request, user);  // may start the next fetch
    }
}
