#pragma once

#include <QString>
#include <optional>

// Passwords of server accounts in the desktop's keyring (Secret Service, KWallet, the system's
// keychain), never in a plain file when there is no keyring. Each call waits for the keyring in
// a local event loop that takes no user input, for at most the time-out: a keyring that does not
// answer costs a few seconds and is then taken as absent, never a hung window.
class PasswordKeyring
{
public:
    explicit PasswordKeyring(int timeoutMs = 10000) : m_timeoutMs(timeoutMs) {}

    // Nothing when no password is kept under the key or the keyring cannot be reached.
    std::optional<QString> read(const QString& key) const;
    // False when the keyring could not keep it.
    bool store(const QString& key, const QString& password) const;
    // Nothing kept under the key is no failure.
    bool remove(const QString& key) const;

private:
    int m_timeoutMs;
};
