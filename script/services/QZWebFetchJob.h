#pragma once
// QZWebFetchJob: one fetch of a web request, cut loose from the request itself. The user-interface
// thread copies the request's inputs into a new job when a fetch starts; the thread that fetches
// reads only those copies and writes only the job's outputs; the user-interface thread moves the
// outputs into the request when the fetch is handed back. So a worker that is still running after
// its fetch was cancelled, or after the request was reset or fetched again, touches nothing the
// user-interface thread uses. The cancel flag is the one field both threads touch at any time.
// Ownership: shared by the request, the worker and the completed queue (std::shared_ptr).
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/QZString.h"

class QZWebRequest;

struct QZWebFetchJob {
    using Pairs = std::vector<std::pair<QZString, QZString>>;

    // --- inputs, fixed before the fetch starts
    QZString url;
    QZString outputFile;  // empty: the body becomes the result text
    bool post = false;
    QZString postData;
    Pairs postFiles;       // (field name, path), in the order added
    Pairs requestHeaders;  // (name, value), in the order they are sent
    int timeoutSeconds = 60;
    // Whether a server's or proxy's demand for credentials is put to the user; without a prompt
    // the fetch ends with that response.
    bool askForCredentials = true;

    // --- outputs, written by the thread that fetches
    int status = 0;
    Pairs responseHeaders;  // of every response of this fetch that counted, in arrival order
    QZString result;
    std::string failure;  // why no usable response came (for the log and tests); empty otherwise

    // Set by the user-interface thread to abandon the fetch; shared with a credentials prompt that
    // may outlive the fetch's wait for it.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    bool IsCancelled() const noexcept { return cancelled->load(std::memory_order_acquire); }

    // The request this fetch belongs to. User-interface thread only; the worker never uses it.
    QZWebRequest* request = nullptr;
};
