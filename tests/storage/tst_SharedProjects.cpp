#include "storage/TMainDataModule.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/SampleResults.h"

#include <QtTest>

#include <barrier>
#include <memory>
#include <thread>

using namespace StorageTest;

namespace {

using Choice = TMainDataModule::ConflictChoice;

// What one user does to result n of the project, or to its description.
enum class Step
{
    None,
    Comment,     // writes a comment on the result
    Diameter,    // changes the result's diameter
    Delete,      // deletes the result
    Description, // changes the project's description
};

struct Session
{
    std::unique_ptr<TMainDataModule> module = std::make_unique<TMainDataModule>();

    Session(const PrivateServer& server, const QString& project, const QString& user = "ANNA")
    {
        module->setServerAccount({user, server.password(user)});
        if (!module->OpenDatabase(server.url(project)))
            qWarning("open: %s", qPrintable(module->failureReason()));
    }

    bool toResult(int number)
    {
        ResultDataSet* results = module->dsetVORN;
        for (results->first(); !results->eof(); results->next())
            if (module->dsetVORNMSR_NUMBER->asInteger() == number)
                return true;
        return false;
    }

    void apply(Step step, int number, const QString& text)
    {
        if (step == Step::None)
            return;
        if (step == Step::Description) {
            module->DescriptionDataSet->edit();
            module->DescriptionDataSetPROJECT_DESC->setAsString(text);
            module->DescriptionDataSet->post();
            return;
        }
        QVERIFY(toResult(number));
        if (step == Step::Delete) {
            module->dsetVORN->deleteRecord();
            return;
        }
        module->dsetVORN->edit();
        if (step == Step::Comment)
            module->dsetVORNMSR_COMMENT->setAsString(text);
        else
            module->dsetVORNREINF_DIAMETER->setAsInteger(text.toInt());
        module->dsetVORN->post();
    }

    // The result as this session shows it: "absent", or its diameter and comment.
    QString shown(int number)
    {
        if (!toResult(number))
            return QStringLiteral("absent");
        return QStringLiteral("%1 %2")
            .arg(module->dsetVORNREINF_DIAMETER->asInteger())
            .arg(module->dsetVORNMSR_COMMENT->asString());
    }
};

} // namespace

// Two users on one project of a server at once: nothing either saves is lost or stored twice.
class TestSharedProjects : public QObject
{
    Q_OBJECT

private:
    PrivateServer m_server;
    int m_projects = 0;

    // A new project holding results 1 to 3.
    QString newProject(const PrivateServer& server)
    {
        const QString name = QStringLiteral("shared%1.fdb").arg(++m_projects);
        TMainDataModule module;
        module.setServerAccount({"ANNA", server.password("ANNA")});
        if (!module.CreateDatabase(server.url(name)) || !module.OpenDatabase(server.url(name)))
            qWarning("create: %s", qPrintable(module.failureReason()));
        for (int n = 1; n <= 3; ++n)
            module.AddResult(SampleResults::distinct(n));
        module.SaveChanges();
        return name;
    }

    // What a third user, opening the project now, finds of result n.
    QString stored(const QString& project, int number)
    {
        Session reader(m_server, project);
        return reader.shown(number);
    }

private slots:
    void initTestCase()
    {
        prepareEngine();
        m_server = PrivateServer::fromEnvironment();
        QVERIFY2(m_server.usable(), qPrintable(m_server.problem));
    }

