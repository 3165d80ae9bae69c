#pragma once

#include <QString>
#include <optional>

// Where a project on a Firebird server lies, and its name in the engine's URL form
// inet://HOST[:PORT]/NAME. NAME is an alias of the server or a path on it; an absolute path
// keeps its own slash after the one that ends the host: inet://HOST:PORT//srv/a.fdb.
struct ServerProjectAddress
{
    static constexpr int DefaultPort = 3050;

    QString host;
    int port = DefaultPort;
    QString name;

    // The port is left out when it is the server's default one.
    QString url() const;
    // Names the user's password in the desktop's keyring: one account on one server, whatever
    // project of that server it opens.
    QString keyringKey(const QString& user) const;
    // Nothing for a name that is not a server project or that the dialog would refuse.
    static std::optional<ServerProjectAddress> fromUrl(const QString& url);
};

// The fields of the server project dialog as typed, and the one sentence that says what is
// wrong with them first.
struct ServerProjectFields
{
    enum class Field
    {
        None,
        Host,
        Port,
        Name,
        User,
        Password,
    };
    struct Problem
    {
        Field field = Field::None;
        QString text;
    };

    QString host;
    QString port = QString::number(ServerProjectAddress::DefaultPort);
    QString name;
    QString user;
    QString password;

    static ServerProjectFields of(const ServerProjectAddress& address, const QString& user);
    Problem problem() const;
    // Meaningful once problem() finds none; spaces around the host, name and user are dropped.
    ServerProjectAddress address() const;
    QString trimmedUser() const { return user.trimmed(); }
};
