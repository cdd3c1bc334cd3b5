/*
 * Fetches a picture into a file and blocks until done: FTP goes to the libcurl fetcher, everything
 * else to a new web request whose status is returned.
 */
#include "script/ZebWebRequestUrlFetcher.h"

#include <strings.h>

#include "core/QZRef.h"
#include "script/services/QZWebRequest.h"

int ZebWebRequestUrlFetcher::FetchToFile(const QZString& url, const QZString& path, int timeoutSeconds) {
    // Four characters are compared without regard to case, so "FTP:" matches, but "ftps:" does not
    // because its fourth character is "s".
    if (::strncasecmp(url.c_str(), "ftp:", 4) == 0) return m_ftp.FetchToFile(url, path, timeoutSeconds);
    auto request = QZRef<QZWebRequest>::Make(url);
    request->SetOutputFile(path);
    request->SetTimeout(timeoutSeconds);
    request->SetAskForCredentials(false);
    request->FetchSync();
    // A transfer that failed midway wrote nothing that counts.
    if (!request->GetFailure().empty()) return 0;
    return request->GetStatus();
}

void ZebInstallWebRequestUrlFetcher() {
    static ZebWebRequestUrlFetcher* fetcher = [] {
        auto* made = new ZebWebRequestUrlFetcher;  // lives as long as the process
        ZebSetUrlFetcher(made);
        return made;
    }();
    (void)fetcher;
}