    void saveOverAnotherUsersWork_data()
    {
        QTest::addColumn<int>("theirStep");
        QTest::addColumn<int>("theirResult");
        QTest::addColumn<int>("myStep");
        QTest::addColumn<int>("myResult");
        QTest::addColumn<QString>("conflict"); // what its message says, parts split by |
        QTest::addColumn<QString>("storedAfterSave");
        const QString d1 = QStringLiteral("%1 ").arg(SampleResults::distinct(1).ReinfDiameter);
        const auto C = [](Step s) { return int(s); };
        QTest::newRow("comment on a result they changed")
            << C(Step::Diameter) << 1 << C(Step::Comment) << 1 << "№ 1 от|изменён"
            << "40 ";
        QTest::newRow("comment on a result they deleted")
            << C(Step::Delete) << 1 << C(Step::Comment) << 1 << "№ 1 от|удалён"
            << "absent";
        QTest::newRow("deletion of a result they changed")
            << C(Step::Diameter) << 1 << C(Step::Delete) << 1 << "№ 1 от|изменён"
            << "40 ";
        QTest::newRow("both delete the result")
            << C(Step::Delete) << 1 << C(Step::Delete) << 1 << ""
            << "absent";
        QTest::newRow("other results")
            << C(Step::Diameter) << 2 << C(Step::Comment) << 1 << "" << d1 + "mine";
        QTest::newRow("both change the description")
            << C(Step::Description) << 0 << C(Step::Description) << 0 << "описание" << d1;
    }

    // The lost update and the write to a deleted row, as the user meets them: the save ends
    // with nothing written and every change pending, and names the results.
    void saveOverAnotherUsersWork()
    {
        QFETCH(int, theirStep);
        QFETCH(int, theirResult);
        QFETCH(int, myStep);
        QFETCH(int, myResult);
        QFETCH(QString, conflict);
        QFETCH(QString, storedAfterSave);
        const QString project = newProject(m_server);
        Session mine(m_server, project);
        Session theirs(m_server, project);
        theirs.apply(Step(theirStep), theirResult, "40");
        theirs.module->SaveChanges();
        mine.apply(Step(myStep), myResult, "mine");
        try {
            mine.module->SaveChanges();
            QVERIFY2(conflict.isEmpty(), "no conflict reported");
        } catch (const SaveConflict& error) {
            QVERIFY2(!conflict.isEmpty(), error.what());
            for (const QString& part : conflict.split('|'))
                QVERIFY2(QString::fromUtf8(error.what()).contains(part), error.what());
            QVERIFY(mine.module->HasChanges());
            return;
        }
        QVERIFY(!mine.module->HasChanges());
        QCOMPARE(stored(project, 1), storedAfterSave);
    }

    void resolveConflict_data()
    {
        QTest::addColumn<int>("theirStep");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("storedAfterSave");
        QTest::newRow("keep their change")
            << int(Step::Diameter) << int(Choice::KeepTheirs) << "40 ";
        // Only what this user changed is written over: their diameter stays.
        QTest::newRow("write mine over their change")
            << int(Step::Diameter) << int(Choice::WriteMine) << "40 mine";
        QTest::newRow("keep their deletion")
            << int(Step::Delete) << int(Choice::KeepTheirs) << "absent";
        QTest::newRow("write mine over their deletion")
            << int(Step::Delete) << int(Choice::WriteMine)
            << QStringLiteral("%1 mine").arg(SampleResults::distinct(1).ReinfDiameter);
    }

    // Either answer to the conflict ends in one save that stores what was chosen, and shows it.
    void resolveConflict()
    {
        QFETCH(int, theirStep);
        QFETCH(int, choice);
        QFETCH(QString, storedAfterSave);
        const QString project = newProject(m_server);
        Session mine(m_server, project);
        Session theirs(m_server, project);
        theirs.apply(Step(theirStep), 1, "40");
        theirs.module->SaveChanges();
        mine.apply(Step::Comment, 1, "mine");
        mine.apply(Step::Comment, 2, "kept");
        try {
            mine.module->SaveChanges();
            QFAIL("no conflict reported");
        } catch (const SaveConflict& conflict) {
            mine.module->resolveConflict(conflict, Choice(choice));
        }
        mine.module->SaveChanges();
        QVERIFY(!mine.module->HasChanges());
        QCOMPARE(stored(project, 1), storedAfterSave);
        QCOMPARE(mine.shown(1), storedAfterSave);
        QVERIFY(stored(project, 2).endsWith(" kept"));
    }

