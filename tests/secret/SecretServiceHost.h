#pragma once
// A private Secret Service for tests and benchmarks: a D-Bus session bus of its own (no service
// activation, so nothing else starts on it) and, on demand, a gnome-keyring-daemon on that bus whose
// login keyring is created and unlocked with a fixed password, all below a fresh temporary folder.
// The children are started with argument lists and ended by their pids when the host goes (or
// when asked). The caller points its own process at the bus with UseBus() before the first D-Bus call;
// once the host is gone, the process holds no connection to its bus, so hosts may follow each other
// in one process.
#include <sys/types.h>
#include <string>

class SecretServiceHost {
public:
    SecretServiceHost();
    ~SecretServiceHost();
    SecretServiceHost(const SecretServiceHost&) = delete;
    SecretServiceHost& operator=(const SecretServiceHost&) = delete;

    // Why the host cannot run here (a program missing), or empty when it can.
    static std::string MissingPrograms();

    // Starts the bus; false with the reason in Error() when it does not come up.
    bool StartBus();
    // Starts the keyring daemon on the bus and waits until its default collection is ready.
    bool StartKeyring();
    void StopKeyring();
    void StopBus();

    // Sets DBUS_SESSION_BUS_ADDRESS of this process to the bus.
    void UseBus() const;
    const std::string& Address() const noexcept { return m_address; }
    const std::string& Error() const noexcept { return m_error; }

private:
    bool WaitForKeyring(int timeoutMs);
    // After the bus ended: lets go of the process's shared connection to it (and libsecret's
    // service on it), so that the next host's bus is reached by a fresh one.
    void ReleaseSharedConnection();

    std::string m_root;
    std::string m_address;
    std::string m_error;
    pid_t m_bus = -1;
    pid_t m_keyring = -1;
};
