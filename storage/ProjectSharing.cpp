#include "storage/ProjectSharing.h"

#include "storage/ProjectSchema.h"
#include "storage/StorageError.h"
#include "storage/StorageTexts.h"
#include "storage/fb/Attachment.h"
#include "storage/fb/Statement.h"
#include "storage/fb/Transaction.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace {

const char* const Tables[] = {"DESC_TABLE", "MSR_RESULT_TABLE"};
const char* const Generators[] = {"DESC_TABLE_GEN", "MSR_RESULT_TABLE_GEN"};

// RDB$USER_PRIVILEGES' letters: S select, I insert, U update, D delete, G usage.
const QSet<QString> ReadWriteRights = {
    "DESC_TABLE:S",       "DESC_TABLE:I",          "DESC_TABLE:U",       "DESC_TABLE:D",
    "MSR_RESULT_TABLE:S", "MSR_RESULT_TABLE:I",    "MSR_RESULT_TABLE:U", "MSR_RESULT_TABLE:D",
    "DESC_TABLE_GEN:G",   "MSR_RESULT_TABLE_GEN:G"};
const QSet<QString> ReadOnlyRights = {"DESC_TABLE:S", "MSR_RESULT_TABLE:S"};

// A user of RDB$USER_PRIVILEGES, not a role, procedure or trigger.
constexpr const char* UserType = "8";

struct Session
{
    fb::Attachment attachment;
    fb::Transaction transaction;
};

Session connect(const QString& url, const ServerAccount& account)
{
    if (!isServerProjectName(url))
        throw StorageError(StorageTexts::OnlyServerShared, std::string());
    if (account.user.isEmpty() || account.password.isEmpty())
        throw StorageError(StorageTexts::NoServerAccount, std::string());
    fb::Attachment::Params params;
    params.remote = true;
    params.user = account.user.toStdString();
    params.password = account.password.toStdString();
    params.charset = ProjectSchema::Charset;
    try {
        Session session;
        session.attachment = fb::Attachment::attach(url.toUtf8().toStdString(), params);
        session.transaction = fb::Transaction::startReadCommitted(session.attachment);
        return session;
    } catch (const StorageError& error) {
        const QString reason =
            error.reason().isEmpty() ? StorageTexts::EngineFailed : error.reason();
        throw StorageError(StorageTexts::serverReason(reason), error.detail());
    }
}

std::string ownerQuery()
{
    return "SELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
           "'MSR_RESULT_TABLE'";
}

QString ownerOf(Session& session)
{
    fb::Statement query(session.attachment, session.transaction, ownerQuery());
    query.open(session.transaction);
    const bool found = query.fetch();
    const QString owner = found ? QString::fromStdString(query.getBytes(0)) : QString();
    query.closeCursor();
    if (owner.isEmpty())
        throw StorageError(StorageTexts::NotAProject, std::string());
    return owner;
}

QString currentUser(Session& session)
{
    fb::Statement query(session.attachment, session.transaction,
                        "SELECT TRIM(CURRENT_USER) FROM RDB$DATABASE");
    query.open(session.transaction);
    query.fetch();
    const QString user = QString::fromStdString(query.getBytes(0));
    query.closeCursor();
    return user;
}

void run(Session& session, const QString& sql)
{
    fb::Statement statement(session.attachment, session.transaction, sql.toStdString());
    statement.execute(session.transaction);
}

// A name that normalUserName let through, as a quoted identifier: nothing in it can end the
// quotes, and the quotes keep a reserved word a name.
QString quoted(const QString& normalName)
{
    return u'"' + normalName + u'"';
}

void revokeAll(Session& session, const QString& user)
{
    for (const char* table : Tables)
        run(session, QStringLiteral("REVOKE ALL ON TABLE %1 FROM USER %2").arg(table, user));
    for (const char* generator : Generators)
        run(session,
            QStringLiteral("REVOKE USAGE ON GENERATOR %1 FROM USER %2").arg(generator, user));
}

// A session of the project's owner, to change the rights of another user, name.
Session ownersSession(const QString& url, const ServerAccount& account, const QString& name)
{
    Session session = connect(url, account);
    const QString owner = ownerOf(session);
    if (owner != currentUser(session))
        throw StorageError(StorageTexts::notOwner(owner), std::string());
    if (name == owner)
        throw StorageError(StorageTexts::OwnerHasAll, std::string());
    return session;
}

} // namespace

ProjectSharing::ProjectSharing(const QString& projectUrl, const ServerAccount& account)
    : m_url(projectUrl), m_account(account)
{
}