    // "Обновить": what others saved comes in, what this user has not saved stays.
    void refreshKeepsUnsavedChanges()
    {
        const QString project = newProject(m_server);
        Session mine(m_server, project);
        Session theirs(m_server, project);
        mine.apply(Step::Comment, 1, "mine");
        theirs.apply(Step::Diameter, 1, "40");
        theirs.apply(Step::Diameter, 2, "41");
        theirs.apply(Step::Delete, 3, "");
        QVERIFY(theirs.module->AddResult(SampleResults::distinct(4)));
        theirs.module->SaveChanges();
        mine.module->refreshResults();
        QVERIFY(mine.module->HasChanges());
        QCOMPARE(mine.module->dsetVORN->recordCount(), 3);
        QVERIFY(mine.shown(1).endsWith(" mine"));
        QCOMPARE(mine.shown(2), QStringLiteral("41 "));
        QCOMPARE(mine.shown(3), QStringLiteral("absent"));
        QVERIFY(mine.toResult(4));
        mine.module->CancelChanges();
        QVERIFY(!mine.module->HasChanges());
        QCOMPARE(mine.shown(1), QStringLiteral("40 "));
    }

    // Two users reading the same instrument at the same moment store each result once, and
    // each then sees every result.
    void importedByTwoAtOnce()
    {
        const QString project = newProject(m_server);
        std::barrier ready(2);
        auto import = [&](int own) {
            Session session(m_server, project);
            {
                TMainDataModule::UpdateScope update(*session.module);
                for (int n = 10; n < 60; ++n)
                    session.module->AddResult(SampleResults::distinct(n));
                session.module->AddResult(SampleResults::distinct(own));
            }
            ready.arrive_and_wait();
            session.module->SaveChanges();
        };
        std::thread other([&] { import(100); });
        import(101);
        other.join();
        Session reader(m_server, project);
        QCOMPARE(reader.module->storedResultsSummary().count, 3 + 50 + 2);
        QCOMPARE(reader.module->dsetVORN->recordCount(), 3 + 50 + 2);
    }

    // A server that dies in the middle of a save leaves nothing half-written; the changes stay
    // pending, and the next save, once the server is back, connects again and writes them once.
    void serverKilledMidSave()
    {
        const QString script = qEnvironmentVariable("VORN_PRIVATE_SERVER_SCRIPT");
        QTemporaryDir folder;
        const QString dir = folder.path() + "/server";
        // The server runs as another user when the test runs as root.
        QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::ReadOther |
                                                 QFile::ExeOther);
        QCOMPARE(QProcess::execute(script, {"start", dir}), 0);
        const auto stop = qScopeGuard([&] { QProcess::execute(script, {"stop", dir}); });
        setenv("VORN_KILLED_SERVER", qPrintable(dir), 1);
        const PrivateServer server = PrivateServer::fromEnvironment("VORN_KILLED_SERVER");
        const QString project = newProject(server);
        Session session(server, project);
        constexpr int Added = 20000;
        {
            TMainDataModule::UpdateScope update(*session.module);
            for (int n = 1; n <= Added; ++n)
                session.module->AddResult(SampleResults::rising(n));
        }
        session.module->dsetVORN->OnApplyProgress = [&](size_t done, size_t) {
            if (done > 8000 && done <= 12096)
                QProcess::execute(script, {"crash", dir});
        };
        QVERIFY_THROWS_EXCEPTION(StorageError, session.module->SaveChanges());
        session.module->dsetVORN->OnApplyProgress = nullptr;
        QVERIFY(session.module->HasChanges());
        QCOMPARE(QProcess::execute(script, {"resume", dir}), 0);
        {
            Session reader(server, project);
            QCOMPARE(reader.module->storedResultsSummary().count, 3);
        }
        session.module->SaveChanges();
        QVERIFY(!session.module->HasChanges());
        Session reader(server, project);
        QCOMPARE(reader.module->storedResultsSummary().count, 3 + Added);
    }
};

QTEST_GUILESS_MAIN(TestSharedProjects)
#include "tst_SharedProjects.moc"
