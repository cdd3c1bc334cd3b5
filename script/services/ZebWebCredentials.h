#pragma once
// The user-name and password prompt of a web request that a server (401) or a proxy (407) asked
// to authenticate. Prompts are modal boxes of the user-interface thread: asked there, the prompt
// shows at once; asked on a worker, it is handed to the user-interface thread and the worker waits
// for the answer, giving up as soon as its fetch is cancelled (a prompt that has not shown yet is
// then never shown). The answer is never logged or kept.
#include <atomic>
#include <memory>
#include <optional>

#include "render/QZModalUI.h"

std::optional<QZModalUI::Credentials> ZebAskWebCredentials(
    const QZModalUI::CredentialsRequest& request, const std::shared_ptr<std::atomic<bool>>& cancelled);