QString ProjectSharing::normalUserName(const QString& user)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    const QString name = user.trimmed().toUpper();
    if (!identifier.match(name).hasMatch())
        throw StorageError(StorageTexts::BadUserName, std::string());
    if (name == u"PUBLIC")
        throw StorageError(StorageTexts::EveryoneIsNoUser, std::string());
    return name;
}

QString ProjectSharing::owner()
{
    Session session = connect(m_url, m_account);
    const QString name = ownerOf(session);
    session.transaction.commit();
    return name;
}

bool ProjectSharing::ownedByUser()
{
    Session session = connect(m_url, m_account);
    const bool owned = ownerOf(session) == currentUser(session);
    session.transaction.commit();
    return owned;
}

void ProjectSharing::share(const QString& user, ProjectAccess access)
{
    const QString name = normalUserName(user);
    Session session = ownersSession(m_url, m_account, name);
    // From read-write to read-only takes the writing rights away: start from none.
    revokeAll(session, quoted(name));
    const bool writes = access == ProjectAccess::ReadWrite;
    for (const char* table : Tables)
        run(session,
            QStringLiteral("GRANT %1 ON TABLE %2 TO USER %3")
                .arg(writes ? "SELECT, INSERT, UPDATE, DELETE" : "SELECT", table, quoted(name)));
    if (writes)
        for (const char* generator : Generators)
            run(session, QStringLiteral("GRANT USAGE ON GENERATOR %1 TO USER %2")
                             .arg(generator, quoted(name)));
    session.transaction.commit();
}

void ProjectSharing::unshare(const QString& user)
{
    const QString name = normalUserName(user);
    Session session = ownersSession(m_url, m_account, name);
    revokeAll(session, quoted(name));
    session.transaction.commit();
}

QList<ProjectShare> ProjectSharing::shares()
{
    Session session = connect(m_url, m_account);
    const QString owner = ownerOf(session);
    fb::Statement query(session.attachment, session.transaction,
                        std::string("SELECT TRIM(RDB$USER), TRIM(RDB$RELATION_NAME), "
                                    "TRIM(RDB$PRIVILEGE) FROM RDB$USER_PRIVILEGES "
                                    "WHERE RDB$USER_TYPE = ") +
                            UserType +
                            " AND RDB$RELATION_NAME IN ('DESC_TABLE', 'MSR_RESULT_TABLE', "
                            "'DESC_TABLE_GEN', 'MSR_RESULT_TABLE_GEN') AND RDB$USER <> ?");
    query.setBytes(0, owner.toStdString());
    query.open(session.transaction);
    QMap<QString, QSet<QString>> rights;
    while (query.fetch())
        rights[QString::fromStdString(query.getBytes(0))].insert(
            QString::fromStdString(query.getBytes(1) + ':' + query.getBytes(2)));
    query.closeCursor();
    session.transaction.commit();
    QList<ProjectShare> result;
    for (auto user = rights.cbegin(); user != rights.cend(); ++user) {
        ProjectAccess access = ProjectAccess::Partial;
        if (user.value().contains(ReadWriteRights))
            access = ProjectAccess::ReadWrite;
        else if (user.value() == ReadOnlyRights)
            access = ProjectAccess::ReadOnly;
        result.append({user.key(), access});
    }
    return result;
}

bool ProjectSharing::userMayWrite(fb::Attachment& attachment, fb::Transaction& transaction)
{
    fb::Statement query(
        attachment, transaction,
        std::string("SELECT CASE WHEN CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN' OR (") +
            ownerQuery() +
            ") = CURRENT_USER OR (SELECT COUNT(DISTINCT RDB$PRIVILEGE) FROM RDB$USER_PRIVILEGES "
            "WHERE RDB$RELATION_NAME = 'MSR_RESULT_TABLE' AND RDB$USER_TYPE = " +
            UserType +
            " AND RDB$USER IN (CURRENT_USER, 'PUBLIC') AND RDB$PRIVILEGE IN ('I', 'U', 'D')) = 3 "
            "THEN 1 ELSE 0 END FROM RDB$DATABASE");
    query.open(transaction);
    const bool mayWrite = query.fetch() && query.getInteger(0) == 1;
    query.closeCursor();
    return mayWrite;
}

QString projectAccessText(ProjectAccess access)
{
    switch (access) {
    case ProjectAccess::ReadWrite:
        return QStringLiteral("чтение и запись");
    case ProjectAccess::ReadOnly:
        return QStringLiteral("только чтение");
    case ProjectAccess::Partial:
        break;
    }
    return QStringLiteral("особые права");
}
