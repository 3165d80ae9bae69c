#include "app/ServerProjectAddress.h"

namespace {

const QString Scheme = QStringLiteral("inet://");

// What would change where the URL's host ends, or what the engine takes for the port.
bool hostBreaksUrl(const QString& host)
{
    for (const QChar c : host)
        if (c == u':' || c == u'/' || c == u'\\' || c.isSpace())
            return true;
    return false;
}

std::optional<int> portOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 5)
        return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int port = t.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

QString ServerProjectAddress::url() const
{
    const QString portPart = port == DefaultPort ? QString() : u':' + QString::number(port);
    return Scheme + host + portPart + u'/' + name;
}

QString ServerProjectAddress::keyringKey(const QString& user) const
{
    return QStringLiteral("%1@%2:%3").arg(user, host).arg(port);
}

std::optional<ServerProjectAddress> ServerProjectAddress::fromUrl(const QString& url)
{
    if (!url.startsWith(Scheme, Qt::CaseInsensitive))
        return std::nullopt;
    const QString rest = url.mid(Scheme.size());
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    const QString hostPart = rest.left(slash);
    const qsizetype colon = hostPart.indexOf(u':');
    ServerProjectFields fields;
    fields.host = hostPart.left(colon);
    fields.port = colon < 0 ? QString::number(DefaultPort) : hostPart.mid(colon + 1);
    fields.name = rest.mid(slash + 1);
    fields.user = QStringLiteral("-");
    fields.password = QStringLiteral("-");
    if (fields.problem().field != ServerProjectFields::Field::None ||
        fields.name != fields.name.trimmed())
        return std::nullopt;
    return fields.address();
}

ServerProjectFields ServerProjectFields::of(const ServerProjectAddress& address,
                                            const QString& user)
{
    ServerProjectFields fields;
    fields.host = address.host;
    fields.port = QString::number(address.port);
    fields.name = address.name;
    fields.user = user;
    return fields;
}

ServerProjectFields::Problem ServerProjectFields::problem() const
{
    if (host.trimmed().isEmpty())
        return {Field::Host, QStringLiteral("Укажите сервер.")};
    if (hostBreaksUrl(host.trimmed()))
        return {Field::Host, QStringLiteral("Имя сервера не может содержать двоеточие, косую "
                                            "черту или пробелы.")};
    if (!portOf(port))
        return {Field::Port, QStringLiteral("Порт — целое число от 1 до 65535.")};
    if (name.trimmed().isEmpty())
        return {Field::Name, QStringLiteral("Укажите имя проекта на сервере.")};
    if (user.trimmed().isEmpty())
        return {Field::User, QStringLiteral("Укажите имя пользователя.")};
    // The password is taken as typed: spaces may be part of it.
    if (password.isEmpty())
        return {Field::Password, QStringLiteral("Укажите пароль.")};
    return {};
}

ServerProjectAddress ServerProjectFields::address() const
{
    ServerProjectAddress address;
    address.host = host.trimmed();
    address.port = portOf(port).value_or(ServerProjectAddress::DefaultPort);
    address.name = name.trimmed();
    return address;
}
