/*
 * Starts the shell, collects its output within the limits, logs why a command was ended early,
 * then decodes the bytes and unifies the line ends.
 */
#include "script/services/ZebRunCommand.h"

#include <utility>

#include "core/QZBuffer.h"
#include "core/ZebReadFile.h"
#include "script/services/ZebServiceLog.h"

QZString ZebRunCommand(const QZString& command, std::chrono::milliseconds timeLimit) {
    std::optional<ZebShellProcess> shell = ZebShellProcess::Start(command);
    if (!shell) return QZString();
    const ZebShellProcess::Output output = shell->ReadOutput(timeLimit);
    // Both flags can be set: after a time-out the rest of the pipe is drained, which may pass the
    // cap.
    if (output.cut) {
        ZebServiceLogError("runCommand: the output passed %zu bytes and the command was ended: %s",
                           ZebShellProcess::kMaxOutputBytes, command.c_str());
    }
    if (output.timedOut) {
        ZebServiceLogError("runCommand: the command ran longer than %lld ms and was ended: %s",
                           static_cast<long long>(timeLimit.count()), command.c_str());
    }
    QZBuffer bytes;
    // The cap of 16 MiB keeps the size within int.
    bytes.Assign(output.bytes.data(), static_cast<int>(output.bytes.size()));
    QZString text = ZebReadFile(std::move(bytes), -1);
    text.Replace(QZString("\r\n"), QZString("\n"));
    return text;
}
