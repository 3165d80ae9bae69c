#include "storage/ProjectSharing.h"
#include "storage/StorageError.h"
#include "storage/TMainDataModule.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/SampleResults.h"

#include <QtTest>

#include <unistd.h>

using namespace StorageTest;

namespace {

const QString NoProjectRights = QStringLiteral("Нет прав доступа к проекту.");
const QString ReadOnlyProject =
    QStringLiteral("Проект открыт только для чтения: изменения в него не записываются.");
const QString BadUserName = QStringLiteral(
    "Имя пользователя сервера может состоять только из латинских букв, цифр, «_» и «$», "
    "начинаться с буквы и быть не длиннее 31 знака.");

// Builds a project holding results 1 to count under the account (ignored for a file).
void makeProject(const QString& name, const ServerAccount& account, int count)
{
    TMainDataModule module;
    module.setServerAccount(account);
    QVERIFY2(module.CreateDatabase(name), qPrintable(module.failureReason()));
    QVERIFY2(module.OpenDatabase(name), qPrintable(module.failureReason()));
    {
        TMainDataModule::UpdateScope update(module);
        for (int n = 1; n <= count; ++n)
            QVERIFY(module.AddResult(SampleResults::distinct(n)));
    }
    module.SaveChanges();
    module.CloseDatabase();
}

QString reasonOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const StorageError& error) {
        return error.reason();
    }
    return QString();
}

QString listing(ProjectSharing& sharing)
{
    QStringList lines;
    for (const ProjectShare& share : sharing.shares())
        lines << share.user + u' ' + projectAccessText(share.access);
    return lines.join(u';');
}

} // namespace

// Rights on a server project given and taken by its owner, and the read-only open that
// follows from them, on a private server; and a local file this process may not write.
class TestProjectSharing : public QObject
{
    Q_OBJECT

    PrivateServer m_server;

    ServerAccount account(const QString& user) const { return {user, m_server.password(user)}; }

private slots:
    void initTestCase()
    {
        prepareEngine();
        m_server = PrivateServer::fromEnvironment("VORN_TEST_SERVER");
        if (geteuid() != 0 && !qEnvironmentVariableIsSet("VORN_TEST_SERVER"))
            return; // the run as another user of localFileOpensReadOnly alone
        QVERIFY2(m_server.usable(), qPrintable(m_server.problem));
    }

    void rightsDecideTheOpen_data()
    {
        QTest::addColumn<QStringList>("steps"); // by the owner, ANNA: rw, ro or off for VERA
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("openReason"); // empty: VERA opens the project
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("never shared") << QStringList{} << "" << NoProjectRights << false;
        QTest::newRow("read-only") << QStringList{"ro"} << "VERA только чтение"
                                   << "" << true;
        QTest::newRow("read-write") << QStringList{"rw"} << "VERA чтение и запись"
                                    << "" << false;
        QTest::newRow("read-write, then read-only")
            << QStringList{"rw", "ro"} << "VERA только чтение"
            << "" << true;
        QTest::newRow("read-write, then taken back")
            << QStringList{"rw", "off"} << "" << NoProjectRights << false;
    }

