#pragma once
// QZWebRequest: the engine's one HTTP(S) client (scripts' URL objects, image views given a web
// address, the engine's update check). A request holds a URL, an optional output file, POST data
// and files, request headers, and after a fetch the status, the response headers (they gather over
// the fetches of one request until Reset) and the result text. It is fetched on the calling thread
// (FetchSync) or by a worker (FetchAsync) whose completion the user-interface thread dispatches:
// the callback runs there, in the order the fetches finished.
// Each fetch works on a copy of the request's inputs (QZWebFetchJob); the user-interface thread
// takes the outputs into the request only when it dispatches the completion. So until then a
// request shows the values of its previous fetch, and a cancelled, reset or refetched request is
// never touched by a worker that is still busy with an earlier fetch.
// Reference counted, created with one reference; a running asynchronous fetch holds one more until
// its completion has been dispatched or it was cancelled. Destruction does not cancel a fetch.
// Thread: the user-interface thread for everything here (the counts included); workers only
// touch their jobs.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/QZString.h"
#include "script/services/QZWebFetchJob.h"

class QZWebRequest {
public:
    static constexpr int kDefaultTimeoutSeconds = 60;

    // The completion of an asynchronous fetch, on the user-interface thread.
    using Callback = void (*)(QZWebRequest* request, void* user);

    QZWebRequest();
    explicit QZWebRequest(const QZString& url);
    QZWebRequest(const QZWebRequest&) = delete;
    QZWebRequest& operator=(const QZWebRequest&) = delete;

    void AddRef() noexcept { ++m_refs; }
    void Release() noexcept;

    void SetURL(const QZString& url) { m_url = url; }
    const QZString& GetURL() const noexcept { return m_url; }
    void SetOutputFile(const QZString& path) { m_outputFile = path; }
    const QZString& GetOutputFile() const noexcept { return m_outputFile; }
    void SetTimeout(int seconds) noexcept { m_timeout = seconds; }
    int GetTimeout() const noexcept { return m_timeout; }
    // Whether a 401 or 407 puts a user-name and password prompt to the user (the default). Fetches
    // the user did not start themselves (pictures while a widget is drawn) turn it off: they end
    // with the refusal and a log line instead.
    void SetAskForCredentials(bool ask) noexcept { m_askForCredentials = ask; }
    bool GetAskForCredentials() const noexcept { return m_askForCredentials; }
    // Sets the POST data and makes the request a POST.
    void SetPostData(const QZString& data);
    const QZString& GetPostData() const noexcept { return m_postData; }
    // Appends a file to send under the field name; makes the request a POST.
    void AddPostFile(const QZString& fieldName, const QZString& path);
    bool IsPost() const noexcept { return m_post; }
    int GetStatus() const noexcept { return m_status; }
    const QZString& GetResult() const noexcept { return m_result; }
    // Whether a fetch of this request is under way.
    bool IsRunning() const noexcept { return m_running; }
    // Why the last fetch got no usable response, for the log (empty when it got one).
    const std::string& GetFailure() const noexcept { return m_failure; }

    // One value per name (names compared exactly); a second "Cookie" joins the first with "; ".
    void SetRequestHeader(const QZString& name, const QZString& value);
    // Every value of the response headers with exactly that name, in arrival order.
    std::vector<QZString> GetResponseHeaders(const QZString& name) const;

    // Cancels a fetch, then empties everything: GET, time-out 60, status 0, credentials asked for.
    void Reset();
    // Fetches on the calling thread (cancelling an asynchronous fetch first); the result text (the
    // request's, valid until it changes).
    const QZString& FetchSync();
    // Starts a fetch on a worker (cancelling one under way first); the callback runs later on the
    // user-interface thread with (this, user), unless the fetch is cancelled first.
    void FetchAsync(Callback callback, void* user);
    // Abandons the asynchronous fetch under way: its callback never runs, its results are dropped.
    void Cancel();

private:
    friend void ZebDispatchCompletedWebRequests();

    ~QZWebRequest();
    std::shared_ptr<QZWebFetchJob> MakeJob() const;
    // Moves the outputs of a finished fetch into the request.
    void Publish(QZWebFetchJob& job);
    // Gives back the reference of an abandoned fetch at the next turn, so that no call of this
    // request can destroy it midway.
    void ReleaseLater() noexcept;

    bool m_post = false;
    QZString m_url;
    QZString m_outputFile;
    QZString m_postData;
    int m_status = 0;
    int m_timeout = kDefaultTimeoutSeconds;
    bool m_askForCredentials = true;
    QZString m_result;
    std::string m_failure;
    int m_refs = 1;
    bool m_running = false;
    std::map<std::string, std::pair<QZString, QZString>> m_requestHeaders;  // keyed by the name's bytes
    QZWebFetchJob::Pairs m_responseHeaders;
    Callback m_callback = nullptr;
    void* m_user = nullptr;
    std::shared_ptr<QZWebFetchJob> m_job;  // the asynchronous fetch under way
    QZWebFetchJob::Pairs m_postFiles;
};

// Hands every finished asynchronous fetch back, in the order they finished: detaches it from its
// request, moves its outputs in, runs the callback, then gives back the fetch's reference. Posted
// to the user-interface thread by the workers; harmless to call when nothing has finished.
void ZebDispatchCompletedWebRequests();
