#include "app/DBMemo.h"
#include "app/ProjectAccessDialog.h"
#include "app/TMainForm.h"
#include "storage/ProjectSharing.h"
#include "storage/TMainDataModule.h"
#include "tests/app/MainFormFixture.h"
#include "tests/support/PrivateServer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// A server project in the window: what its owner may do with it, and a user who may only
// read it.
class TestSharedProjectWindow : public QObject
{
    Q_OBJECT

    PrivateServer m_server;
    QString m_project;

    ServerAccount account(const QString& user) const { return {user, m_server.password(user)}; }

private slots:
    void initTestCase()
    {
        m_server = PrivateServer::fromEnvironment("VORN_TEST_SERVER");
        QVERIFY2(m_server.usable(), qPrintable(m_server.problem));
        m_project = m_server.url(QStringLiteral("window.fdb"));
        TMainDataModule module;
        module.setServerAccount(account("ANNA"));
        QVERIFY2(module.CreateDatabase(m_project), qPrintable(module.failureReason()));
        QVERIFY(module.OpenDatabase(m_project));
        QVERIFY(module.AddResult(TMsrResult{}));
        module.SaveChanges();
        ProjectSharing(m_project, account("ANNA")).share("VERA", ProjectAccess::ReadOnly);
    }

    void commandsFollowTheRights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("writable"); // read, delete all, the memos
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<QString>("titleEnd");
        QTest::newRow("owner") << "ANNA" << true << true << "/window.fdb]";
        QTest::newRow("read-only user")
            << "VERA" << false << false << "/window.fdb] (только чтение)";
    }

    void commandsFollowTheRights()
    {
        QFETCH(QString, user);
        QFETCH(bool, writable);
        QFETCH(bool, sharing);
        QFETCH(QString, titleEnd);
        MainFormFixture f;
        TMainForm* w = f.start();
        w->MainDataModule->setServerAccount(account(user));
        w->OpenProject(m_project);
        QVERIFY(w->MainDataModule->IsOpen());
        QVERIFY2(w->windowTitle().endsWith(titleEnd), qPrintable(w->windowTitle()));
        // Enabling follows on a timer after the open.
        QTRY_VERIFY_WITH_TIMEOUT(w->CloseProjectAction->isEnabled(), 2000);
        QCOMPARE(w->ProjectAccessAction->isEnabled(), sharing);
        QCOMPARE(w->ProjectAccessMenuItem->isEnabled(), sharing);
        QCOMPARE(w->ReadFromDeviceAction->isEnabled(), writable);
        QCOMPARE(w->DeleteAllRecordsAction->isEnabled(), writable);
        QCOMPARE(w->DescriptionDBMemo->isReadOnly(), !writable);
        QCOMPARE(w->CommentDBMemo->isReadOnly(), !writable);
        QVERIFY(w->PrintReportAction->isEnabled());
        QVERIFY(w->ExportAction->isEnabled());
        w->PageControl->setCurrentIndex(0);
        w->DescriptionDBMemo->setFocus();
        QTest::keyClicks(w->DescriptionDBMemo, QStringLiteral("ab"));
        QTRY_COMPARE_WITH_TIMEOUT(w->SaveProjectAction->isEnabled(), writable, 2000);
        w->MainDataModule->CancelChanges();
    }

    void dialogSharesAndTakesBack()
    {
        ProjectAccessDialog dialog(m_project, account("ANNA"));
        QCOMPARE(dialog.UsersGrid->rowCount(), 1);
        QCOMPARE(dialog.UsersGrid->item(0, 1)->text(), QStringLiteral("только чтение"));
        QVERIFY(!dialog.ShareButton->isEnabled());
        dialog.UserEdit->setText(QStringLiteral("boris"));
        dialog.ShareButton->click();
        QCOMPARE(dialog.UsersGrid->rowCount(), 2);
        QCOMPARE(dialog.UsersGrid->item(0, 0)->text(), QStringLiteral("BORIS"));
        QCOMPARE(dialog.UsersGrid->item(0, 1)->text(), QStringLiteral("чтение и запись"));
        QVERIFY(dialog.UserEdit->text().isEmpty());
        dialog.UsersGrid->selectRow(0);
        QVERIFY(dialog.UnshareButton->isEnabled());
        dialog.UnshareButton->click();
        QCOMPARE(dialog.UsersGrid->rowCount(), 1);
        QCOMPARE(dialog.UsersGrid->item(0, 0)->text(), QStringLiteral("VERA"));
    }
};

QTEST_MAIN(TestSharedProjectWindow)
#include "tst_sharedprojectwindow.moc"