    void rightsDecideTheOpen()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, listed);
        QFETCH(QString, openReason);
        QFETCH(bool, readOnly);
        const QString project =
            m_server.url(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') +
                         QStringLiteral(".fdb"));
        makeProject(project, account("ANNA"), 3);
        ProjectSharing sharing(project, account("ANNA"));
        for (const QString& step : steps) {
            if (step == u"off")
                sharing.unshare(QStringLiteral("vera"));
            else
                sharing.share(QStringLiteral("vera"),
                              step == u"rw" ? ProjectAccess::ReadWrite : ProjectAccess::ReadOnly);
        }
        QCOMPARE(listing(sharing), listed);

        TMainDataModule vera;
        vera.setServerAccount(account("VERA"));
        const bool opened = vera.OpenDatabase(project);
        QCOMPARE(vera.failureReason(), openReason);
        if (!opened)
            return;
        QCOMPARE(vera.readOnly(), readOnly);
        QCOMPARE(vera.dsetVORN->recordCount(), 3);
        if (!readOnly)
            QVERIFY(vera.AddResult(SampleResults::distinct(4)));
        QCOMPARE(reasonOf([&vera] { vera.SaveChanges(); }), readOnly ? ReadOnlyProject : QString());
        vera.CloseDatabase();
        TMainDataModule anna;
        anna.setServerAccount(account("ANNA"));
        QVERIFY(anna.OpenDatabase(project));
        QVERIFY(!anna.readOnly());
        QCOMPARE(anna.storedResultsSummary().count, readOnly ? 3 : 4);
    }

    void changeRefused_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("reason");
        const QString notOwner =
            QStringLiteral("Доступ к проекту может менять только его владелец, ANNA.");
        QTest::newRow("not the owner") << "BORIS"
                                       << "VERA" << notOwner;
        QTest::newRow("read-write user, not the owner") << "VERA"
                                                        << "BORIS" << notOwner;
        QTest::newRow("the owner herself")
            << "ANNA"
            << "anna" << QStringLiteral("Владелец проекта и так имеет к нему полный доступ.");
        QTest::newRow("quote in the name") << "ANNA"
                                           << "VERA\" TO PUBLIC --" << BadUserName;
        QTest::newRow("statement after the name") << "ANNA"
                                                  << "VERA; DROP TABLE DESC_TABLE" << BadUserName;
        QTest::newRow("everyone")
            << "ANNA"
            << "public"
            << QStringLiteral("PUBLIC означает всех пользователей сервера; укажите одного "
                              "пользователя.");
        QTest::newRow("empty") << "ANNA"
                               << "" << BadUserName;
        QTest::newRow("32 characters") << "ANNA" << QString(32, u'V') << BadUserName;
        QTest::newRow("not Latin") << "ANNA" << QStringLiteral("ВЕРА") << BadUserName;
    }

    void changeRefused()
    {
        QFETCH(QString, who);
        QFETCH(QString, user);
        QFETCH(QString, reason);
        const QString project = m_server.url(QStringLiteral("refusals.fdb"));
        static bool made = false;
        if (!made) {
            makeProject(project, account("ANNA"), 1);
            ProjectSharing(project, account("ANNA")).share("VERA", ProjectAccess::ReadWrite);
            made = true;
        }
        ProjectSharing sharing(project, account(who));
        QCOMPARE(reasonOf([&] { sharing.share(user, ProjectAccess::ReadWrite); }), reason);
        QCOMPARE(reasonOf([&] { sharing.unshare(user); }), reason);
        ProjectSharing owner(project, account("ANNA"));
        QCOMPARE(listing(owner), QStringLiteral("VERA чтение и запись"));
        QCOMPARE(resultCountOn(project), 1);
    }

    void localFileOpensReadOnly()
    {
        // Root writes a file of mode 0444: the case is true only for another user.
        if (geteuid() == 0)
            return runAsNobody(QTest::currentTestFunction());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString project = dir.filePath(QStringLiteral("locked.fdb"));
        makeProject(project, {}, 3);
        QVERIFY(
            QFile::setPermissions(project, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray before = fileBytes(project);
        {
            TMainDataModule module;
            QVERIFY2(module.OpenDatabase(project), qPrintable(module.failureReason()));
            QVERIFY(module.readOnly());
            QCOMPARE(module.dsetVORN->recordCount(), 3);
            QVERIFY(module.AddResult(SampleResults::distinct(4)));
            QCOMPARE(reasonOf([&module] { module.SaveChanges(); }), ReadOnlyProject);
            module.CancelChanges();
            module.CloseDatabase();
            QVERIFY(!module.readOnly());
        }
        QCOMPARE(fileBytes(project), before);
        QVERIFY(QFile::setPermissions(project, QFile::ReadOwner | QFile::WriteOwner));
        TMainDataModule module;
        QVERIFY(module.OpenDatabase(project));
        QVERIFY(!module.readOnly());
    }

private:
    int resultCountOn(const QString& project)
    {
        TMainDataModule module;
        module.setServerAccount(account("ANNA"));
        return module.OpenDatabase(project) ? int(module.storedResultsSummary().count) : -1;
    }

    // Runs one test function of this program as the unprivileged user 65534.
    void runAsNobody(const char* function)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv is missing: no unprivileged user to run the case as");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("FIREBIRD_LOCK"));
        environment.remove(QStringLiteral("VORN_TEST_SERVER"));
        environment.insert(QStringLiteral("HOME"), QDir::tempPath());
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(QDir::tempPath());
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("setpriv"),
                    {"--reuid=65534", "--regid=65534", "--clear-groups",
                     QCoreApplication::applicationFilePath(), QString::fromLatin1(function)});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray said = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 said.constData());
    }
};

QTEST_GUILESS_MAIN(TestProjectSharing)
#include "tst_ProjectSharing.moc"
